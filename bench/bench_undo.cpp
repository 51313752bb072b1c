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
    p.sceneCount = kMaxScenes;
    for (int s = 0; s < kMaxScenes; ++s) {
      p.objectCount[s] = kMaxObjects;
      for (int o = 0; o < kMaxObjects; ++o) {
        p.scenes.objects[s][o] = CreationRecord(uint8_t(o % 19), 0);
        p.scenes.objects[s][o].x = int16_t(o * 37 - 4000);
        ModifierStack& st = p.scenes.stacks[s][o];
        st.count = 8;
        for (int k = 0; k < 8; ++k) st.modifiers[k] = {int16_t(k), int16_t(-k), 5, 300, int16_t(o), uint8_t(k)};
      }
    }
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
