#pragma once
// Sample slots, sample programs and the interpreter that runs them stage by stage.
//
// A slot holds a program of stages; running stage s writes its work area of L samples, which
// lies 2*s*L samples after the base of the stage block (the L samples after it are spare), so the
// area of stage -1 is the silent stretch just before the base. Areas are placed by the length
// that is current when a stage runs: a SetSize stage moves every later stage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/page_block.h"

namespace terra {

constexpr int kSampleSlotCount = 255;       // slots 0..254
constexpr int kSampleProgramCount = 256;    // the program block has one more, never addressed
constexpr int kStagesPerProgram = 256;
constexpr int kSampleOperationCount = 43;
constexpr int kSampleRate = 44100;
constexpr int32_t kDefaultSampleLength = 44100;   // one second
constexpr int32_t kMaxSampleLength = 441'000;     // SetSize(100): ten seconds
constexpr int32_t kSetSizeStep = 4410;            // SetSize counts tenths of a second
constexpr size_t kStageBlockSamples = 26'460'000;
constexpr size_t kStageBaseOffset = 882'000;      // samples before the base (room for stage -1)
constexpr size_t kWaveTableSize = 65536;

struct SampleStage {
  int32_t operation = 0;
  int32_t p[7] = {};        // p1..p7
  int32_t reserved[3] = {};  // kept as loaded, saved as they stand
};
static_assert(sizeof(SampleStage) == 44);

struct SampleProgram {
  SampleStage stage[kStagesPerProgram];
};
static_assert(sizeof(SampleProgram) == 11'264);

struct SampleOperation {
  const char* name;
  int parameterCount;
  const char* labels[7];  // UTF-8 (the panel shows them as they stand)
  int32_t defaults[7];
  int32_t maximum[7];  // every minimum is 0
};

// Operation codes, fixed once: stage records, sample files and the intro player rely on them.
namespace sample_op {
enum : int32_t {
  Sinus = 0, AbsSinus, Square, Triangle, Saw, SoftSaw, Noise, Mixer, Morf, Env, Flanger, Eq,
  Reverse, SinPack, Pluck, VRoll, Reverb, SinPackSlide, BaseDrum, Resample, Invert, Compress,
  Compress2, SinPack2, SSawPack, Vibrato, Shift, Roll, SetSize,  // 28
  FirstEffect = 29,  // qor_LS_Filter .. qor_TelvEQ, see sampler/effects.h
  LastEffect = 42,
};
}  // namespace sample_op

// The operation table: kSampleOperationCount entries in code order.
const SampleOperation* SampleOperations();
// The entry of a code, or nullptr for a code outside the table.
const SampleOperation* SampleOperationEntry(int32_t code);

// The five wave tables of the oscillators, built once with the workspace.
struct WaveTables {
  int32_t square[kWaveTableSize];
  int32_t triangle[kWaveTableSize];
  int32_t softSaw[kWaveTableSize];
  int32_t saw[kWaveTableSize];
  int32_t noise[kWaveTableSize];
};
// Fills the tables; the noise table seeds the process-wide runtime random generator with 0 and
// draws once per entry, so it is the same on every run.
void BuildWaveTables(WaveTables& t);

// A stage that did not run as it is stored: its code is outside the table (parameter -1; the
// stage did nothing), or one of its parameters lies outside its operation's range and was taken
// at the limit (parameter 0..6, stored and used values). The sound is what the program gives
// either way; these only let a front end say so.
struct SampleStageNote {
  int stage = 0;
  int32_t code = 0;
  int parameter = -1;
  int32_t stored = 0;
  int32_t used = 0;
};

// What the last program run did, for messages and the command-line tool.
struct SampleRunReport {
  int ran = 0;
  int nothing = 0;      // codes outside the table
  int unavailable = 0;  // effects this build has no function for
  int doesNotFit = 0;   // its area or a source area lies outside the stage block
  int clamped = 0;      // parameters taken at their operation's limit
  // Codes outside the table and clamped parameters in the order they ran, at most kMaxNotes
  // (stages run one by one from the panel add to the same report).
  static constexpr size_t kMaxNotes = 2048;
  std::vector<SampleStageNote> notes;
};

struct SampleWorkspace {
  SampleProgram programs[kSampleProgramCount] = {};
  int32_t stageCount[kSampleSlotCount] = {};
  int32_t length[kSampleSlotCount] = {};
  int32_t currentSlot = 0;
  int32_t currentStage = -1;  // -1 or less: none
  PageBlock stageBlock;       // kStageBlockSamples int16, silence until written
  WaveTables tables;
  SampleRunReport lastRun;

  int16_t* Base() const {
    return reinterpret_cast<int16_t*>(stageBlock.data()) + kStageBaseOffset;
  }
};

// The workspace as the panel creates it: operation table (static), the block of areas (silence),
// then the wave tables; every length one second, no stages, no current stage.
std::unique_ptr<SampleWorkspace> CreateSampleWorkspace();

// How many stages fit the block (each with its spare half) at length L, at most the program's
// 256 records. Length 0 places every area at the base, so all 256 fit.
int StagesThatFit(int32_t L);
// The area of stage s at length L, or nullptr when it (with its spare half) lies outside the
// block: s below -1, L outside 0..kMaxSampleLength, or too far on.
int16_t* StageArea(const SampleWorkspace& ws, int s, int32_t L);

// A stage parameter as the operations receive it: limited to 0..maximum of its operation, the
// range the panel keeps it in. Values from files outside that range are taken so limited.
int32_t EffectiveParameter(int32_t code, int index, int32_t value);

// "" when a program with `count` stages can be run from `startLength` (and, because lengths are
// kept from run to run, from the length its own last SetSize leaves) without any stage of it
// lying outside the block; otherwise why not.
std::string CheckStageCount(const SampleProgram& program, int32_t count, int32_t startLength);

// Runs the current stage of the current slot. Does nothing for no current stage, a stage past the
// program's 256 records, or a code outside the table.
void RunStage(SampleWorkspace& ws);
// Runs every stage of the current slot in order, then restores the current stage; fills lastRun.
void RunProgram(SampleWorkspace& ws);

// The slot's sample: the area of its last stage at the slot's length (the silent area of stage -1
// for a slot without stages); nullptr when it lies outside the block.
const int16_t* SlotSample(const SampleWorkspace& ws, int slot);

}  // namespace terra
