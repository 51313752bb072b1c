// Whole DrawView frames at 1024 x 768: every scene of the demo pack (one view, with aids) and a
// heavy scene (64 spheres of 32 x 32 with modifiers, a sun and a lamp, fog, every fourth sphere
// blended). For each frame:
//   frame     DrawView on the software device (mesh building and device together)
//   device    the frame's recorded call stream replayed on a fresh software device
//   llvmpipe  the same stream replayed into llvmpipe (device/reference/)
// mesh = frame - device, an estimate only: the replay also writes the starting back buffer and the
// textures' pixels, and at one thread it ran slower than the live frame's device part, so the
// difference can come out below zero. Every timed run ends with the whole picture read back. Runs interleave
// (frame, device, llvmpipe, next scene, ...) and the table gives medians.
// Threads: TM_BENCH_THREADS (default: the process's budget) for the device's pool and llvmpipe's
// LP_NUM_THREADS; run once per thread count. TM_BENCH_RUNS sets the repetitions (default 15);
// TM_BENCH_PICTURE=path.png writes the heavy frame, to look at.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/project_files.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/image_file.h"
#include "platform/ui.h"
#include "platform/worker_pool.h"
#include "render/frame_renderer.h"
#include "device/reference/gl_reference.h"
#include "device/reference/replay.h"
#include "device/soft_device/call_log.h"

