// What an edit costs the window for its undo snapshot, and what the recovery pack costs:
//   store      StoreSnapshot after an edit (the geometry block of all scenes, written plainly)
//   undo/redo  one step back and one forward (each reads and parses a snapshot)
//   recovery   the copy of the project the UI thread takes every minute of unsaved work
// over the demo pack and over a full project (64 scenes of 255 objects, 8 modifiers each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/project_files.h"
#include "app/startup.h"
#include "app/undo.h"
#include "bench/bench_folder.h"
#include "bench/full_project.h"
#include "platform/ui.h"

namespace terra {
namespace {

struct Started {
  HeadlessUi ui;
  Application app;
  explicit Started(bool full) {
    ::setenv("TERRAMOLDER_STATE_DIR", bench::RunFolder().c_str(), 1);
    StartOptions o;
    o.withDevice = false;
    StartUp(app, ui, o);
    if (!full) {
      if (auto refused = LoadPack(app, std::string(TM_SOURCE_DIR) + "/examples/demo.tsc", ui, false))
        std::abort();
      return;
    }
    Project& p = *app.project;
    bench::FillToTheLimits(p);
  }
};

void BM_StoreSnapshot(benchmark::State& state) {
  Started s(state.range(0) != 0);
  for (auto _ : state) {
    s.app.editor.undoCounter = 0;  // the same file each time
    StoreSnapshot(s.app);
  }
}
BENCHMARK(BM_StoreSnapshot)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State& state) {
  Started s(state.range(0) != 0);
  RestartHistory(s.app);
  s.app.project->scenes.objects[0][0].x += 1;
  StoreSnapshot(s.app);
  for (auto _ : state) {
    if (!RestoreSnapshot(s.app) || !RedoSnapshot(s.app)) state.SkipWithError("no step");
  }
}
BENCHMARK(BM_UndoRedo)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond);

void BM_RecoveryCopy(benchmark::State& state) {
  Started s(state.range(0) != 0);
  auto copy = NewProject();
  for (auto _ : state) {
    *copy = *s.app.project;
    benchmark::DoNotOptimize(copy->sceneCount);
  }
}
BENCHMARK(BM_RecoveryCopy)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
