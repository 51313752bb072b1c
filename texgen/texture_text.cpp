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

// Decimal number at i: optional blanks and sign, then digits up to the first non-digit; no
// digits read as 0. Values beyond 32 bits saturate, as the runtime library's reader does.
int32_t NumberAt(std::string_view t, size_t i) {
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

// The table entry whose keyword starts the line followed by "(", or -1.
int MatchKeyword(std::string_view line) {
  for (int b = 1; b < kTextureOperationCount; ++b) {
    const std::string_view name = OperationEntry(b).name;
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == '(')
      return b;
  }
  return -1;
}

// The terminator: a line that starts with "end", as the runtime library's reader compares.
bool IsEndLine(std::string_view line) { return line.substr(0, 3) == "end"; }

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A piece of the text repeated in a message, cut to what a message can hold.
std::string Quoted(std::string_view s) {
  constexpr size_t kShown = 40;
  if (s.size() <= kShown) return "\"" + std::string(s) + "\"";
  return "\"" + std::string(s.substr(0, kShown)) + "...\"";
}

// A header field's value as written: up to its ";" or the end of its line.
std::string FieldAsWritten(std::string_view t, size_t from) {
  const size_t stop = std::min(t.find_first_of(";\r\n", from), t.size());
  return std::string(t.substr(from, std::min<size_t>(stop - from, 40)));
}

int LineOf(std::string_view t, size_t pos) {
  const std::string_view before = t.substr(0, std::min(pos, t.size()));
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

// Messages with their place: line is the text's own line (from 1), 0 for none in particular.
struct Reporter {
  const TextureTextSource& source;
  Diagnostics& out;

  std::string Say(int line, const std::string& what) const {
    const std::string at = std::to_string(source.firstLine + std::max(line, 1) - 1);
    if (!source.item.empty())
      return (source.file.empty() ? "" : source.file + ": ") + source.item + ": " + what +
             " (line " + at + ")";
    if (!source.file.empty())
      return line > 0 ? source.file + ":" + at + ": " + what : source.file + ": " + what;
    return line > 0 ? "line " + at + ": " + what : what;
  }
  void Warn(int line, const std::string& what, const std::string& caption = {}) {
    out.Warn(Say(line, what), caption);
  }
};

TextureTextResult Refused(const Reporter& r, int line, const std::string& why) {
  TextureTextResult result;
  result.error = r.Say(line, why);
  return result;
}

// One command line whose keyword is entry b: its parameters, a DrwTxt's text, and the ";" that
// ends it. Whatever the line holds beyond that is named in a warning; a missing part does not
// reach into the next line.
void ReadCommand(std::string_view line, int b, TextureCommand& cmd, Reporter& say, int at) {
  const TextureOperation& e = OperationEntry(b);
  const std::string name = e.name;
  const int n = e.parameterCount;
  cmd.operation = b;
  size_t field = name.size() + 1;  // after the "("
  bool allGiven = true;
  for (int k = 0; k < n; ++k) {
    cmd.p[k] = NumberAt(line, field);
    if (k == n - 1) break;
    const size_t comma = line.find(',', field);
    if (comma == std::string_view::npos) {
      for (int j = k + 1; j < n; ++j) cmd.p[j] = 0;
      allGiven = false;
      break;
    }
    field = comma + 1;
  }
  if (!allGiven)
    say.Warn(at, name + " takes " + std::to_string(n) +
                     " parameters; the line has fewer, the missing ones are read as 0");

  size_t rest = field;  // where the ")" and ";" are looked for
  if (b == kOpDrwTxt) {
    std::memset(cmd.text, 0, sizeof cmd.text);
    const size_t comma = allGiven ? line.find(',', field) : std::string_view::npos;
    if (comma == std::string_view::npos) {
      if (allGiven) say.Warn(at, "DrwTxt has no text after its parameters");
    } else {
      const size_t from = comma + 1;
      size_t to = line.find(')', from);
      if (to == std::string_view::npos) {
        const size_t semi = line.rfind(';');
        to = semi != std::string_view::npos && semi >= from ? semi : line.size();
        say.Warn(at, "no \")\" ends the DrwTxt text");
      }
      const size_t len = to - from;
      if (len > sizeof cmd.text - 1)
        say.Warn(at, "the DrwTxt text " + Quoted(line.substr(from, len)) + " is cut to " +
                         std::to_string(sizeof cmd.text - 1) + " characters");
      std::memcpy(cmd.text, line.data() + from, std::min(len, sizeof cmd.text - 1));
      rest = to;
    }
  } else if (allGiven) {
    // A "," before the ")" starts a parameter the operation does not have.
    const size_t stop = line.find_first_of(n > 0 ? ",);" : ");", field);
    const bool more = n > 0 ? stop != std::string_view::npos && line[stop] == ','
                            : !IsBlank(line.substr(field, std::min(stop, line.size()) - field));
    if (more) {
      const std::string takes =
          n > 0 ? " takes " + std::to_string(n) + " parameters" : " takes no parameters";
      say.Warn(at, name + takes + "; the line has more, they are not read");
    }
  }

  const size_t semi = line.find(';', rest);
  if (semi == std::string_view::npos) {
    say.Warn(at, "no \";\" ends the " + name + " command");
    return;
  }
  const size_t close = line.find(')', rest);
  if (close != std::string_view::npos && close < semi &&
      !IsBlank(line.substr(close + 1, semi - close - 1)))
    say.Warn(at, Quoted(line.substr(close + 1, semi - close - 1)) +
                     " between \")\" and \";\" is not read");
  if (!IsBlank(line.substr(semi + 1)))
    say.Warn(at, Quoted(line.substr(semi + 1)) + " after the \";\" is not read");
}

}  // namespace

