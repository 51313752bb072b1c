#include "texgen/texture_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>


namespace terra {

void WriteTextureText(const TextureSlot& slot, std::string& out) {
  out += "texture generation log\n";
  out += "tsize=" + std::to_string(slot.size) + ";\n";
  out += "ttype=" + std::to_string(slot.type) + ";\n";
  out += "tname=";
  out.append(slot.name, strnlen(slot.name, sizeof slot.name));
  out += ";\n";
  const int end = std::clamp(slot.commandEnd, 1, kMaxTextureCommands + 1);
  for (int i = 1; i < end; ++i) {
    const TextureCommand& cmd = slot.program[i];
    // A command place left by an unknown keyword does nothing when run; it is written as Empty,
    // which does the same, so the file stays readable without an error and keeps its numbering.
    const int op = (cmd.operation >= 0 && cmd.operation < kTextureOperationCount) ? cmd.operation
                                                                                  : kOpEmpty;
    const TextureOperation& e = OperationEntry(op);
    out += e.name;
    out += '(';
    for (int k = 0; k < e.parameterCount; ++k) {
      if (k) out += ',';
      out += std::to_string(cmd.p[k]);
    }
    if (op == kOpDrwTxt) {
      out += ',';
      out.append(cmd.text, strnlen(cmd.text, sizeof cmd.text));
    }
    out += ");\n";
  }
  out += "end\n";
}

namespace {

// A cursor over the text that never steps outside it.
struct Cursor {
  std::string_view t;
  size_t pos = 0;

  bool AtEnd() const { return pos >= t.size(); }
  // Moves to just after the next occurrence of s; false (and to the end) when there is none.
  bool SkipPast(std::string_view s) {
    const size_t f = pos <= t.size() ? t.find(s, pos) : std::string_view::npos;
    if (f == std::string_view::npos) {
      pos = t.size();
      return false;
    }
    pos = f + s.size();
    return true;
  }
  // Decimal number: optional blanks and sign, then digits up to the first non-digit; no digits
  // read as 0. Values beyond 32 bits saturate.
  int32_t Number() const {
    size_t i = pos;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int64_t v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      v = v * 10 + (t[i++] - '0');
      if (v > (int64_t{1} << 32)) v = int64_t{1} << 32;
    }
    if (negative) v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  }
};

// The table entry whose keyword stands at pos followed by "(", or the terminator "end";
// -1 when none matches.
int MatchKeyword(std::string_view t, size_t pos) {
  const std::string_view rest = pos < t.size() ? t.substr(pos) : std::string_view{};
  for (int b = 1; b <= kTextureOperationCount; ++b) {
    const std::string_view name = OperationEntry(b).name;
    if (rest.substr(0, name.size()) != name) continue;
    if (b == kTextureOperationCount) return b;  // "end" needs no "("
    if (rest.size() > name.size() && rest[name.size()] == '(') return b;
  }
  return -1;
}

TextureTextResult Refused(std::string why) {
  TextureTextResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

TextureTextResult ReadTextureText(std::string_view text, TextureSlot& target) {
  TextureTextResult result;
  Cursor c{text};
  if (!c.SkipPast("tsize=")) return Refused("no \"tsize=\" field: not a texture text");
  const int32_t size = c.Number();
  if (!c.SkipPast("ttype=")) return Refused("no \"ttype=\" field: not a texture text");
  const int32_t type = c.Number();
  if (!c.SkipPast("tname=")) return Refused("no \"tname=\" field: not a texture text");
  // Sizes and types outside what the slots can hold would make every layer address wrong.
  if (SizeIndex(size) < 0)
    return Refused("tsize=" + std::to_string(size) + " is not a texture size (32, 64, ... 2048)");
  if (type != 0 && type != 1)
    return Refused("ttype=" + std::to_string(type) + " is not a texture type (0 or 1)");

  // Parse into a staging copy so that a refused text leaves the slot as it was.
  auto staging = std::make_unique<TextureSlot>(target);
  TextureSlot& slot = *staging;
  const size_t nameStart = c.pos;
  const size_t semi = text.find(';', nameStart);
  const size_t nameEnd = semi == std::string_view::npos ? text.size() : semi;
  const size_t nameLen = std::min<size_t>(nameEnd - nameStart, sizeof slot.name - 1);
  std::memset(slot.name, 0, sizeof slot.name);
  std::memcpy(slot.name, text.data() + nameStart, nameLen);

  // The first command starts after the ";" and the line feed that end the name.
  c.pos = semi == std::string_view::npos ? text.size() : semi + 2;
  int step = 1;
  bool sawEnd = false;
  while (!c.AtEnd() && step <= kMaxTextureCommands) {
    const int b = MatchKeyword(text, c.pos);
    if (b == kTextureOperationCount) {
      sawEnd = true;
      c.SkipPast("end");
      if (!c.AtEnd() && text[c.pos] == '\n') ++c.pos;
      break;
    }
    TextureCommand& cmd = slot.program[step];
    if (b < 0) {
      result.warnings.Warn("unknown command", "error");
      ++result.unknownLines;
      cmd.operation = kTextureOperationCount;  // outside the table: runs nothing
    } else {
      cmd.operation = b;
      const int n = OperationEntry(b).parameterCount;
      if (n > 0) {
        c.SkipPast("(");
        for (int k = 0; k < n; ++k) {
          cmd.p[k] = c.Number();
          if (k < n - 1) c.SkipPast(",");
        }
      }
      if (b == kOpDrwTxt) {
        c.SkipPast(",");
        const size_t close = text.find(')', c.pos);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        const size_t len = std::min<size_t>(end - std::min(c.pos, end), sizeof cmd.text - 1);
        std::memset(cmd.text, 0, sizeof cmd.text);
        if (c.pos < text.size()) std::memcpy(cmd.text, text.data() + c.pos, len);
        c.pos = end;
      }
    }
    ++step;
    // The next command starts after the ";" and line feed that end this one.
    if (!c.SkipPast(";")) break;
    ++c.pos;
  }
  if (!sawEnd && !c.AtEnd()) {
    // Stopped after command 254: the program has no room for more. Skip to the terminator so a
    // pack reader can go on after this slot's text.
    const size_t f = text.find("\nend", c.pos);
    c.pos = f == std::string_view::npos ? text.size() : f + 4;
    if (c.pos < text.size() && text[c.pos] == '\n') ++c.pos;
  }

  slot.type = type;
  slot.size = size;
  slot.commandEnd = step;
  target = slot;
  result.ok = true;
  result.consumed = std::min(c.pos, text.size());
  return result;
}

void AdoptReadSlot(TextureWorkspace& ws) {
  const TextureSlot& slot = ws.slots[ws.currentSlot];
  ws.currentSize = slot.size;
  ws.currentStep = slot.commandEnd;
  ShowSlotSizeAndType(ws);
  if (ws.hooks.createSlotTexture) ws.hooks.createSlotTexture(ws.hooks.user, ws, ws.currentSlot, slot.type);
}

}  // namespace terra
