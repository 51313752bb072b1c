#include "persist/header_export.h"

#include <algorithm>
#include <cstring>

#include "persist/text_blocks.h"
#include "platform/file_io.h"
#include "texgen/texture_program.h"

namespace terra {

namespace {

void WriteTextureData(const Project& p, int lastSlot, std::string& out) {
  int operations = 0;  // counted over the whole array: an LF after every fifth
  for (int s = 0; s <= lastSlot; ++s) {
    const TextureSlot& slot = p.slots[s];
    const int end = std::clamp(slot.commandEnd, 1, kMaxTextureCommands + 1);
    AppendNumber(out, end);
    AppendNumber(out, slot.type);
    AppendNumber(out, slot.size / 32);
    for (int k = 1; k < end; ++k) {
      const TextureCommand& c = slot.program[k];
      // A command place left by an unknown keyword runs nothing; it goes out as Empty, as the
      // texture text writes it, so the player never sees a number outside its table.
      const int op = (c.operation >= 0 && c.operation < kTextureOperationCount) ? c.operation : kOpEmpty;
      AppendNumber(out, op);
      if (++operations % 5 == 0) out += '\n';
      const int n = OperationEntry(op).parameterCount;
      for (int i = 0; i < n; ++i) AppendNumber(out, c.p[i]);
      if (op == kOpDrwTxt) {
        const size_t len = strnlen(c.text, sizeof c.text - 1);
        for (size_t i = 0; i <= len; ++i) AppendNumber(out, static_cast<int8_t>(i < len ? c.text[i] : 0));
      }
    }
  }
}

}  // namespace

std::string HeaderText(const Project& p, int cloneScene) {
  const UsedRange used = UsedMaterialsAndSlots(p);
  // Slot bytes reach 255, but there are only 254 slots: references beyond are to nothing.
  const int lastSlot = std::min(used.lastTextureSlot, kTextureSlotCount - 1);

  std::string out;
  out.reserve(1 << 16);
  out += "unsigned char tdt[]={";
  WriteTextureData(p, lastSlot, out);
  out += "0};\n\n";

  out += "int textures_count=" + std::to_string(lastSlot + 1) + ";\n\n";
  out += "int tnp[]={";
  for (int op = 0; op < kTextureOperationCount; ++op) AppendNumber(out, OperationEntry(op).parameterCount);
  out += "0};\n\n";

  out += "unsigned char track_data[]={";
  for (int row = 0; row < kTrackRows - 1; ++row) {
    const TrackRow& t = p.track.tracks[0][row];
    AppendNumber(out, t.command);
    AppendNumber(out, t.p1);
    AppendNumber(out, t.p2);
    AppendNumber(out, t.p3);
    AppendNumber(out, t.p4);
  }
  out += "0};\n\n";

  out += "unsigned char materials[]={";
  for (int m = 0; m < kStoredMaterialCount; ++m) WriteMaterialLine(p.materials.materials[m], out, "//mname=");
  out += "0};\n\n";

  out += "short int camera_data[]={";
  WriteCameraBlock(p.cameras, out, false);
  out += "0};\n\n";

  out += "//fontname:[";
  out.append(p.fontFile, strnlen(p.fontFile, sizeof p.fontFile));
  out += "]\n";
  out += "short int geo[]={";
  WriteGeometryBlock(p, cloneScene, out, GeometryForm::Header);
  out += "short int clones_data[]={";
  WriteClonePart(p, out);
  out += "0};\n";
  return out;
}

std::string WriteHeader(const Project& project, int cloneScene, const std::string& path) {
  return WriteFileAtomic(path, HeaderText(project, cloneScene));
}

}  // namespace terra
