/*
 * Steps through a text by position and turns it into numbers and names, keeping the first error
 * with its line. A read checks what stands at pos and, when it fits, moves pos past it. After a
 * failure further reads return false at once, so a caller can chain them and look at the error
 * once. Descriptions of the place are chained What objects, joined into text only when an error is
 * reported.
 */
#include "persist/text_reader.h"

#include <algorithm>
#include <cstring>

namespace terra {

void What::AppendTo(std::string& out) const {
  // The outermost part comes first: "scene layer", then ", object 3", then ": x". parent_ is a
  // pointer, so the enclosing What has to live until this one is last used.
  if (parent_) parent_->AppendTo(out);
  out += text_;
  if (hasIndex_) out += std::to_string(index_);
}

std::string What::Text() const {
  std::string out;
  AppendTo(out);
  return out;
}

bool TextReader::Fail(const What& what) { return FailAt(pos, what); }

bool TextReader::FailAt(size_t at, const What& what) {
  // Only the first message is kept; later ones would describe consequences of it.
  if (error.empty()) error = what.Text() + " (line " + std::to_string(LineAt(at)) + ")";
  return false;
}

int TextReader::LineAt(size_t at) const {
  const std::string_view before = text.substr(0, std::min(at, text.size()));
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

void TextReader::SkipWhite() {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' ||
                               text[pos] == '\t'))
    ++pos;
}

namespace {

// A number as the file holds it, for messages; a run of digits longer than any number is cut.
std::string AsWritten(std::string_view digits) {
  constexpr size_t kShown = 40;
  if (digits.size() <= kShown) return std::string(digits);
  return std::string(digits.substr(0, kShown)) + "... (" + std::to_string(digits.size()) +
         " characters)";
}

// The sign and digits at i; value saturates beyond 64 bits, the text keeps what was written.
struct NumberText {
  std::string_view written;
  int64_t value = 0;
  bool hasDigits = false;
};

NumberText ScanNumber(std::string_view text, size_t i) {
  NumberText n;
  const size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t v = 0;
  constexpr int64_t kCap = int64_t{1} << 40;  // far beyond 32 bits, far from overflowing
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Beyond 2^40 further digits are passed over without being added, so a long run cannot
    // overflow and still lies outside 32 bits for Number to refuse.
    if (v < kCap) v = v * 10 + (text[i] - '0');
    ++i;
  }
  n.hasDigits = i > digits;
  n.value = negative ? -v : v;
  n.written = text.substr(start, i - start);
  return n;
}

}  // namespace

bool TextReader::Number(int32_t& value, const What& what) {
  if (Failed()) return false;
  SkipWhite();
  const NumberText n = ScanNumber(text, pos);
  if (!n.hasDigits) return Fail(what.Text() + ": expected a number");
  const int64_t v = n.value;
  if (v > INT32_MAX || v < INT32_MIN)
    return Fail(what.Text() + ": " + AsWritten(n.written) + " is out of range (" +
                std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX) + ")");
  // The comma must follow the last digit directly; "12 ," is refused. value is set only after this
  // check.
  const size_t after = pos + n.written.size();
  if (after >= text.size() || text[after] != ',')
    return FailAt(after, what.Text() + ": expected \",\" after the number");
  value = static_cast<int32_t>(v);
  pos = after + 1;
  return true;
}

bool TextReader::Bounded(int32_t& value, int32_t lo, int32_t hi, const What& what) {
  if (Failed()) return false;
  SkipWhite();
  // Number moves pos past the comma, so the start is kept for the line and digits in the message.
  const size_t at = pos;
  int32_t v = 0;
  if (!Number(v, what)) return false;
  if (v < lo || v > hi)
    return FailAt(at, what.Text() + " is " + AsWritten(ScanNumber(text, at).written) + ", outside " +
                          std::to_string(lo) + ".." + std::to_string(hi));
  value = v;
  return true;
}

bool TextReader::Byte(uint8_t& value, const What& what) {
  int32_t v = 0;
  if (!Number(v, what)) return false;
  // Wraps instead of refusing: 300 becomes 44.
  value = static_cast<uint8_t>(v);
  return true;
}

bool TextReader::Short(int16_t& value, const What& what) {
  int32_t v = 0;
  if (!Number(v, what)) return false;
  // 65535 becomes -1, so the unsigned spelling of a negative value is accepted.
  value = static_cast<int16_t>(static_cast<uint16_t>(v));
  return true;
}

bool TextReader::Literal(std::string_view s, const What& what, bool skipWhite) {
  if (Failed()) return false;
  if (skipWhite) SkipWhite();
  if (!StartsWith(s)) return Fail(what.Text() + ": \"" + std::string(s) + "\" missing");
  pos += s.size();
  return true;
}

bool TextReader::SkipPast(std::string_view s, const What& what) {
  if (Failed()) return false;
  const size_t f = pos <= text.size() ? text.find(s, pos) : std::string_view::npos;
  if (f == std::string_view::npos) return Fail(what.Text() + ": \"" + std::string(s) + "\" missing");
  pos = f + s.size();
  return true;
}

bool TextReader::TextUntil(char stop, char* out, size_t maxBytes, const What& what) {
  if (Failed()) return false;
  const size_t f = pos <= text.size() ? text.find(stop, pos) : std::string_view::npos;
  if (f == std::string_view::npos)
    return Fail(what.Text() + ": no \"" + std::string(1, stop) + "\" ends the text");
  // A longer text is cut to maxBytes - 1, which leaves a zero at the end; pos still goes to the
  // stop character, which the caller has to step over.
  const size_t n = std::min(f - pos, maxBytes - 1);
  std::memset(out, 0, maxBytes);
  std::memcpy(out, text.data() + pos, n);
  pos = f;
  return true;
}

}  // namespace terra
