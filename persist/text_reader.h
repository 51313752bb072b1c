#pragma once
// A positional reader over a project text that never steps outside it. Numbers are read in the
// written order; a malformed file stops the reader with a message naming the first thing wrong.
#include <cstdint>
#include <string>
#include <string_view>

namespace terra {

// What a read is of, named in its message: a parent's name, then a text, then an optional index
// ("modifiers: scene 3" ", object 17" ", modifier 2" ": x"). A reader is handed one for every
// number it takes, and almost every read succeeds, so a What holds only views and an index and
// the message text is made only when a read fails.
//
// A What refers to its parent and to the texts it was made from: it lives no longer than they
// do. Made as a temporary in the call, or as a local beside the strings it names, it is safe;
// kept from a temporary string (`What w = std::string(...)`) it is not.
class What {
 public:
  What(const char* text) : text_(text) {}
  What(const std::string& text) : text_(text) {}
  What(std::string_view text) : text_(text) {}
  What(std::string_view text, int index) : text_(text), index_(index), hasIndex_(true) {}
  What(const What& parent, std::string_view text) : parent_(&parent), text_(text) {}
  What(const What& parent, std::string_view text, int index)
      : parent_(&parent), text_(text), index_(index), hasIndex_(true) {}

  // The whole name, parents first.
  std::string Text() const;
  void AppendTo(std::string& out) const;

 private:
  const What* parent_ = nullptr;
  std::string_view text_;
  int index_ = 0;
  bool hasIndex_ = false;
};

struct TextReader {
  std::string_view text;
  size_t pos = 0;
  // The first thing wrong, with its line ("... (line 12)"); empty while all is well.
  std::string error;

  bool Failed() const { return !error.empty(); }
  bool AtEnd() const { return pos >= text.size(); }
  std::string_view Rest() const { return pos < text.size() ? text.substr(pos) : std::string_view{}; }
  // Fails with what, at the line of pos (or of at).
  bool Fail(const What& what);
  bool FailAt(size_t at, const What& what);
  // The line (from 1) that holds the byte at `at`. It counts the line feeds before it, so it is
  // asked only when a message is made.
  int LineAt(size_t at) const;

  void SkipWhite();
  // A decimal integer after optional white space (the layout's empty lines), followed directly
  // by its comma; reading goes on after the comma. Messages repeat the number as written.
  bool Number(int32_t& value, const What& what);
  // As Number, within [lo, hi] (counts and indexes that size tables).
  bool Bounded(int32_t& value, int32_t lo, int32_t hi, const What& what);
  // Bytes and 16-bit fields are stored modulo 256 and 2^16, as the layout does.
  bool Byte(uint8_t& value, const What& what);
  bool Short(int16_t& value, const What& what);
  // The literal s at the current position (after white space when skipWhite).
  bool Literal(std::string_view s, const What& what, bool skipWhite = false);
  bool StartsWith(std::string_view s) const { return Rest().substr(0, s.size()) == s; }
  // Moves to just after the next occurrence of s.
  bool SkipPast(std::string_view s, const What& what);
  // Text up to the next stop character (not included, not consumed), at most maxBytes - 1
  // characters kept NUL-terminated in out; longer texts are cut. Fails when no stop follows.
  bool TextUntil(char stop, char* out, size_t maxBytes, const What& what);
};

}  // namespace terra
