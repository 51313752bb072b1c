/*
 * Converts between the sample workspace and its outside forms: binary images, log text and WAV
 * data. A load reads the file with a size limit, decodes the bytes into temporary records, checks
 * stage counts and the selected stage against the slot lengths, and then copies the result into
 * the workspace. A save builds the whole image as a string first and hands it to one write call.
 * Errors travel as strings, with "" meaning success. The single-sample, log and WAV functions
 * index by currentSlot directly, so the caller must keep it within 0..254.
 */
#include "sampler/sample_files.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "platform/file_io.h"

namespace terra {

namespace {

// Writes the low byte first by shifting, so the file layout does not depend on the machine's byte
// order. Working on the unsigned copy keeps the bit pattern of negative values: 44100 (0xAC44)
// becomes 44 AC 00 00, and -1 becomes four FF bytes.
void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}
// Keeps just the low 16 bits of v; a sample of -2 is stored as FE FF.
void PutInt16(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>((u >> 8) & 0xFF));
}

// Advances `at` by 4 without checking the end, so callers compare the total size with the format
// before the first read. The cast through uint8_t matters: where char is signed, a byte such as
// 0x80 would otherwise widen to 0xFFFFFF80 and overwrite the higher bytes.
int32_t GetInt32(std::string_view bytes, size_t& at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
  at += 4;
  return static_cast<int32_t>(u);
}

// The word order here is the file format, and GetProgram must read in the same order. With 11
// words per stage, a program takes 256 * 11 * 4 = 11264 bytes.
void PutProgram(std::string& out, const SampleProgram& program) {
  for (const SampleStage& st : program.stage) {
    PutInt32(out, st.operation);
    for (int32_t v : st.p) PutInt32(out, v);
    for (int32_t v : st.reserved) PutInt32(out, v);
  }
}

void GetProgram(std::string_view bytes, size_t& at, SampleProgram& program) {
  for (SampleStage& st : program.stage) {
    st.operation = GetInt32(bytes, at);
    for (int32_t& v : st.p) v = GetInt32(bytes, at);
    for (int32_t& v : st.reserved) v = GetInt32(bytes, at);
  }
}

std::string SizeMessage(size_t got, size_t want, const char* what) {
  return std::to_string(got) + " bytes, but " + what + " has " + std::to_string(want);
}

// The current stage is only a selection: -1 or less means none, and the panel can leave it one
// past the last stage. A value beyond any program is refused rather than kept as a stage index.
std::string CheckCurrentStage(int32_t stage) {
  // 256 passes although the last record is 255; RunStage ignores a selection there.
  if (stage > kStagesPerProgram)
    return "current stage " + std::to_string(stage) + " lies beyond the " +
           std::to_string(kStagesPerProgram) + " stages of a program";
  return "";
}

// The reader given here does the exact size check for short files; this function refuses the
// longer ones through the truncated flag. Both kinds of message get the path in front.
std::string LoadWith(SampleWorkspace& ws, const std::string& path, size_t expected,
                     std::string (*read)(SampleWorkspace&, std::string_view)) {
  std::string bytes;
  bool truncated = false;
  std::string error = ReadFileBounded(path, expected, bytes, &truncated);
  if (!error.empty()) return error;
  if (truncated) return path + ": longer than the " + std::to_string(expected) + " bytes of its format";
  error = read(ws, bytes);
  return error.empty() ? "" : path + ": " + error;
}

}  // namespace

std::string SingleSampleBytes(const SampleWorkspace& ws) {
  std::string out;
  out.reserve(kSingleSampleFileBytes);
  PutProgram(out, ws.programs[ws.currentSlot]);
  PutInt32(out, ws.currentStage);
  PutInt32(out, ws.stageCount[ws.currentSlot]);
  return out;
}

std::string SamplePackBytes(const SampleWorkspace& ws) {
  std::string out;
  out.reserve(kSamplePackFileBytes);
  // All 256 programs are written, one more than there are slots, while the counts below number
  // 255. ReadSamplePack relies on this difference.
  for (const SampleProgram& program : ws.programs) PutProgram(out, program);
  PutInt32(out, ws.currentStage);
  for (int32_t count : ws.stageCount) PutInt32(out, count);
  return out;
}

