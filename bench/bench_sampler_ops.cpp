// Every sample operation with codes 0..27 over one second of sound (44100 samples), run as a
// stage through RunStage with the operation table's default parameters, after a stage that holds
// a busy second of sound. The counter x_realtime is seconds of sound made per second of work,
// single thread. SetSize (28) writes nothing and is not measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace {

using namespace terra;

SampleWorkspace& Workspace() {
  static const std::unique_ptr<SampleWorkspace> ws = [] {
    auto w = CreateSampleWorkspace();
    SampleStage st;
    ParseStageCall("SinPack()", st);  // a chord with a slow bass: every operation has work
    w->programs[0].stage[0] = st;
    w->stageCount[0] = 2;
    w->currentStage = 0;
    RunStage(*w);
    return w;
  }();
  return *ws;
}

void BM_Operation(benchmark::State& state, int code) {
  SampleWorkspace& ws = Workspace();
  const SampleOperation& op = SampleOperations()[code];
  SampleStage& stage = ws.programs[0].stage[1];
  stage = SampleStage{};
  stage.operation = code;
  for (int k = 0; k < op.parameterCount; ++k) stage.p[k] = op.defaults[k];
  ws.currentStage = 1;
  for (auto _ : state) {
    RunStage(ws);
    benchmark::DoNotOptimize(StageArea(ws, 1, 44100)[22050]);
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const int kRegistered = [] {
  for (int code = 0; code < sample_op::SetSize; ++code) {
    const std::string name = std::to_string(code) + "_" + SampleOperations()[code].name;
    benchmark::RegisterBenchmark(name.c_str(), BM_Operation, code)->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
