#pragma once
// The texture program text ("texture generation log"): a texture file on its own (.ttx) and the
// per-slot text inside a complex pack.
#include <string>
#include <string_view>

#include "platform/diagnostics.h"
#include "texgen/texture_program.h"

namespace terra {

// Appends one slot as text: its size, type and name, then commands 1 .. commandEnd - 1. The
// editor's working copies of the current slot (currentSize, currentStep) are stored into it first
// (StoreCurrentSlot), so what is written is what the slot holds.
void WriteTextureText(const TextureSlot& slot, std::string& out);

struct TextureTextResult {
  bool ok = false;
  std::string error;     // why the text was refused (nothing changed then)
  size_t consumed = 0;   // bytes read, up to and including the "end" line
  int unknownLines = 0;  // lines that named no operation
  Diagnostics warnings;  // "unknown command" (caption "error") for each of them
};

// Parses a text into a slot: size, type, name and the program from command 1 on (records after
// the last command read keep theirs). A text without the three header fields, or with a size or
// type the engine cannot hold, is refused and the slot is left as it was. Each unknown keyword
// still takes a command place that does nothing when run.
TextureTextResult ReadTextureText(std::string_view text, TextureSlot& slot);

// After a text was read into the current slot: the working copies follow the slot, the panel's
// size and type lists show it, and the slot's device texture is made again for its size and type.
void AdoptReadSlot(TextureWorkspace& ws);

}  // namespace terra
