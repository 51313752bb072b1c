#pragma once
// A positional reader over a project text that never steps outside it. Numbers are read in the
// written order; a malformed file stops the reader with a message naming the first thing wrong.
#include <cstdint>
#include <string>
#include <string_view>

namespace terra {

struct TextReader {
  std::string_view text;
  size_t pos = 0;
  // The first thing wrong, with its line ("... (line 12)"); empty while all is well.
  std::string error;

  bool Failed() const { return !error.empty(); }
  bool AtEnd() const { return pos >= text.size(); }
  std::string_view Rest() const { return pos < text.size() ? text.substr(pos) : std::string_view{}; }
  // Fails with what, at the line of pos (or of at).
  bool Fail(const std::string& what);
  bool FailAt(size_t at, const std::string& what);
  // The line (from 1) that holds the byte at `at`. It counts the line feeds before it, so it is
  // asked only when a message is made.
  int LineAt(size_t at) const;

  void SkipWhite();
  // A decimal integer after optional white space (the layout's empty lines), followed directly
  // by its comma; reading goes on after the comma. Messages repeat the number as written.
  bool Number(int32_t& value, const std::string& what);
  // As Number, within [lo, hi] (counts and indexes that size tables).
  bool Bounded(int32_t& value, int32_t lo, int32_t hi, const std::string& what);
  // Bytes and 16-bit fields are stored modulo 256 and 2^16, as the layout does.
  bool Byte(uint8_t& value, const std::string& what);
  bool Short(int16_t& value, const std::string& what);
  // The literal s at the current position (after white space when skipWhite).
  bool Literal(std::string_view s, const std::string& what, bool skipWhite = false);
  bool StartsWith(std::string_view s) const { return Rest().substr(0, s.size()) == s; }
  // Moves to just after the next occurrence of s.
  bool SkipPast(std::string_view s, const std::string& what);
  // Text up to the next stop character (not included, not consumed), at most maxBytes - 1
  // characters kept NUL-terminated in out; longer texts are cut. Fails when no stop follows.
  bool TextUntil(char stop, char* out, size_t maxBytes, const std::string& what);
};

}  // namespace terra
