#pragma once
// The texture_program target's run, shared with the test that replays its kept inputs: a texture
// text read into a slot, then its program run as loading a texture file runs it (with the
// panel's listing), and once more with animation on when it has animation commands.
//
// The run is kept small here, not in the reader: the texture is 64 x 64 for a text asking for 64
// and 32 x 32 for any other size, and only the first commands run. Every operation still sees
// the real blocks, so a command reading or writing past its layers is caught.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/digest.h"
#include "model/project.h"
#include "platform/page_block.h"
#include "texgen/texture_program.h"
#include "texgen/texture_text.h"

namespace terra::fuzz {

class TextureProgramRun {
 public:
  static constexpr int kCommandCap = 16;
  // LoadTGA searches these, and an absolute slot name is moved under the first: no run opens a
  // file, so what a run does depends on its input alone.
  static constexpr char kMissingFolder[] = "/nonexistent-terramolder-fuzz/";
  static constexpr char kMissingProgramFolder[] = "/nonexistent-terramolder-fuzz-program/";

  // DrwTxt draws the glyphs of the font file; without it it draws nothing, which is still a run.
  explicit TextureProgramRun(const std::string& fontPath) {
    ws_.slots = project_->slots;
    ws_.panel = &panel_;
    AttachBlocks(ws_, layers_.data(), layers_.size(), scratch_.data(), scratch_.size());
    if (FILE* f = std::fopen(fontPath.c_str(), "rb")) {
      (void)std::fread(font_, 1, sizeof font_, f);
      std::fclose(f);
    }
    ws_.fontBitmap = font_;
    ws_.sourceFolder = kMissingFolder;
    ws_.programFolder = kMissingProgramFolder;
    EmptyAllSlots(ws_);
  }

  // 0 when the text is refused, else a digest of the texture and of what the run reported.
  uint64_t Run(std::string_view text) {
    TextureSlot& slot = ws_.slots[ws_.currentSlot];
    if (!ReadTextureText(text, slot).ok) return 0;
    slot.size = slot.size == 64 ? 64 : 32;
    if (slot.commandEnd > kCommandCap + 1) slot.commandEnd = kCommandCap + 1;
    if (slot.name[0] == '/') {
      const std::string moved = std::string(kMissingFolder) + (slot.name + 1);
      std::snprintf(slot.name, sizeof slot.name, "%s", moved.c_str());
    }
    // What earlier inputs left in the workspace is not this input's to see.
    ws_.animation = {};
    ws_.loadTgaWarning.clear();
    ws_.animTime = 0;
    ws_.animationOff = 1;
    panel_ = TexturePanel{};

    AdoptReadSlot(ws_);
    RunTexture(ws_);
    if (HasAnimation(slot)) {
      // As the renderer runs it during playback: the animation commands rewrite later commands.
      ws_.animationOff = 0;
      ws_.animTime = 2.75;
      RunProgram(ws_, false);
    }
    const ProgramRunReport& r = ws_.lastRun;
    const int32_t report[6] = {ws_.currentSize, ws_.uploadLayer, r.ran, r.nothing, r.unavailable, r.doesNotFit};
    uint64_t h = Digest(report, sizeof report);
    if (const uint32_t* layer = LayerPixels(ws_.stack, ws_.currentSize, ws_.uploadLayer))
      h = Digest(layer, sizeof(uint32_t) * ws_.currentSize * ws_.currentSize, h);
    h = Digest(ws_.loadTgaWarning.data(), ws_.loadTgaWarning.size(), h);
    return h | 1;
  }

 private:
  static bool HasAnimation(const TextureSlot& slot) {
    for (int i = 1; i < slot.commandEnd; ++i)
      if (slot.program[i].operation >= kOpSetTxBase && slot.program[i].operation <= kOpCycleAnimP) return true;
    return false;
  }

  std::unique_ptr<Project> project_ = NewProject();  // the slots the workspace runs
  PageBlock layers_{kLayerStackBytes};
  PageBlock scratch_{kScratchBufferBytes};
  uint8_t font_[kFontBytes] = {};
  TexturePanel panel_;
  TextureWorkspace ws_;
};

}  // namespace terra::fuzz