std::string ReadSingleSample(SampleWorkspace& ws, std::string_view bytes) {
  if (bytes.size() != kSingleSampleFileBytes)
    return SizeMessage(bytes.size(), kSingleSampleFileBytes, "a single sample file");
  // Decoding into a separate record is what leaves the workspace untouched when a check below
  // fails.
  auto program = std::make_unique<SampleProgram>();
  size_t at = 0;
  GetProgram(bytes, at, *program);
  const int32_t stage = GetInt32(bytes, at);
  const int32_t count = GetInt32(bytes, at);
  // The file carries no length, so the count is judged against the length the current slot has
  // now. The same file can be accepted at one second and refused at ten.
  std::string error = CheckStageCount(*program, count, ws.length[ws.currentSlot]);
  if (error.empty()) error = CheckCurrentStage(stage);
  if (!error.empty()) return error;
  ws.programs[ws.currentSlot] = *program;
  ws.currentStage = stage;
  ws.stageCount[ws.currentSlot] = count;
  return "";
}

std::string ReadSamplePack(SampleWorkspace& ws, std::string_view bytes) {
  if (bytes.size() != kSamplePackFileBytes)
    return SizeMessage(bytes.size(), kSamplePackFileBytes, "a samples pack");
  std::vector<SampleProgram> programs(kSampleProgramCount);
  size_t at = 0;
  for (SampleProgram& program : programs) GetProgram(bytes, at, program);
  const int32_t stage = GetInt32(bytes, at);
  int32_t counts[kSampleSlotCount];
  for (int32_t& count : counts) count = GetInt32(bytes, at);
  // Slots 0..254 are checked with their own lengths. Program 255 has no count or length to check
  // and is copied as it stands. Nothing is stored until the last slot has passed.
  for (int slot = 0; slot < kSampleSlotCount; ++slot) {
    const std::string error = CheckStageCount(programs[slot], counts[slot], ws.length[slot]);
    if (!error.empty()) return "slot " + std::to_string(slot) + ": " + error;
  }
  if (std::string error = CheckCurrentStage(stage); !error.empty()) return error;
  std::copy(programs.begin(), programs.end(), ws.programs);
  ws.currentStage = stage;
  std::copy(std::begin(counts), std::end(counts), ws.stageCount);
  return "";
}

std::string LoadSingleSample(SampleWorkspace& ws, const std::string& path) {
  return LoadWith(ws, path, kSingleSampleFileBytes, ReadSingleSample);
}
std::string LoadSamplePack(SampleWorkspace& ws, const std::string& path) {
  return LoadWith(ws, path, kSamplePackFileBytes, ReadSamplePack);
}
std::string SaveSingleSample(const SampleWorkspace& ws, const std::string& path) {
  return WriteFileAtomic(path, SingleSampleBytes(ws));
}
std::string SaveSamplePack(const SampleWorkspace& ws, const std::string& path) {
  return WriteFileAtomic(path, SamplePackBytes(ws));
}

// Pads single digits to two, so 3 gives "03:", 12 gives "12:" and 200 gives "200:".
std::string StageLine(const SampleStage& stage, int number) {
  std::string line = (number >= 0 && number < 10 ? "0" : "") + std::to_string(number) + ":";
  const SampleOperation* op = SampleOperationEntry(stage.operation);
  if (!op) {
    // A code outside the table does nothing when run; in the log it stays a comment (and an
    // empty statement) so the listing still compiles in the intro player.
    return line + "/* unknown operation " + std::to_string(stage.operation) + " */";
  }
  line += op->name;
  line += '(';
  // Writes the stored values, not the limited ones RunStage uses. A record holding a value above
  // its maximum therefore gives a line that ParseStageCall refuses.
  for (int k = 0; k < op->parameterCount; ++k) {
    if (k) line += ',';
    line += std::to_string(stage.p[k]);
  }
  line += ')';
  return line;
}

std::string SampleLog(const SampleWorkspace& ws) {
  std::string out;
  const SampleProgram& program = ws.programs[ws.currentSlot];
  const int32_t count = std::clamp(ws.stageCount[ws.currentSlot], 0, kStagesPerProgram);
  for (int k = 0; k < count; ++k) {
    const std::string line = StageLine(program.stage[k], k);
    // The number prefix holds no colon of its own, so cutting after the first one removes exactly
    // the prefix.
    out += line.substr(line.find(':') + 1);
    out += ";\n";
  }
  return out;
}

