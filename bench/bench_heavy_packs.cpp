// Small packs that ask for a lot, answered by the command-line tool as a user would run it:
// 255 cubes of full 255 x 255 grids (mesh: gigabytes of OBJ, streamed), 254 slots at 2048 (stats
// and export, which need no pixel), 255 objects each controlling the next with 64 modifiers each
// (mesh). Each benchmark runs the real terramolder-cli and reports its peak memory (max_rss_mb).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/project_files.h"
#include "bench/bench_folder.h"
#include "platform/file_io.h"
#include "platform/ui.h"

namespace terra {
namespace {

std::string ToolFolder() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "./";
  self[n] = 0;
  return FolderOf(self);
}

// Writes a pack made by build() into the run's folder once and returns its path.
template <typename Build>
std::string MakePack(const std::string& name, Build build) {
  HeadlessUi ui;
  Application app;
  StartOptions o;
  o.programFolder = ToolFolder();
  o.withDevice = false;
  StartUp(app, ui, o);
  build(*app.project);
  const std::string path = bench::RunFolder() + name;
  const std::string error = SavePack(app, path);
  if (!error.empty()) std::abort();
  return path;
}

const std::string& FullGrids() {
  static const std::string path = MakePack("full-grids.tsc", [](Project& p) {
    p.objectCount[0] = kMaxObjects;
    for (int i = 0; i < kMaxObjects; ++i) {
      ObjectRecord& o = p.scenes.objects[0][i];
      o = CreationRecord(kTypeCube, 0);
      o.gridU = o.gridV = kMaxGrid;
      o.x = static_cast<int16_t>(i * 100);
    }
  });
  return path;
}

const std::string& LargeSlots() {
  static const std::string path = MakePack("large-slots.tsc", [](Project& p) {
    for (TextureSlot& s : p.slots) {
      s.size = 2048;
      s.commandEnd = 3;
      s.program[1].operation = kOpClouds;
      s.program[1].p[0] = 40;
      s.program[1].p[1] = 7;
      s.program[1].p[2] = 64;
      s.program[2].operation = kOpBlur;
      s.program[2].p[0] = 3;
    }
  });
  return path;
}

const std::string& ControlChain() {
  static const std::string path = MakePack("control-chain.tsc", [](Project& p) {
    p.objectCount[0] = kMaxObjects;
    for (int i = 0; i < kMaxObjects; ++i) {
      ObjectRecord& o = p.scenes.objects[0][i];
      o = CreationRecord(kTypeSphere, 0);
      o.controlObject = static_cast<uint8_t>((i + 1) % kMaxObjects);
      o.controlKind = 1;
      ModifierStack& st = p.scenes.stacks[0][i];
      st.count = kMaxModifiers;
      for (int k = 0; k < kMaxModifiers; ++k) st.modifiers[k] = ModifierRecord{0, 0, 0, 64, 8, kModTwistY};
    }
  });
  return path;
}

void RunTool(benchmark::State& state, const std::string& args) {
  const std::string command = ToolFolder() + "terramolder-cli " + args + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["max_rss_mb"] = usage.ru_maxrss / 1024.0;
}

void BM_MeshOfFullGrids(benchmark::State& state) { RunTool(state, "mesh " + FullGrids() + " -o /dev/null"); }
void BM_StatsOfLargeSlots(benchmark::State& state) { RunTool(state, "stats " + LargeSlots()); }
void BM_ExportOfLargeSlots(benchmark::State& state) {
  RunTool(state, "export " + LargeSlots() + " -o /dev/null");
}
void BM_MeshOfControlChain(benchmark::State& state) {
  RunTool(state, "mesh " + ControlChain() + " -o /dev/null");
}

BENCHMARK(BM_MeshOfFullGrids)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_StatsOfLargeSlots)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportOfLargeSlots)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeshOfControlChain)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
