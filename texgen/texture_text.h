#pragma once
// The texture program text ("texture generation log"): a texture file on its own (.ttx) and the
// per-slot text inside a complex pack.
#include <string>
#include <string_view>

#include "texgen/texture_program.h"

namespace terra {

struct Ui;

// Appends the current slot (with its working copies currentSize and currentStep) as text.
void WriteTextureText(const TextureWorkspace& ws, std::string& out);

struct TextureTextResult {
  bool ok = false;
  std::string error;     // why the text was refused (nothing changed then)
  size_t consumed = 0;   // bytes read, up to and including the "end" line
  int unknownLines = 0;  // lines that named no operation ("unknown command" was shown for each)
};

// Parses a text into the current slot: size, type, name and the program from command 1 on.
// A text without the three header fields, or with a size or type the engine cannot hold, is
// refused and nothing changes. Each unknown keyword shows "unknown command" through ui and still
// takes a command place that does nothing when run.
TextureTextResult ReadTextureText(TextureWorkspace& ws, std::string_view text, Ui& ui);

}  // namespace terra
