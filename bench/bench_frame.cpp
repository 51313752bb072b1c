// Whole DrawView frames at 1024 x 768: every scene of the demo pack (one view, with aids), a heavy
// scene (64 spheres of 32 x 32 with modifiers, a sun and a lamp, fog, every fourth sphere blended)
// and a still scene of 255 mixed objects (grids 8..47, modifier stacks with animating ones, control
// links, clones; the clock stands still). For each frame:
//   frame     DrawView on the software device, the meshes kept from the last frame (nothing moved)
//   changed   the same after one object moved (its mesh, and those it controls, built again)
//   cold      the same with no mesh kept: every object built (side by side on the threads)
//   mesh      DrawView on a device that draws nothing, with no mesh kept: mesh building and the
//             renderer's own work, without the device's
//   device    the frame's recorded call stream replayed on a fresh software device
//   llvmpipe  the same stream replayed into llvmpipe (device/reference/)
// Every timed run on a drawing device ends with the whole picture read back. Runs interleave
// (each kind, then the next scene, ...) and the table gives medians.
// Threads: TM_BENCH_THREADS (default: the process's budget) for the renderer's and the device's
// pool and llvmpipe's LP_NUM_THREADS; run once per thread count. TM_BENCH_RUNS sets the
// repetitions (default 15); TM_BENCH_PICTURE=folder writes each scene's frame there, to look at;
// TM_BENCH_SCENES=0,5 times only those rows (numbered from 0 as the table lists them).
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

// The heavy scene as one more scene of the loaded pack, 23 units ahead of the start camera.
int AddHeavyScene(Project& p) {
  const int scene = p.sceneCount++;
  int n = 0;
  auto add = [&](uint8_t type) -> ObjectRecord& {
    ObjectRecord& o = p.scenes.objects[scene][n++];
    o = CreationRecord(type, 0);
    return o;
  };
  ObjectRecord& sun = add(kTypeSun);
  sun.x = 300, sun.y = 400, sun.z = -200;
  ObjectRecord& lamp = add(kTypeLamp);
  lamp.z = 900, lamp.sizeX = 20000;
  ObjectRecord& fog = add(kTypeFog);
  fog.sizeX = 600, fog.sizeY = 3000;
  for (int i = 0; i < 64; ++i) {
    ObjectRecord& o = add(kTypeSphere);
    o.gridU = o.gridV = 32;
    o.x = static_cast<int16_t>((i % 8) * 150 - 525);
    o.y = static_cast<int16_t>((i / 8) * 110 - 385);
    o.z = 1500;
    o.blend = i % 4 == 3 ? 1 : 0;
    ModifierStack& s = p.scenes.stacks[scene][n - 1];
    AddModifier(s, kModTwistZ, 0, 0, 0, 200, 40);
    AddModifier(s, kModWaves1, 0, 0, 0, 64, 8);
    AddModifier(s, kModBreath, 0, 20, 0, 150, 10);
  }
  p.objectCount[scene] = static_cast<uint8_t>(n);
  return scene;
}

