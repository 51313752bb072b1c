#include "persist/text_reader.h"

#include <algorithm>
#include <cstring>

namespace terra {

bool TextReader::Fail(const std::string& what) {
  if (error.empty()) error = what;
  return false;
}

void TextReader::SkipWhite() {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' ||
                               text[pos] == '\t'))
    ++pos;
}

bool TextReader::Number(int32_t& value, const std::string& what) {
  if (Failed()) return false;
  SkipWhite();
  size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    if (v > int64_t{1} << 31) return Fail(what + ": number out of range");
  }
  if (i == digits) return Fail(what + ": expected a number");
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return Fail(what + ": number out of range");
  if (i >= text.size() || text[i] != ',') return Fail(what + ": expected \",\" after the number");
  value = static_cast<int32_t>(v);
  pos = i + 1;
  return true;
}

bool TextReader::Bounded(int32_t& value, int32_t lo, int32_t hi, const std::string& what) {
  int32_t v = 0;
  if (!Number(v, what)) return false;
  if (v < lo || v > hi)
    return Fail(what + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                std::to_string(hi));
  value = v;
  return true;
}

bool TextReader::Byte(uint8_t& value, const std::string& what) {
  int32_t v = 0;
  if (!Number(v, what)) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

bool TextReader::Short(int16_t& value, const std::string& what) {
  int32_t v = 0;
  if (!Number(v, what)) return false;
  value = static_cast<int16_t>(static_cast<uint16_t>(v));
  return true;
}

bool TextReader::Literal(std::string_view s, const std::string& what, bool skipWhite) {
  if (Failed()) return false;
  if (skipWhite) SkipWhite();
  if (!StartsWith(s)) return Fail(what + ": \"" + std::string(s) + "\" missing");
  pos += s.size();
  return true;
}

bool TextReader::SkipPast(std::string_view s, const std::string& what) {
  if (Failed()) return false;
  const size_t f = pos <= text.size() ? text.find(s, pos) : std::string_view::npos;
  if (f == std::string_view::npos) return Fail(what + ": \"" + std::string(s) + "\" missing");
  pos = f + s.size();
  return true;
}

bool TextReader::TextUntil(char stop, char* out, size_t maxBytes, const std::string& what) {
  if (Failed()) return false;
  const size_t f = pos <= text.size() ? text.find(stop, pos) : std::string_view::npos;
  if (f == std::string_view::npos)
    return Fail(what + ": no \"" + std::string(1, stop) + "\" ends the text");
  const size_t n = std::min(f - pos, maxBytes - 1);
  std::memset(out, 0, maxBytes);
  std::memcpy(out, text.data() + pos, n);
  pos = f;
  return true;
}

}  // namespace terra
