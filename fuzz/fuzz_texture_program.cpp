// Texture text, then its program run by the interpreter as loading a texture file runs it (with
// the panel's listing), and once more with animation on when it has animation commands.
//
// The run is kept small here, not in the reader: the texture is 64 x 64 for a text asking for 64
// and 32 x 32 for any other size, and only the first commands run. Every operation still
// sees the real blocks, so a command reading or writing past its layers is caught.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "platform/page_block.h"
#include "texgen/texture_program.h"
#include "texgen/texture_text.h"

#ifndef TERRA_FUZZ_FONT
#define TERRA_FUZZ_FONT ""
#endif

namespace {

constexpr int kCommandCap = 16;
// LoadTGA searches these, and an absolute slot name is moved under the first: no run opens a
// file, so what a run does depends on its input alone.
constexpr char kMissingFolder[] = "/nonexistent-terramolder-fuzz/";
constexpr char kMissingProgramFolder[] = "/nonexistent-terramolder-fuzz-program/";

struct Interpreter {
  terra::PageBlock layers{terra::kLayerStackBytes};
  terra::PageBlock scratch{terra::kScratchBufferBytes};
  uint8_t font[terra::kFontBytes] = {};
  terra::TexturePanel panel;
  terra::TextureWorkspace ws;

  Interpreter() {
    ws.slots = terra::fuzz::Shared().slots;
    ws.panel = &panel;
    terra::AttachBlocks(ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    // DrwTxt draws the bundled glyphs; without the file it draws nothing, which is still a run.
    if (FILE* f = std::fopen(TERRA_FUZZ_FONT, "rb")) {
      (void)std::fread(font, 1, sizeof font, f);
      std::fclose(f);
    }
    ws.fontBitmap = font;
    ws.sourceFolder = kMissingFolder;
    ws.programFolder = kMissingProgramFolder;
    terra::EmptyAllSlots(ws);
  }
};

bool HasAnimation(const terra::TextureSlot& slot) {
  for (int i = 1; i < slot.commandEnd; ++i)
    if (slot.program[i].operation >= terra::kOpSetTxBase && slot.program[i].operation <= terra::kOpCycleAnimP)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Interpreter* in = new Interpreter();
  terra::TextureWorkspace& ws = in->ws;
  terra::TextureSlot& slot = ws.slots[ws.currentSlot];
  const terra::TextureTextResult r =
      terra::ReadTextureText(std::string_view(reinterpret_cast<const char*>(data), size), slot);
  if (!r.ok) return 0;

  slot.size = slot.size == 64 ? 64 : 32;
  if (slot.commandEnd > kCommandCap + 1) slot.commandEnd = kCommandCap + 1;
  if (slot.name[0] == '/') {
    std::string moved = std::string(kMissingFolder) + (slot.name + 1);
    std::snprintf(slot.name, sizeof slot.name, "%s", moved.c_str());
  }
  // What earlier inputs left behind is not this input's to see.
  ws.animation = {};
  ws.loadTgaWarning.clear();
  ws.animTime = 0;
  ws.animationOff = 1;
  in->panel = terra::TexturePanel{};

  terra::AdoptReadSlot(ws);
  terra::RunTexture(ws);
  if (HasAnimation(slot)) {
    // As the renderer runs it during playback: the animation commands rewrite later commands.
    ws.animationOff = 0;
    ws.animTime = 2.75;
    ws.currentStep = slot.commandEnd;
    terra::RunProgram(ws, false);
  }
  return 0;
}
