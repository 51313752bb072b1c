#pragma once
// A fresh sample workspace per test, with programs written as the log writes them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace terra::test {

inline SampleStage Stage(const char* call) {
  SampleStage st;
  const std::string error = ParseStageCall(call, st);
  EXPECT_EQ(error, "") << call;
  return st;
}

inline SampleStage RawStage(int32_t code, std::initializer_list<int32_t> p) {
  SampleStage st;
  st.operation = code;
  int k = 0;
  for (int32_t v : p) st.p[k++] = v;
  return st;
}

struct SampleFixture {
  std::unique_ptr<SampleWorkspace> ws = CreateSampleWorkspace();

  // Replaces the program of the current slot.
  void Program(std::initializer_list<SampleStage> stages) {
    int k = 0;
    for (const SampleStage& st : stages) ws->programs[ws->currentSlot].stage[k++] = st;
    ws->stageCount[ws->currentSlot] = k;
  }
  void Program(std::initializer_list<const char*> calls) {
    int k = 0;
    for (const char* call : calls) ws->programs[ws->currentSlot].stage[k++] = Stage(call);
    ws->stageCount[ws->currentSlot] = k;
  }
  int32_t L() const { return ws->length[ws->currentSlot]; }
  // The area of stage s at the current length (s = -1 is the silent one before the base).
  int16_t* Area(int s) const { return StageArea(*ws, s, L()); }
  std::vector<int16_t> Samples(int s, int32_t n = -1) const {
    const int16_t* a = Area(s);
    return std::vector<int16_t>(a, a + (n < 0 ? L() : n));
  }
  std::vector<int16_t> Sample() const {
    const int16_t* a = SlotSample(*ws, ws->currentSlot);
    return std::vector<int16_t>(a, a + L());
  }
  void RunStageNumber(int c) {
    ws->currentStage = c;
    RunStage(*ws);
  }
};

inline bool AllZero(const int16_t* a, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != 0) return false;
  return true;
}

}  // namespace terra::test
