#pragma once
// What the panels' number boxes accept: a whole number with an optional sign and blanks around
// it. Anything else is not a number; a number too long for any range is held at the limit.
#include <cstdint>
#include <optional>
#include <string_view>

namespace terra {

inline std::optional<int64_t> ParsePanelNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value < 1'000'000'000'000 ? value * 10 + (text[i] - '0') : value;
  if (i == digits) return std::nullopt;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace terra