// The 255 mixed objects of bench_geometry (types and grids 8..47 of every kind, stacks with
// animating modifiers, control links, clones) on a field ahead of the camera; the clock stands
// still, so nothing moves.
int AddStillScene(Project& p) {
  static const uint8_t kTypes[] = {
      kTypeSphere, kTypeTube,   kTypeCylinder, kTypeTank,   kTypeFlat,      kTypeLandscape,
      kTypeCube,   kTypeTorus,  kTypeSun,      kTypeSprite, kTypeHemisphere, kTypeTubeWithLoft,
      kTypeTubeWithLoft2, kTypeLandscapeOnSphere, kTypeProstprocessor, kTypeMarker};
  const int scene = p.sceneCount++;
  for (int i = 0; i < 255; ++i) {
    ObjectRecord& o = p.scenes.objects[scene][i];
    o = CreationRecord(kTypes[i % (sizeof kTypes)], 0);
    o.gridU = static_cast<uint8_t>(8 + (i * 7) % 40);
    o.gridV = static_cast<uint8_t>(8 + (i * 11) % 40);
    o.x = static_cast<int16_t>((i % 16) * 100 - 800);
    o.z = static_cast<int16_t>(1000 + (i / 16) * 100);
    ModifierStack& s = p.scenes.stacks[scene][i];
    s = ModifierStack{};
    if (o.type == kTypeTubeWithLoft || o.type == kTypeTubeWithLoft2)
      for (int k = 0; k < 6; ++k)
        AddModifier(s, kModEmpty, 0, static_cast<int16_t>(k * 20), static_cast<int16_t>(k * 30),
                    static_cast<int16_t>(256 - k * 20), 0);
    AddModifier(s, kModAnimaSpeed, 64, 0, 0, 32, 0);
    AddModifier(s, kModAnimaSin, 32, 0, 0, 16, 0);
    AddModifier(s, kModTwistY, 0, 0, 0, 200, 30);
    AddModifier(s, kModGlobalWaves, 2, 0, 3, 20, 10);
    if (i % 5 == 0) {
      o.controlKind = static_cast<uint8_t>(1 + i % 2);
      o.controlObject = static_cast<uint8_t>((i + 1) % 255);
    }
    p.scenes.clones[scene][i] = i % 17 == 0 ? CloneRecord{3, 2, 64, 0} : CloneRecord{};
  }
  p.objectCount[scene] = 255;
  return scene;
}

