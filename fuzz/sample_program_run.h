#pragma once
// The sample_program target's run, shared with the test that replays its kept inputs: a single
// sample file, then its program run as the sample command runs it (twice when it has SetSize:
// the second run starts from the length the first left), and its wave and log made. A samples
// pack runs only the chosen slot's program, read the same way, so the programs of packs come
// here as single samples (the seeds split the bundled pack) and the pack reader is
// sample_files' to fuzz: it costs as much as a hundred runs.
//
// The first byte gives the length the slot starts from, the rest the file image (see
// fuzz_samples.h). The run is kept small here, not in the reader: the slot starts at most 4064
// samples long, SetSize gives at most a tenth of a second, and the stages run only while the
// samples they write stay within a budget.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/digest.h"
#include "fuzz/fuzz_samples.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace terra::fuzz {

class SampleProgramRun {
 public:
  static constexpr int64_t kSampleBudget = 16384;

  // 0 when the file is refused, else a digest of the wave, its length and what the run reported.
  uint64_t Run(std::string_view input) {
    if (input.empty()) return 0;
    SampleWorkspace& ws = *ws_;
    const int32_t start = static_cast<uint8_t>(input[0]) * static_cast<uint8_t>(input[0]) / 16;
    input.remove_prefix(1);
    const int slot = ws.currentSlot;
    ws.length[slot] = start;
    if (!ReadSingleSample(ws, image_.Of(input)).empty()) return 0;

    SampleProgram& program = ws.programs[slot];
    const int count = std::clamp(ws.stageCount[slot], 0, kStagesPerProgram);
    bool setSize = false;
    for (int k = 0; k < count; ++k) {
      SampleStage& st = program.stage[k];
      if (st.operation != sample_op::SetSize) continue;
      st.p[0] = std::clamp(st.p[0], 0, 1);
      setSize = true;
    }
    int32_t length = start, longest = start;
    const int runs = setSize ? StagesForTwoRuns(program, count, start, longest)
                             : StagesWithinBudget(program, count, length, longest);
    ws.stageCount[slot] = runs;
    // A stage may read the area of a later one (Mixer and Morf name any up to the second to
    // last): in the editor that is what an earlier run left there, here it is silence, as in a
    // fresh workspace.
    std::memset(ws.Base(), 0, sizeof(int16_t) * 2 * static_cast<size_t>(runs + 1) * longest);

    RunProgram(ws);
    if (setSize) RunProgram(ws);
    const int32_t L = ws.length[slot];
    const SampleRunReport& r = ws.lastRun;
    const int32_t report[5] = {L, r.ran, r.nothing, r.unavailable, r.doesNotFit};
    uint64_t h = Digest(report, sizeof report);
    if (const int16_t* wave = SlotSample(ws, slot)) {
      const std::string wav = WavBytes(wave, L);
      h = Digest(wav.data(), wav.size(), h);
    }
    const std::string log = SampleLog(ws);
    return Digest(log.data(), log.size(), h) | 1;
  }

 private:
  // How many of the first `count` stages write at most the budget's samples from `length` on,
  // the lengths following their SetSize stages; `length` becomes what the last of them leaves
  // and `longest` the longest length on the way.
  static int StagesWithinBudget(const SampleProgram& program, int count, int32_t& length, int32_t& longest) {
    int64_t written = 0;
    for (int k = 0; k < count; ++k) {
      const SampleStage& st = program.stage[k];
      if (st.operation == sample_op::SetSize) {
        length = EffectiveParameter(st.operation, 0, st.p[0]) * kSetSizeStep;
        longest = std::max(longest, length);
        continue;
      }
      written += length;
      if (written > kSampleBudget) return k;
    }
    return count;
  }

  // The stages both runs take: the second starts from the length the first leaves, which depends
  // on how many stages the first runs, so fewer are taken until both runs fit.
  static int StagesForTwoRuns(const SampleProgram& program, int count, int32_t start, int32_t& longest) {
    for (;;) {
      int32_t length = start;
      longest = start;
      const int first = StagesWithinBudget(program, count, length, longest);
      if (first < count) {
        count = first;
        continue;
      }
      const int second = StagesWithinBudget(program, count, length, longest);
      if (second == count) return count;
      count = second;
    }
  }

  std::unique_ptr<SampleWorkspace> ws_ = CreateSampleWorkspace();
  SampleImage image_{kSingleSampleFileBytes, kSingleTailBytes};
};

}  // namespace terra::fuzz
