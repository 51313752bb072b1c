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
  std::string error;     // why the text was refused, with its place (nothing changed then)
  size_t consumed = 0;   // bytes read, up to and including the "end" line
  int unknownLines = 0;  // lines that named no operation
  // Each line that named no operation (caption "error"), and what else was not read as written:
  // a command without its ";", parameters missing or left over, a name or text cut to its
  // record, commands beyond the program's 254, text after the "end" line.
  Diagnostics warnings;
};

// Where a text comes from, for the messages. A texture file names its lines as compilers do
// ("stone.ttx:7: ..."); the text of a pack slot is named as the pack reader names its places
// ("demo.tsc: texture slot 3: ... (line 812)").
struct TextureTextSource {
  std::string file;   // empty: messages start with the line
  std::string item;   // "texture slot 3" inside a pack; empty for a texture file
  int firstLine = 1;  // the file's line that the text starts on
};

// Parses a text into a slot: size, type, name and the program from command 1 on (records after
// the last command read keep theirs). A text without the three header fields, or with a size or
// type the engine cannot hold, is refused and the slot is left as it was. Commands are read line
// by line: each unknown keyword (or a line ending in a carriage return) still takes a command
// place that does nothing when run, and whatever else a line holds that is not read is warned
// about with its line.
TextureTextResult ReadTextureText(std::string_view text, TextureSlot& slot,
                                  const TextureTextSource& source = {});

// After a text was read into the current slot: the working copies follow the slot, the panel's
// size and type lists show it, and the slot's device texture is made again for its size and type.
void AdoptReadSlot(TextureWorkspace& ws);

}  // namespace terra
