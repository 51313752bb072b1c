/*
 * Interprets sample programs: each stage reads areas of a shared block, and writes its own area
 * there, placed by stage number and current length. CreateSampleWorkspace must come first, since
 * it allocates that block and fills the wave tables the oscillators read. RunProgram steps
 * currentStage through the slot's stages and calls RunStage, which limits the parameters, finds
 * the source and target areas and dispatches on the operation code. Slot lengths are shared state
 * that SetSize changes and later runs inherit. CheckStageCount therefore tests a program from two
 * starting lengths before it is accepted.
 */
#include "sampler/sample_program.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime_random.h"
#include "sampler/effects.h"
#include "sampler/stage_operations.h"

namespace terra {

namespace {

// Parameter rows shared by several operations.
#define OSC3 {"частота", "амплитуда", "фаза"}, {440, 255, 0}, {1760, 255, 255}
// Like OSC3, expands to three initialisers in the order of SampleOperation's fields: labels,
// defaults and maximums. It has to follow the name and the parameter count.
#define PACK7 {"частота", "a1", "a2", "a3", "a4", "a5", "a6"}, {220, 128, 128, 128, 128, 128, 128}, \
              {1760, 255, 255, 255, 255, 255, 255}

// Labels are UTF-8; the "сutoff" of codes 36 and 39 begins with the Cyrillic с (U+0441).
const SampleOperation kOperations[kSampleOperationCount] = {
    {"Sinus", 3, OSC3},
    {"AbsSinus", 3, OSC3},
    {"Square", 3, OSC3},
    {"Triangle", 3, OSC3},
    {"Saw", 3, OSC3},
    {"SoftSaw", 3, OSC3},
    {"Noise", 2, {"частота", "амплитуда"}, {440, 255}, {1760, 255}},
    {"Mixer", 7,
     {"стадия 1", "стадия 2", "амплитуда 1", "амплитуда 2", "оффсет 1", "оффсет 2", "режим смешивания"},
     {1, 1, 128, 128, 0, 0, 0},
     {255, 255, 255, 255, 8192, 8192, 255}},
    {"Morf", 2, {"стадия 1", "стадия 2"}, {1, 1}, {255, 255}},
    {"Env", 4, {"амп1-оффсет", "амп1", "амп2-оффсет", "амп2"}, {0, 255, 100, 0}, {100, 255, 100, 255}},
    {"Flanger", 2, {"скорость", "глубина"}, {1, 1}, {255, 255}},
    {"Eq", 6, {"f1", "f2", "f3", "f4", "f5", "f6"}, {128, 128, 128, 128, 128, 128},
     {255, 255, 255, 255, 255, 255}},
    {"Reverse", 0, {}, {}, {}},
    {"SinPack", 0, {}, {}, {}},
    {"Pluck", 3, {"f1", "f2", "ширина полосы"}, {23, 32, 10}, {100, 100, 50}},
    {"VRoll", 1, {"смещение"}, {0}, {255}},
    {"Reverb", 3, {"задержка", "ст.амп", "атака эха"}, {1, 22, 22}, {10000, 255, 255}},
    {"SinPackSlide", 2, {"скорость", "опорная ч-та"}, {1, 440}, {255, 1760}},
    {"BaseDrum", 0, {}, {}, {}},
    {"Resample", 1, {"частота,Гц*100"}, {1}, {2550}},
    {"Invert", 0, {}, {}, {}},
    {"Compress", 1, {"сила"}, {128}, {255}},
    {"Compress2", 1, {"сила"}, {128}, {255}},
    {"SinPack2", 7, PACK7},
    {"SSawPack", 7, PACK7},
    {"Vibrato", 2, {"скорость", "глубина"}, {1, 1}, {255, 255}},
    {"Shift", 1, {"смещение, в%"}, {1}, {100}},
    {"Roll", 1, {"смещение, в%"}, {1}, {100}},
    {"SetSize", 1, {"десятых долей сек."}, {1}, {100}},
    {"qor_LS_Filter", 1, {"filter factor"}, {1}, {255}},
    {"qor_HS_Filter", 1, {"filter factor"}, {1}, {255}},
    {"qor_Resonator", 4, {"сотни герц", "герц", "resonance", "decay"}, {1, 1, 1, 1}, {221, 100, 255, 255}},
    {"qor_Slew_Compressor", 2, {"factor", "limitation"}, {1, 1}, {255, 255}},
    {"qor_Distorter", 3, {"d.f. center", "d.f.high", "center pt pos"}, {1, 1, 1}, {255, 255, 255}},
    {"qor_FM_Operator", 5, {"op.freq сотни гц", "op.freq гц", "amp", "mod.freq сотни гц", "mod.freq гц"},
     {1, 1, 1, 1, 1}, {221, 100, 255, 221, 100}},
    {"qor_HP_Filter", 2, {"сотни герц", "герц"}, {1, 1}, {221, 100}},
    {"qor_LP_Filter", 2, {"сutoff", "resonance"}, {127, 127}, {256, 256}},
    {"qor_Normalise", 0, {}, {}, {}},
    {"qor_EasyLoop", 1, {"smooth"}, {127}, {255}},
    {"qor_LP_Filter2", 7, {"сutoff", "resonance", "cutoffSpd", "cutoffAmp", "resoSpd", "resoAmp", "Phaze"},
     {127, 127, 127, 127, 127, 127, 127}, {256, 256, 256, 256, 256, 256, 256}},
    {"qor_Reverb", 4, {"size [1=10ms]", "decay", "dry/wet", "filtration"}, {127, 127, 127, 127},
     {255, 255, 255, 255}},
    {"qor_Chorus", 5, {"voices", "max_delay", "speed", "feedback", "amp"}, {0, 127, 127, 127, 127},
     {20, 255, 255, 255, 255}},
    {"qor_TelvEQ", 6, {"0-80 Hz", "800-1600 Hz", "1600-3200 Hz", "3200-6500 Hz", "6500-11000 Hz", "11000-22050 Hz"},
     {200, 200, 200, 200, 200, 200}, {255, 255, 255, 255, 255, 255}},
};

#undef OSC3
#undef PACK7

// Samples between the base and the end of the block: stage s needs 2*(s+1)*L of them.
constexpr int64_t kAfterBase = static_cast<int64_t>(kStageBlockSamples - kStageBaseOffset);

// kAfterBase is 26,460,000 - 882,000 = 25,578,000 samples. At 441,000 samples a stage takes
// 882,000 with its spare half, so exactly 29 stages fit, 0..28. Stage -1 needs nothing after the
// base, and the length limit keeps it inside the 882,000 samples before it. The 64-bit product
// avoids overflow for large s.
bool StageFits(int s, int32_t L) {
  if (s < -1 || L < 0 || L > kMaxSampleLength) return false;
  return 2 * (static_cast<int64_t>(s) + 1) * L <= kAfterBase;
}

// Source stages never lie before stage -1: with no stages (or one) "stageCount - 2" would name a
// stage below it, which is outside the block at the longer lengths.
int SourceStage(int named, int32_t stageCount) { return std::max(std::min(named, stageCount - 2), -1); }

}  // namespace

const SampleOperation* SampleOperations() { return kOperations; }

const SampleOperation* SampleOperationEntry(int32_t code) {
  return code >= 0 && code < kSampleOperationCount ? &kOperations[code] : nullptr;
}

// Each table holds one period over 65536 entries, except the noise, which is a run of random
// values. The triangle climbs from -32767 at 0 to 32767 at 32767, then falls to -32769 at the last
// entry, just outside 16 bits, which the int32 entries can hold. The soft saw takes the lower of a
// half cosine and the falling saw, truncated toward zero.
void BuildWaveTables(WaveTables& t) {
  for (int j = 0; j < static_cast<int>(kWaveTableSize); ++j) {
    t.square[j] = j <= 32767 ? 32767 : -32767;
    t.triangle[j] = j <= 32767 ? 2 * j - 32767 : 98301 - 2 * j;
    t.softSaw[j] = static_cast<int32_t>(std::min(32767 * std::cos(j * 3.14 / 65536), 32767.0 - j));
    t.saw[j] = 32767 - j;
  }
  srand_rt(0);
  for (size_t j = 0; j < kWaveTableSize; ++j) t.noise[j] = (rand_rt() % 32767) * 2 - 32768;
}

// The workspace belongs on the heap: its programs and wave tables alone take over 4 MB. Lengths
// start as 0 in the struct and are set to one second here.
std::unique_ptr<SampleWorkspace> CreateSampleWorkspace() {
  auto ws = std::make_unique<SampleWorkspace>();
  std::fill(std::begin(ws->length), std::end(ws->length), kDefaultSampleLength);
  ws->stageBlock = PageBlock(kStageBlockSamples * sizeof(int16_t));
  BuildWaveTables(ws->tables);
  return ws;
}

// The early return also guards the division against a length of 0. At 44100 samples the quotient
// is 290, cut to the 256 records; at 441,000 it is 29.
int StagesThatFit(int32_t L) {
  if (L <= 0) return kStagesPerProgram;
  return static_cast<int>(std::min<int64_t>(kAfterBase / (2 * static_cast<int64_t>(L)), kStagesPerProgram));
}

// The factor 2 steps over the spare half behind each area. Stage 3 at 44100 samples starts 264,600
// after the base; stage -1 at 441,000 starts 882,000 before it, at the very beginning of the
// block.
int16_t* StageArea(const SampleWorkspace& ws, int s, int32_t L) {
  if (!ws.stageBlock || !StageFits(s, L)) return nullptr;
  return ws.Base() + 2 * static_cast<int64_t>(s) * L;
}

// An unknown code or index returns the value unchanged. For words past an operation's parameter
// count the table's maximum is 0, so they come out as 0.
int32_t EffectiveParameter(int32_t code, int index, int32_t value) {
  const SampleOperation* op = SampleOperationEntry(code);
  if (!op || index < 0 || index >= 7) return value;
  return std::clamp(value, 0, op->maximum[index]);
}

namespace {
// Must limit the value as RunStage does, or the check would test other lengths than the run uses.
// A stored 250 counts as 100 and gives 441,000.
int32_t SetSizeLength(const SampleStage& st) {
  return EffectiveParameter(sample_op::SetSize, 0, st.p[0]) * kSetSizeStep;
}
}  // namespace

std::string CheckStageCount(const SampleProgram& program, int32_t count, int32_t startLength) {
  if (count < 0) return "stage count " + std::to_string(count) + " is negative";
  if (count > kStagesPerProgram)
    return "stage count " + std::to_string(count) + " is above the " + std::to_string(kStagesPerProgram) +
           " stages of a program";
  // The first run starts at the slot's length; every later run starts at the length the last
  // SetSize of the program left behind.
  int32_t starts[2] = {startLength, startLength};
  // Later SetSize stages overwrite earlier ones, so this ends with the last length, or with
  // startLength when there is none.
  for (int k = 0; k < count; ++k)
    if (program.stage[k].operation == sample_op::SetSize) starts[1] = SetSizeLength(program.stage[k]);
  // Walks the program once per starting length; L is a copy that follows the SetSize stages.
  // Example: 30 stages beginning with SetSize(100) from 44100. Stage 0 fits in the first walk,
  // then L becomes 441,000 and stage 29 needs 2 * 30 * 441,000 = 26,460,000 samples, more than the
  // 25,578,000 available, so the count is refused.
  for (int32_t L : starts) {
    for (int k = 0; k < count; ++k) {
      // Tests the stage at the length in force before its own SetSize takes effect.
      if (!StageFits(k, L)) {
        return "stage count " + std::to_string(count) + ": stage " + std::to_string(k) +
               " does not fit the stage block at " + std::to_string(L) + " samples (" +
               std::to_string(StagesThatFit(L)) + " stages fit at that length)";
      }
      if (program.stage[k].operation == sample_op::SetSize) L = SetSizeLength(program.stage[k]);
    }
  }
  return "";
}

// Runs one stage and adds to lastRun without clearing it. The early returns for a bad slot or
// stage leave the report unchanged; after those, one of ran, nothing, unavailable or doesNotFit
// goes up by one.
void RunStage(SampleWorkspace& ws) {
  const int s = ws.currentSlot;
  const int c = ws.currentStage;
  if (s < 0 || s >= kSampleSlotCount || c < 0 || c >= kStagesPerProgram) return;
  const int32_t L = ws.length[s];
  const int32_t count = ws.stageCount[s];
  const SampleStage& stage = ws.programs[s].stage[c];
  const int32_t code = stage.operation;
  SampleRunReport& report = ws.lastRun;
  // Once 2048 notes are held, further ones are dropped while the counters keep counting.
  const auto note = [&](int parameter, int32_t stored, int32_t used) {
    if (report.notes.size() < SampleRunReport::kMaxNotes)
      report.notes.push_back({c, code, parameter, stored, used});
  };
  const SampleOperation* entry = SampleOperationEntry(code);
  if (!entry) {
    ++report.nothing;
    note(-1, 0, 0);
    return;
  }
  int32_t p[7];
  // Works on a copy, so the stored record keeps its out-of-range values for saving.
  for (int k = 0; k < 7; ++k) p[k] = EffectiveParameter(code, k, stage.p[k]);
  // Only the parameters the operation has: the words after them are never read.
  for (int k = 0; k < entry->parameterCount; ++k) {
    if (p[k] == stage.p[k]) continue;
    ++report.clamped;
    note(k, stage.p[k], p[k]);
  }

  // Handled before any area is looked up, since this operation writes no samples. With stage 0 run
  // at 44100 and SetSize(20) as stage 1, stage 2 reads stage 1's area at the new length, 176,400
  // samples after the base, and not the output of stage 0.
  if (code == sample_op::SetSize) {
    // SetSize(0) is accepted: the length becomes 0, every later stage writes nothing and the
    // slot's sample is empty (a WAV with no samples), which is what the parameter range offers.
    ws.length[s] = p[0] * kSetSizeStep;
    ++ws.lastRun.ran;
    return;
  }

  int16_t* cur = StageArea(ws, c, L);
  // Effects always read the stage before; the other transforms the one before, but no later than
  // the program's second-to-last stage.
  const int sourceStage = code >= sample_op::FirstEffect ? c - 1 : SourceStage(c - 1, count);
  const int16_t* src = StageArea(ws, sourceStage, L);
  const int16_t* first = nullptr;
  const int16_t* second = nullptr;
  // These two name their sources by zero-based stage number, limited to the second-to-last stage:
  // with 10 stages, a stored 255 reads stage 8. A source may lie after the running stage, in which
  // case it holds whatever was last written there.
  if (code == sample_op::Mixer || code == sample_op::Morf) {
    first = StageArea(ws, SourceStage(p[0], count), L);
    second = StageArea(ws, SourceStage(p[1], count), L);
  }
  if (!cur || !src || ((code == sample_op::Mixer || code == sample_op::Morf) && (!first || !second))) {
    ++ws.lastRun.doesNotFit;
    return;
  }

  namespace op = sample_op;
  const WaveTables& t = ws.tables;
  // Codes 0..27 have their own cases. SetSize and codes outside the table have already returned,
  // so the default branch sees just the effect codes.
  switch (code) {
    case op::Sinus: sample::Sinus(cur, L, p[0], p[1], p[2]); break;
    case op::AbsSinus: sample::AbsSinus(cur, L, p[0], p[1], p[2]); break;
    case op::Square: sample::TableOscillator(t.square, cur, L, p[0], p[1], p[2]); break;
    case op::Triangle: sample::TableOscillator(t.triangle, cur, L, p[0], p[1], p[2]); break;
    case op::Saw: sample::TableOscillator(t.saw, cur, L, p[0], p[1], p[2]); break;
    case op::SoftSaw: sample::TableOscillator(t.softSaw, cur, L, p[0], p[1], p[2]); break;
    case op::Noise: sample::Noise(t.noise, cur, L, p[0], p[1]); break;
    case op::Mixer: sample::Mixer(first, second, cur, L, p[2], p[3], p[4], p[5], p[6]); break;
    case op::Morf: sample::Morf(first, second, cur, L); break;
    case op::Env: sample::Env(src, cur, L, p[0], p[1], p[2], p[3]); break;
    case op::Flanger: sample::Flanger(src, cur, L, p[0], p[1]); break;
    case op::Eq: sample::Eq(src, cur, L, p); break;
    case op::Reverse: sample::Reverse(src, cur, L); break;
    case op::SinPack: sample::SinPack(cur, L); break;
    case op::Pluck: sample::Pluck(src, cur, L, p[0], p[1], p[2]); break;
    case op::VRoll: sample::VRoll(src, cur, L, p[0]); break;
    case op::Reverb: sample::Reverb(src, cur, L, p[0], p[1], p[2]); break;
    case op::SinPackSlide: sample::SinPackSlide(cur, L, p[0], p[1]); break;
    case op::BaseDrum: sample::BaseDrum(cur, L); break;
    case op::Resample: sample::Resample(src, cur, L, p[0]); break;
    case op::Invert: sample::Invert(src, cur, L); break;
    case op::Compress: sample::Compress(src, cur, L, p[0]); break;
    case op::Compress2: sample::Compress2(src, cur, L, p[0]); break;
    // p[0] is the frequency; p + 1 passes the six amplitudes a1..a6 that follow it.
    case op::SinPack2: sample::SinPack2(cur, L, p[0], p + 1); break;
    case op::SSawPack: sample::SSawPack(t.softSaw, cur, L, p[0], p + 1); break;
    case op::Vibrato: sample::Vibrato(src, cur, L, p[0], p[1]); break;
    case op::Shift: sample::Shift(src, cur, L, p[0]); break;
    case op::Roll: sample::Roll(src, cur, L, p[0]); break;
    default:
      // Codes 29..42: the effect scales its own parameters.
      if (!RunEffectStage(code, src, cur, L, p)) {
        ++ws.lastRun.unavailable;
        return;
      }
      break;
  }
  ++ws.lastRun.ran;
}

// Clears the report even when the slot is out of range. The slot's length is not reset, so a
// program with SetSize begins its next run at the length this one left behind.
void RunProgram(SampleWorkspace& ws) {
  ws.lastRun = {};
  if (ws.currentSlot < 0 || ws.currentSlot >= kSampleSlotCount) return;
  const int32_t remembered = ws.currentStage;
  const int32_t count = std::clamp(ws.stageCount[ws.currentSlot], 0, kStagesPerProgram);
  for (int k = 0; k < count; ++k) {
    // RunStage takes its stage from the workspace, so the selection is borrowed for the loop and
    // restored after it.
    ws.currentStage = k;
    RunStage(ws);
  }
  ws.currentStage = remembered;
  // The remembered stage's output is not copied over the next stage's area afterwards: saving or
  // playing always gives the last stage's sound, whichever stage the panel has selected.
}

// Uses the slot's present length, so the pointer matches the program's output after a run, and a
// later change of length or stage count makes it stale. Without stages the clamped count of 0
// gives stage -1.
const int16_t* SlotSample(const SampleWorkspace& ws, int slot) {
  if (slot < 0 || slot >= kSampleSlotCount) return nullptr;
  return StageArea(ws, std::clamp(ws.stageCount[slot], 0, kStagesPerProgram) - 1, ws.length[slot]);
}

}  // namespace terra