namespace terra {
namespace {

void AddModifier(ModifierStack& s, uint8_t kind, int16_t mx, int16_t my, int16_t mz, int16_t p2, int16_t p1) {
  s.modifiers[s.count++] = ModifierRecord{mx, my, mz, p2, p1, kind};
}

// The heavy scene as one more scene of the loaded pack, seen by the start camera (world y is depth).
int AddHeavyScene(Project& p) {
  const int scene = p.sceneCount++;
  int n = 0;
  auto add = [&](uint8_t type) -> ObjectRecord& {
    ObjectRecord& o = p.scenes.objects[scene][n++];
    o = CreationRecord(type, 0);
    return o;
  };
  ObjectRecord& sun = add(kTypeSun);
  sun.x = 300, sun.y = -200, sun.z = -400;
  ObjectRecord& lamp = add(kTypeLamp);
  lamp.y = 900, lamp.sizeX = 20000;
  ObjectRecord& fog = add(kTypeFog);
  fog.sizeX = 600, fog.sizeY = 3000;
  for (int i = 0; i < 64; ++i) {
    ObjectRecord& o = add(kTypeSphere);
    o.gridU = o.gridV = 32;
    o.x = static_cast<int16_t>((i % 8) * 150 - 525);
    o.z = static_cast<int16_t>((i / 8) * 110 - 385);
    o.y = 1500;
    o.blend = i % 4 == 3 ? 1 : 0;
    ModifierStack& s = p.scenes.stacks[scene][n - 1];
    AddModifier(s, kModTwistZ, 0, 0, 0, 200, 40);
    AddModifier(s, kModWaves1, 0, 0, 0, 64, 8);
    AddModifier(s, kModBreath, 0, 20, 0, 150, 10);
  }
  p.objectCount[scene] = static_cast<uint8_t>(n);
  return scene;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace
}  // namespace terra

int main() {
  using namespace terra;
  using Clock = std::chrono::steady_clock;
  if (const char* env = std::getenv("TM_BENCH_THREADS"))
    if (const int v = std::atoi(env); v > 0) SetThreadBudget(v);
  const int threads = ThreadBudget();
  int runs = 15;
  if (const char* env = std::getenv("TM_BENCH_RUNS")) runs = std::max(1, std::atoi(env));

  std::string error;
  auto gl = reference::GlReference::Create(kViewWidth, kViewHeight, threads, &error);
  if (!gl) std::fprintf(stderr, "llvmpipe unavailable: %s\n", error.c_str());

  HeadlessUi ui;
  ManualClock clock;
  Application app;
  StartOptions options;
  options.clock = &clock;
  options.deviceThreads = 0;
  StartUp(app, ui, options);
  if (LoadPack(app, std::string(TM_SOURCE_DIR) + "/examples/demo.tsc", ui)) {
    std::fprintf(stderr, "the demo pack did not load\n");
    return 1;
  }
  const int demoScenes = app.project->sceneCount;
  const int heavy = AddHeavyScene(*app.project);
  std::vector<double> saved(app.editor.camera, app.editor.camera + kCameraFields);

  struct Row {
    std::string name;
    std::vector<double> frame, device, llvmpipe;
    size_t draws = 0;
  };
  std::vector<Row> rows(heavy + 1);
  std::vector<uint32_t> picture;
  auto readBack = [&](Device& d) { scenes::SoftBackend(&d).ReadPixels(picture); };

  for (int run = 0; run < runs + 1; ++run) {  // the first run warms up and is not counted
    for (int scene = 0; scene <= heavy; ++scene) {
      Row& row = rows[scene];
      row.name = scene < demoScenes ? "demo " + std::to_string(scene) : "heavy";
      app.editor.currentScene = static_cast<uint8_t>(scene);
      if (scene == heavy) std::copy(kStartCamera, kStartCamera + kCameraFields, app.editor.camera);
      else std::copy(saved.begin(), saved.end(), app.editor.camera);

      auto t0 = Clock::now();
      DrawView(*app.renderer);
      readBack(*app.device);
      const double frameMs = Ms(Clock::now() - t0);

      CallLog log;
      app.device->SetCallLog(&log);
      DrawView(*app.renderer);
      app.device->SetCallLog(nullptr);
      row.draws = log.Draws();

      DevicePtr fresh(CreateDevice({kViewWidth, kViewHeight, 0}));
      double deviceMs = 0;
      {
        scenes::SoftBackend b(fresh.get());
        reference::ReplayTextures t;
        reference::Replay(log, b, t);  // makes the textures; the timed replay reuses them
        t0 = Clock::now();
        reference::Replay(log, b, t);
        b.ReadPixels(picture);
        deviceMs = Ms(Clock::now() - t0);
      }
      double glMs = 0;
      if (gl) {
        reference::ReplayTextures t;
        gl->ResetState();
        reference::Replay(log, *gl, t);
        gl->ReadPixels(picture);
        t0 = Clock::now();
        gl->ResetState();
        reference::Replay(log, *gl, t);
        gl->ReadPixels(picture);
        glMs = Ms(Clock::now() - t0);
      }
      if (run == 0 && scene == heavy && std::getenv("TM_BENCH_PICTURE")) {
        readBack(*app.device);
        std::vector<uint8_t> rgb(picture.size() * 4);
        for (size_t i = 0; i < picture.size(); ++i) {
          rgb[4 * i] = static_cast<uint8_t>(picture[i] >> 16);
          rgb[4 * i + 1] = static_cast<uint8_t>(picture[i] >> 8);
          rgb[4 * i + 2] = static_cast<uint8_t>(picture[i]);
          rgb[4 * i + 3] = 255;
        }
        WritePng(std::getenv("TM_BENCH_PICTURE"), kViewWidth, kViewHeight, rgb.data(), 3);
      }
      if (run > 0) {
        row.frame.push_back(frameMs);
        row.device.push_back(deviceMs);
        row.llvmpipe.push_back(glMs);
      }
    }
  }
  std::printf("threads %d, %d runs, medians in ms (mesh = frame - device)\n", threads, runs);
  std::printf("%-8s %6s %9s %9s %9s %10s %7s\n", "scene", "draws", "frame", "mesh", "device", "llvmpipe", "dev/gl");
  for (const Row& r : rows) {
    const double f = Median(r.frame), d = Median(r.device), g = Median(r.llvmpipe);
    std::printf("%-8s %6zu %9.2f %9.2f %9.2f %10.2f %7.2f\n", r.name.c_str(), r.draws, f, f - d, d, g,
                g > 0 ? d / g : 0.0);
  }
  return 0;
}
