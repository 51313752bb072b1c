// Loading the demo pack (parse, then generate and upload every texture) and saving it; parsing
// the pack text of a full project (64 scenes of 255 objects, 8 modifiers each), from memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/project_files.h"
#include "bench/bench_folder.h"
#include "bench/full_project.h"
#include "app/startup.h"
#include "persist/pack.h"
#include "platform/file_io.h"
#include "platform/ui.h"

namespace terra {
namespace {

// Members are destroyed in reverse order, so `app` goes before the `ui` it was started with; keep
// `ui` declared first.
struct Loaded {
  HeadlessUi ui;
  Application app;
  Loaded() {
    StartOptions o;
    o.deviceWidth = o.deviceHeight = 64;
    o.deviceThreads = 1;
    StartUp(app, ui, o);
  }
};

const std::string kDemo = std::string(TM_SOURCE_DIR) + "/examples/demo.tsc";

// Argument 1 loads with textures and 0 without, so the gap between the two rows is the cost of the
// textures. All iterations load into the same application, so set-up stays outside the timing.
void BM_LoadDemoPack(benchmark::State& state) {
  Loaded l;
  const bool withTextures = state.range(0) != 0;
  for (auto _ : state) {
    auto refused = LoadPack(l.app, kDemo, l.ui, withTextures);
    if (refused) state.SkipWithError(refused->message.c_str());
  }
}
BENCHMARK(BM_LoadDemoPack)->Arg(1)->Arg(0)->ArgName("textures")->Unit(benchmark::kMillisecond);

void BM_SaveDemoPack(benchmark::State& state) {
  Loaded l;
  // A refusal here marks the state as skipped before the loop starts, so the range-for makes no
  // passes and nothing is saved.
  if (auto refused = LoadPack(l.app, kDemo, l.ui, false)) state.SkipWithError(refused->message.c_str());
  const std::string out = bench::RunFolder() + "demo.tsc";
  for (auto _ : state) {
    const std::string error = SavePack(l.app, out);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  // Each iteration saves to the same path, so one removal after the loop is enough.
  std::remove(out.c_str());
}
BENCHMARK(BM_SaveDemoPack)->Unit(benchmark::kMillisecond);

void BM_ReadFullPackText(benchmark::State& state) {
  auto p = NewProject();
  Diagnostics warnings;
  if (auto refused = ReadPackFile(kDemo, true, *p, warnings)) {
    state.SkipWithError(refused->message.c_str());
    return;
  }
  bench::FillToTheLimits(*p);
  // The text is built once, before timing starts, so the loop measures neither disk reads nor the
  // writing of the text.
  const std::string text = PackText(*p, -1);
  auto into = NewProject();
  for (auto _ : state) {
    // A fresh list each pass keeps warnings from piling up across iterations, while `into` is
    // reused so that creating a project is not timed.
    Diagnostics w;
    auto refused = ReadPackText(text, "full.tsc", false, *into, w);
    if (refused) state.SkipWithError(refused->message.c_str());
  }
}
BENCHMARK(BM_ReadFullPackText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
