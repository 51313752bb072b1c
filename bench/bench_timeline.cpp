// The timeline player and play:
//   BM_TimelineStep     one step while 255 objects of 64 modifiers each and all 256 materials
//                       slide at once (single thread: the step runs on the drawing thread)
//   BM_PlayFrames       the demo track frame after frame at 30 fps as play draws it: the step,
//                       the frame on the software device and the read-back (frames/s)
//   BM_FramePng         one busy 1024 x 768 picture to PNG at libpng's default level and at the
//                       fast one play uses (single thread)
//   BM_PlayCommand      terramolder-cli play of the demo track, 6 s at 30 fps, PNG frames into a
//                       folder: drawing, writing on the writer threads, start-up (frames/s)
// Threads: the process's budget (TERRAMOLDER_THREADS, or taskset); BM_PlayCommand passes it on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/project_files.h"
#include "app/startup.h"
#include "bench_folder.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/image_file.h"
#include "platform/ui.h"
#include "platform/worker_pool.h"
#include "render/timeline.h"
#include "texgen/layer_stack.h"
#include "texgen/texture_program.h"

extern char** environ;

namespace terra {
namespace {

const std::string kDemo = std::string(TM_SOURCE_DIR) + "/examples/demo.tsc";

struct Session {
  HeadlessUi ui;
  ManualClock clock;
  Application app;
  explicit Session(bool device) {
    StartOptions o;
    o.clock = &clock;
    o.withDevice = device;
    o.deviceThreads = 0;
    StartUp(app, ui, o);
  }
};

void BM_TimelineStep(benchmark::State& state) {
  Session s(false);
  Project& p = *s.app.project;
  p.sceneCount = 2;
  for (int scene = 0; scene < 2; ++scene) {
    p.objectCount[scene] = kMaxObjects;
    for (int o = 0; o < kMaxObjects; ++o) {
      ObjectRecord& r = p.scenes.objects[scene][o];
      r.x = static_cast<int16_t>(o * 7 + scene * 300);
      ModifierStack& st = p.scenes.stacks[scene][o];
      st.count = kMaxModifiers;
      for (int m = 0; m < kMaxModifiers; ++m)
        st.modifiers[m] = {int16_t(m), int16_t(o), int16_t(-m), int16_t(64 + scene), int16_t(m * scene), kModEmpty};
    }
  }
  for (int m = 0; m < kMaterialCount; ++m) p.materials.materials[m].material.power = static_cast<float>(m);
  // Row 0 shortens the rows; then one SldObj row per object and one SldMat row per material,
  // none of them stopped before the end of the search.
  TrackRow* rows = p.track.tracks[0];
  rows[0] = {kTrackSetSpd, 1};
  int n = 1;
  for (int o = 0; o < kMaxObjects; ++o) rows[n++] = {kTrackSldObj, uint8_t(o), uint8_t(o), 1};
  for (int m = 0; m < kMaterialCount; ++m) rows[n++] = {kTrackSldMat, uint8_t(m), uint8_t(255 - m)};
  rows[n] = {kTrackSldCam, 1};
  rows[n + 10] = {kTrackSldCam, 2};

  TimelinePlayer& t = *s.app.timeline;
  FrameRenderer& r = *s.app.renderer;
  StartPlayback(t);
  uint32_t tick = 0;
  for (; t.row <= n + 1; tick += 64) {
    r.settings.frameTick = tick;
    TimelineStep(t);
  }
  // Within one row from here: every step slides everything and advances nothing.
  const double base = tick - 64;
  int k = 0;
  for (auto _ : state) {
    r.settings.frameTick = base + (k++ & 31);
    TimelineStep(t);
    benchmark::DoNotOptimize(p.scenes.objects[0][kMaxObjects - 1].x);
  }
  state.counters["slides"] = kMaxObjects + kMaterialCount;
}
BENCHMARK(BM_TimelineStep)->Unit(benchmark::kMicrosecond);

void ReadBack(Device& d, std::vector<uint8_t>& rgba) {
  DeviceSurface* surface = nullptr;
  if (!d.GetRenderTarget(0, &surface)) return;
  LockedRect l;
  rgba.resize(size_t{kViewWidth} * kViewHeight * 4);
  if (surface->LockRect(&l, nullptr, kLockDiscard)) {
    for (int y = 0; y < kViewHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(l.bits) + size_t(y) * l.pitch);
      for (int x = 0; x < kViewWidth; ++x) {
        uint8_t* px = &rgba[(size_t(y) * kViewWidth + x) * 4];
        px[0] = uint8_t(row[x] >> 16), px[1] = uint8_t(row[x] >> 8), px[2] = uint8_t(row[x]), px[3] = 255;
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
}

void BM_PlayFrames(benchmark::State& state) {
  Session s(true);
  if (LoadPack(s.app, kDemo, s.ui)) {
    state.SkipWithError("the demo pack did not load");
    return;
  }
  s.app.editor.view.hideLights = 1;
  s.app.textures->animationOff = 0;
  StartPlayback(*s.app.timeline);
  std::vector<uint8_t> rgba;
  uint64_t frame = 0;
  for (auto _ : state) {
    // Round the demo's first 12 seconds again and again.
    const uint64_t i = frame++ % 360;
    if (i == 0) {
      s.clock.now = 0;
      StartPlayback(*s.app.timeline);
    }
    s.clock.now = static_cast<uint32_t>(i * 1000 / 30);
    DrawView(*s.app.renderer);
    ReadBack(*s.app.device, rgba);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["threads"] = ThreadBudget();
}
BENCHMARK(BM_PlayFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// A picture as busy as a textured frame: the demo's stone texture (256 x 256 clouds, embossed)
// tiled over the view.
void BM_FramePng(benchmark::State& state) {
  Session s(false);
  if (LoadPack(s.app, kDemo, s.ui)) {
    state.SkipWithError("the demo pack did not load");
    return;
  }
  TextureWorkspace& ws = *s.app.textures;
  MakeSlotCurrent(ws, 0);
  RunProgram(ws, false);
  const int size = ws.currentSize;
  const uint32_t* texture = LayerPixels(ws.stack, size, ws.slots[0].commandEnd - 1);
  std::vector<uint8_t> rgba(size_t{kViewWidth} * kViewHeight * 4);
  for (int y = 0; y < kViewHeight; ++y)
    for (int x = 0; x < kViewWidth; ++x) {
      const uint32_t v = texture[(y % size) * size + x % size];
      uint8_t* px = &rgba[(size_t(y) * kViewWidth + x) * 4];
      px[0] = uint8_t(v >> 16), px[1] = uint8_t(v >> 8), px[2] = uint8_t(v), px[3] = 255;
    }
  const std::string path = bench::RunFolder() + "frame.png";
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) WritePng(path, kViewWidth, kViewHeight, rgba.data(), 3, level);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  long bytes = 0;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  state.counters["KiB"] = bytes / 1024.0;
}
BENCHMARK(BM_FramePng)->Arg(-1)->Arg(kFastPng)->ArgName("level")->Unit(benchmark::kMillisecond);

void BM_PlayCommand(benchmark::State& state) {
  const std::string cli = ProgramFolder() + "terramolder-cli";
  const std::string out = bench::RunFolder() + "play/";
  const std::string threads = std::to_string(ThreadBudget());
  std::vector<std::string> args = {cli, "play", kDemo, "--to", "6000", "--fps", "30", "-o", out, "--threads", threads};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, cli.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("terramolder-cli did not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("play failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.counters["frames/s"] = benchmark::Counter(180.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["threads"] = ThreadBudget();
}
BENCHMARK(BM_PlayCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