std::string SaveSampleLog(const SampleWorkspace& ws, const std::string& path) {
  return WriteFileAtomic(path, SampleLog(ws));
}

// Matching is strict: names are case-sensitive and spaces are not skipped. The result is built in
// a local stage, so `stage` keeps its old content on any error.
std::string ParseStageCall(std::string_view text, SampleStage& stage) {
  const std::string whole(text);
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  const size_t open = text.find('(');
  if (open == std::string_view::npos || text.empty() || text.back() != ')')
    return "\"" + whole + "\" is not a call Name(p1,...)";
  const std::string_view name = text.substr(0, open);
  const SampleOperation* op = nullptr;
  int32_t code = 0;
  for (; code < kSampleOperationCount; ++code) {
    if (name == SampleOperations()[code].name) {
      op = &SampleOperations()[code];
      break;
    }
  }
  if (!op) return "\"" + std::string(name) + "\" is not a sample operation";
  SampleStage parsed;
  parsed.operation = code;
  // Takes what lies between the first "(" and the final ")". "Sinus(440,255,0)" has 16 characters
  // with "(" at 5, so 16 - 5 - 2 = 9 characters remain: "440,255,0". For "Reverse()" nothing
  // remains, which gives no items and matches its count of 0.
  std::string_view args = text.substr(open + 1, text.size() - open - 2);
  std::vector<std::string_view> items;
  while (!args.empty()) {
    const size_t comma = args.find(',');
    items.push_back(args.substr(0, comma));
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
    if (args.empty()) items.push_back(args);  // a trailing comma: an empty value
  }
  if (static_cast<int>(items.size()) != op->parameterCount)
    return "\"" + whole + "\": " + op->name + " takes " + std::to_string(op->parameterCount) + " values";
  for (int k = 0; k < op->parameterCount; ++k) {
    const std::string_view item = items[k];
    int32_t v = 0;
    const auto r = std::from_chars(item.data(), item.data() + item.size(), v);
    // from_chars stops at the first character it can't use, so the end pointer is compared too;
    // otherwise "12x" would pass as 12. Numbers too large for int32 fail through r.ec.
    if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size())
      return "\"" + whole + "\": \"" + std::string(item) + "\" is not a whole number";
    if (v < 0 || v > op->maximum[k])
      return "\"" + whole + "\": " + op->labels[k] + " must be 0.." + std::to_string(op->maximum[k]);
    parsed.p[k] = v;
  }
  stage = parsed;
  return "";
}

std::string WavBytes(const int16_t* samples, int32_t L) {
  const int32_t n = std::max(L, 0);
  std::string out;
  out.reserve(kWavHeaderBytes + 2 * static_cast<size_t>(n));
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 46 - 8 = 38 header bytes plus two per sample,
  // or 88238 for 44100 samples.
  PutInt32(out, 2 * n + 38);
  out += "WAVE";
  out += "fmt ";
  // The format chunk is 18 bytes because it ends with the two-byte count of extra format bytes.
  PutInt32(out, 18);
  PutInt16(out, 1);      // PCM
  PutInt16(out, 1);      // one channel
  PutInt32(out, 44100);  // samples per second
  PutInt32(out, 88200);  // bytes per second
  PutInt16(out, 2);      // block align
  PutInt16(out, 16);     // bits per sample
  PutInt16(out, 0);      // no extra format bytes
  out += "data";
  PutInt32(out, 2 * n);
  for (int32_t i = 0; i < n; ++i) PutInt16(out, samples[i]);
  return out;
}

// The run comes first because a SetSize stage can change the slot's length, which both the area
// lookup and the sample count below depend on. It also replaces lastRun. A length of 0 still
// writes a file, made of the header alone.
std::string SaveWave(SampleWorkspace& ws, const std::string& path) {
  RunProgram(ws);
  const int16_t* samples = SlotSample(ws, ws.currentSlot);
  if (!samples) return path + ": the last stage lies outside the stage block; nothing written";
  return WriteFileAtomic(path, WavBytes(samples, ws.length[ws.currentSlot]));
}

}  // namespace terra