TextureTextResult ReadTextureText(std::string_view text, TextureSlot& target,
                                  const TextureTextSource& source) {
  TextureTextResult result;
  Reporter say{source, result.warnings};
  constexpr auto npos = std::string_view::npos;
  // The header fields are found by searching, each after the one before.
  const size_t sizeAt = text.find("tsize=");
  if (sizeAt == npos) return Refused(say, 0, "no \"tsize=\" field: not a texture text");
  const size_t sizeField = sizeAt + 6;
  const int32_t size = NumberAt(text, sizeField);
  const size_t typeAt = text.find("ttype=", sizeField);
  if (typeAt == npos) return Refused(say, 0, "no \"ttype=\" field: not a texture text");
  const size_t typeField = typeAt + 6;
  const int32_t type = NumberAt(text, typeField);
  const size_t nameAt = text.find("tname=", typeField);
  if (nameAt == npos) return Refused(say, 0, "no \"tname=\" field: not a texture text");
  // Sizes and types outside what the slots can hold would make every layer address wrong.
  if (SizeIndex(size) < 0)
    return Refused(
        say, LineOf(text, sizeAt),
        "tsize=" + FieldAsWritten(text, sizeField) + " is not a texture size (32, 64, ... 2048)");
  if (type != 0 && type != 1)
    return Refused(say, LineOf(text, typeAt),
                   "ttype=" + FieldAsWritten(text, typeField) + " is not a texture type (0 or 1)");

  // Parse into a staging copy so that a refused text leaves the slot as it was.
  auto staging = std::make_unique<TextureSlot>(target);
  TextureSlot& slot = *staging;
  int line = LineOf(text, nameAt);
  const size_t nameStart = nameAt + 6;
  const size_t nameLineEnd = std::min(text.find('\n', nameStart), text.size());
  std::string_view nameLine = text.substr(nameStart, nameLineEnd - nameStart);
  if (!nameLine.empty() && nameLine.back() == '\r') nameLine.remove_suffix(1);
  const size_t semi = nameLine.find(';');
  const std::string_view name = nameLine.substr(0, semi);
  if (semi == npos) {
    say.Warn(line, "no \";\" ends the name");
  } else if (!IsBlank(nameLine.substr(semi + 1))) {
    say.Warn(line, Quoted(nameLine.substr(semi + 1)) + " after the name's \";\" is not read");
  }
  if (name.size() > sizeof slot.name - 1)
    say.Warn(line, "the name is cut to " + std::to_string(sizeof slot.name - 1) + " characters");
  std::memset(slot.name, 0, sizeof slot.name);
  std::memcpy(slot.name, name.data(), std::min(name.size(), sizeof slot.name - 1));

  // Commands, one a line, from the line after the name.
  size_t pos = nameLineEnd < text.size() ? nameLineEnd + 1 : text.size();
  ++line;
  int step = 1;
  size_t consumed = text.size();
  bool sawEnd = false;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    const size_t next = lf == npos ? text.size() : lf + 1;
    std::string_view body = text.substr(pos, (lf == npos ? text.size() : lf) - pos);
    const bool cr = !body.empty() && body.back() == '\r';
    if (cr) body.remove_suffix(1);
    const int at = line++;
    pos = next;
    if (IsEndLine(body)) {
      sawEnd = true;
      consumed = next;
      break;
    }
    if (IsBlank(body)) continue;
    if (step > kMaxTextureCommands) {
      // The program has no room for more: the rest up to the terminator is skipped, so a pack
      // reader can go on after this slot's text.
      int skipped = 1;
      while (pos < text.size()) {
        const size_t f = text.find('\n', pos);
        const size_t after = f == npos ? text.size() : f + 1;
        const std::string_view l = text.substr(pos, after - pos);
        pos = after;
        if (IsEndLine(l)) {
          sawEnd = true;
          consumed = after;
          break;
        }
        if (!IsBlank(l)) ++skipped;
      }
      say.Warn(at, "the program is cut at " + std::to_string(kMaxTextureCommands) + " commands: " +
                       std::to_string(skipped) + " command line(s) from here on are not read");
      break;
    }
    TextureCommand& cmd = slot.program[step++];
    const int b = MatchKeyword(body);
    if (b < 0 || cr) {
      const std::string keyword(body.substr(0, body.find('(')));
      say.Warn(at,
               "unknown command " + Quoted(keyword) +
                   (cr ? " (the line ends in a carriage return; lines must end in a line feed only)"
                       : ""),
               "error");
      ++result.unknownLines;
      cmd.operation = kTextureOperationCount;  // outside the table: runs nothing
      continue;
    }
    ReadCommand(body, b, cmd, say, at);
  }
  if (sawEnd && !IsBlank(text.substr(consumed)))
    say.Warn(LineOf(text, text.find_first_not_of(" \t\r\n", consumed)),
             "text after the \"end\" line is not read");

  slot.type = type;
  slot.size = size;
  slot.commandEnd = step;
  target = slot;
  result.ok = true;
  result.consumed = consumed;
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
