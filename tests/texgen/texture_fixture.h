#pragma once
// A texture workspace over real-sized blocks (untouched pages cost nothing), with the bundled
// font, for running operations the way the interpreter does.
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "model/project.h"
#include "platform/page_block.h"
#include "test_paths.h"
#include "texgen/texture_program.h"

namespace terra::test {

struct TextureFixture {
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};
  std::array<uint8_t, kFontBytes> font{};
  std::unique_ptr<Project> project = NewProject();  // the programs the workspace runs
  std::unique_ptr<TextureWorkspace> ws = std::make_unique<TextureWorkspace>();
  TexturePanel panel;  // what the runs show

  explicit TextureFixture(int size = 256) {
    ws->slots = project->slots;
    ws->panel = &panel;
    AttachBlocks(*ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    if (FILE* f = std::fopen(BinaryPath("bin/micra.wbmp").c_str(), "rb")) {
      std::fread(font.data(), 1, font.size(), f);
      std::fclose(f);
    }
    ws->fontBitmap = font.data();
    EmptyAllSlots(*ws);
    SetSize(size);
  }

  void SetSize(int size) {
    ws->currentSize = size;
    ws->slots[ws->currentSlot].size = size;
  }
  int S() const { return ws->currentSize; }
  uint32_t* Layer(int k) { return LayerPixels(ws->stack, ws->currentSize, k); }
  uint32_t& Pixel(int k, int x, int y) { return Layer(k)[x + y * S()]; }
  void Fill(int k, uint32_t value) {
    uint32_t* l = Layer(k);
    for (int i = 0; i < S() * S(); ++i) l[i] = value;
  }

  // Runs one operation as command `step` of a program: layer step starts as a copy of layer
  // step - 1, exactly as the interpreter leaves it.
  CommandResult Run(int op, std::initializer_list<int32_t> params, int step = 1) {
    int32_t p[7] = {};
    int k = 0;
    for (int32_t v : params) p[k++] = v;
    ws->currentStep = step;
    std::memcpy(Layer(step), Layer(step - 1), static_cast<size_t>(S()) * S() * 4);
    return RunCommand(*ws, op, p);
  }

  // Appends a command to the current slot's program (as the panel's "Insert" would at the end).
  void Add(int op, std::initializer_list<int32_t> params, const char* text = "") {
    TextureSlot& slot = ws->slots[ws->currentSlot];
    TextureCommand& c = slot.program[ws->currentStep];
    c = TextureCommand{};
    c.operation = op;
    int k = 0;
    for (int32_t v : params) c.p[k++] = v;
    std::snprintf(c.text, sizeof c.text, "%s", text);
    ++ws->currentStep;
  }
};

}  // namespace terra::test
