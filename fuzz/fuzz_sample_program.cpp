// Single sample file, then its program run as the sample command runs it, and the wave and log
// made. A samples pack runs only the chosen slot's program, read the same way, so the programs
// of packs come here as single samples (the seeds split the bundled pack) and the pack reader is
// sample_files' to fuzz: it costs as much as a hundred runs.
//
// The first byte gives the length the slot starts from, the rest the file image (see
// fuzz_samples.h). The run is kept small here, not in the reader: the slot starts at most 4064
// samples long, SetSize gives at most a tenth of a second, and the stages run only while the
// samples they write stay within a budget.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_samples.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace {

constexpr int64_t kSampleBudget = 16384;

// How many of the first `count` stages write at most the budget's samples from `length` on, the
// lengths following their SetSize stages; `length` becomes what the last of them leaves.
int StagesWithinBudget(const terra::SampleProgram& program, int count, int32_t& length) {
  int64_t written = 0;
  for (int k = 0; k < count; ++k) {
    const terra::SampleStage& st = program.stage[k];
    if (st.operation == terra::sample_op::SetSize) {
      length = terra::EffectiveParameter(st.operation, 0, st.p[0]) * terra::kSetSizeStep;
      continue;
    }
    written += length;
    if (written > kSampleBudget) return k;
  }
  return count;
}

// The stages both runs take: the second starts from the length the first leaves, which depends
// on how many stages the first runs, so fewer are taken until both runs fit.
int StagesForTwoRuns(const terra::SampleProgram& program, int count, int32_t start) {
  for (;;) {
    int32_t length = start;
    const int first = StagesWithinBudget(program, count, length);
    if (first < count) {
      count = first;
      continue;
    }
    const int second = StagesWithinBudget(program, count, length);
    if (second == count) return count;
    count = second;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static terra::SampleWorkspace* ws = terra::CreateSampleWorkspace().release();
  if (size == 0) return 0;
  const int32_t start = data[0] * data[0] / 16;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const int slot = ws->currentSlot;
  ws->length[slot] = start;
  if (!terra::ReadSingleSample(*ws, terra::fuzz::SingleImage().Of(rest)).empty()) return 0;

  terra::SampleProgram& program = ws->programs[slot];
  const int count = std::clamp(ws->stageCount[slot], 0, terra::kStagesPerProgram);
  bool setSize = false;
  for (int k = 0; k < count; ++k) {
    terra::SampleStage& st = program.stage[k];
    if (st.operation != terra::sample_op::SetSize) continue;
    st.p[0] = std::clamp(st.p[0], 0, 1);
    setSize = true;
  }
  int32_t length = start;
  ws->stageCount[slot] = setSize ? StagesForTwoRuns(program, count, start)
                                 : StagesWithinBudget(program, count, length);

  terra::RunProgram(*ws);
  if (setSize) terra::RunProgram(*ws);
  if (const int16_t* wave = terra::SlotSample(*ws, slot)) (void)terra::WavBytes(wave, ws->length[slot]);
  (void)terra::SampleLog(*ws);
  return 0;
}