// bench_geometry's camera: below the field, looking along it.
constexpr double kStillCamera[kCameraFields] = {0, -500, 0, 0, 0, 1000, 0, 1};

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
  const char* pictures = std::getenv("TM_BENCH_PICTURE");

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
  const int still = AddStillScene(*app.project);
  std::vector<double> saved(app.editor.camera, app.editor.camera + kCameraFields);
  FrameRenderer& r = *app.renderer;
  Device* drawing = app.device.get();
  DeviceOptions nothingOptions{kViewWidth, kViewHeight, 0};
  nothingOptions.drawNothing = true;
  DevicePtr nothing(CreateDevice(nothingOptions));

  struct Row {
    std::string name;
    std::vector<double> frame, changed, cold, mesh, device, llvmpipe;
    size_t draws = 0;
    int built = 0, rebuilt = 0;
  };
  std::vector<Row> rows(still + 1);
  std::vector<uint32_t> picture;
  auto readBack = [&](Device& d) { scenes::SoftBackend(&d).ReadPixels(picture); };
  auto timed = [&](auto&& f) {
    const auto t0 = Clock::now();
    f();
    return Ms(Clock::now() - t0);
  };

  std::vector<bool> timedRow(rows.size(), true);
  if (const char* env = std::getenv("TM_BENCH_SCENES")) {
    timedRow.assign(rows.size(), false);
    for (const char* c = env; *c;) {
      char* end = nullptr;
      const long n = std::strtol(c, &end, 10);
      if (end == c) break;
      if (n >= 0 && n < static_cast<long>(rows.size())) timedRow[static_cast<size_t>(n)] = true;
      c = *end == ',' ? end + 1 : end;
    }
  }

  for (int run = 0; run < runs + 1; ++run) {  // the first run warms up and is not counted
    for (int scene = 0; scene <= still; ++scene) {
      if (!timedRow[static_cast<size_t>(scene)]) continue;
      Row& row = rows[scene];
      row.name = scene < demoScenes ? "demo " + std::to_string(scene) : scene == heavy ? "heavy" : "still 255";
      app.editor.currentScene = static_cast<uint8_t>(scene);
      if (scene == heavy) std::copy(kStartCamera, kStartCamera + kCameraFields, app.editor.camera);
      else if (scene == still) std::copy(kStillCamera, kStillCamera + kCameraFields, app.editor.camera);
      else std::copy(saved.begin(), saved.end(), app.editor.camera);

      // The object that moves for "changed": a sphere of the heavy scene, one the still scene's
      // links do not lead to, and in the demo the first object.
      ObjectRecord& moving = app.project->scenes.objects[scene][scene == heavy ? 10 : scene == still ? 3 : 0];

      DrawView(r);  // whatever the last scene left, this one's meshes are kept now
      const double frameMs = timed([&] {
        DrawView(r);
        readBack(*drawing);
      });
      moving.x = static_cast<int16_t>(moving.x ^ 1);
      r.meshes.built = 0;
      const double changedMs = timed([&] {
        DrawView(r);
        readBack(*drawing);
      });
      row.rebuilt = r.meshes.built;
      ClearMeshes(r.meshes);
      r.meshes.built = 0;
      const double coldMs = timed([&] {
        DrawView(r);
        readBack(*drawing);
      });
      row.built = r.meshes.built;
      if (run == 0 && pictures) {
        readBack(*drawing);
        std::vector<uint8_t> rgba(picture.size() * 4, 255);
        for (size_t i = 0; i < picture.size(); ++i) {
          rgba[4 * i] = static_cast<uint8_t>(picture[i] >> 16);
          rgba[4 * i + 1] = static_cast<uint8_t>(picture[i] >> 8);
          rgba[4 * i + 2] = static_cast<uint8_t>(picture[i]);
        }
        std::string name = row.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        WritePng(std::string(pictures) + "/" + name + ".png", kViewWidth, kViewHeight, rgba.data(), 3);
      }

      r.device = nothing.get();
      ClearMeshes(r.meshes);
      const double meshMs = timed([&] { DrawView(r); });
      r.device = drawing;

      CallLog log;
      drawing->SetCallLog(&log);
      DrawView(r);
      drawing->SetCallLog(nullptr);
      row.draws = log.Draws();

      DevicePtr fresh(CreateDevice({kViewWidth, kViewHeight, 0}));
      double deviceMs = 0;
      {
        scenes::SoftBackend b(fresh.get());
        reference::ReplayTextures t;
        // The first replay makes the textures; the timed one reuses them. A log holds no present,
        // so each replay ends with the read-back, which waits for every queued primitive: without
        // it the timed replay would also draw what the one before left queued.
        reference::Replay(log, b, t);
        b.ReadPixels(picture);
        deviceMs = timed([&] {
          reference::Replay(log, b, t);
          b.ReadPixels(picture);
        });
      }
      double glMs = 0;
      if (gl) {
        reference::ReplayTextures t;
        gl->ResetState();
        reference::Replay(log, *gl, t);
        gl->ReadPixels(picture);
        glMs = timed([&] {
          gl->ResetState();
          reference::Replay(log, *gl, t);
          gl->ReadPixels(picture);
        });
      }
      if (run > 0) {
        row.frame.push_back(frameMs);
        row.changed.push_back(changedMs);
        row.cold.push_back(coldMs);
        row.mesh.push_back(meshMs);
        row.device.push_back(deviceMs);
        row.llvmpipe.push_back(glMs);
      }
    }
  }
  std::printf("threads %d, %d runs, medians in ms\n", threads, runs);
  std::printf("%-10s %6s %8s %8s %8s %8s %8s %9s %7s %7s\n", "scene", "draws", "frame", "changed",
              "cold", "mesh", "device", "llvmpipe", "dev/gl", "rebuilt");
  for (const Row& row : rows) {
    if (row.frame.empty()) continue;
    const double d = Median(row.device), g = Median(row.llvmpipe);
    std::printf("%-10s %6zu %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %7.2f %3d/%-3d\n", row.name.c_str(),
                row.draws, Median(row.frame), Median(row.changed), Median(row.cold), Median(row.mesh), d, g,
                g > 0 ? d / g : 0.0, row.rebuilt, row.built);
  }
  return 0;
}
