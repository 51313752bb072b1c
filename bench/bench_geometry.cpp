// Mesh building per frame: every object of a scene rebuilt from its record and stacks, as the
// renderer does on every frame. Counters: grid points and modifier steps per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "geometry/clones.h"
#include "geometry/mesh_builder.h"
#include "geometry/modifiers.h"

namespace terra {
namespace {

// Three benchmarks each fill scene 0 of a heap-held table set and pass it to one shared timed
// routine, which expands the clones and then builds the objects one after another with a single
// builder. The benchmark argument sets that builder's thread count. The object count bounds both
// the timed loop and the later tally, so it has to match the number of records filled in. Points
// and modifier steps are tallied for one frame and turned into rates by the benchmark library.
struct Scene {
  std::unique_ptr<SceneTables> tables = std::make_unique<SceneTables>();
  int objectCount = 0;
};

// Appends at s.count without a bounds check, so the caller must leave room in the stack. Note that
// p2 comes before p1, in the record's own order: 200, 40 means p2 = 200 and p1 = 40.
void AddModifier(ModifierStack& s, uint8_t kind, int16_t mx, int16_t my, int16_t mz, int16_t p2,
                 int16_t p1) {
  s.modifiers[s.count++] = ModifierRecord{mx, my, mz, p2, p1, kind};
}

// Ten deforming and texture modifiers that touch every point.
void TenModifiers(ModifierStack& s) {
  AddModifier(s, kModTwistZ, 0, 0, 0, 200, 40);
  AddModifier(s, kModBendX, 10, 0, 0, 180, 20);
  AddModifier(s, kModRotateY, 0, 0, 0, 300, 16);
  AddModifier(s, kModGlobalRotateZ, 0, 0, 0, 0, 24);
  AddModifier(s, kModWaves1, 0, 0, 0, 64, 8);
  AddModifier(s, kModBreath, 0, 20, 0, 150, 10);
  AddModifier(s, kModZoom, 0, 0, 0, 400, 15000);
  AddModifier(s, kModSkewX, 0, 0, 0, 0, 12);
  AddModifier(s, kModWavesUV, 0, 0, 0, 64, 32);
  AddModifier(s, kModMove, 5, 6, 7, 0, 0);
}

Scene SpheresScene() {
  Scene sc;
  sc.objectCount = 64;
  for (int i = 0; i < 64; ++i) {
    ObjectRecord& o = sc.tables->objects[0][i];
    o = CreationRecord(kTypeSphere, 0);
    // An 8 by 8 grid centred on the origin, from -700 to 700 on both axes; i = 10 lands at x =
    // -300, y = -500.
    o.x = static_cast<int16_t>((i % 8) * 200 - 700);
    o.y = static_cast<int16_t>((i / 8) * 200 - 700);
    o.z = 2000;
    TenModifiers(sc.tables->stacks[0][i]);
  }
  return sc;
}

Scene MixedScene() {
  static const uint8_t kTypes[] = {
      kTypeSphere, kTypeTube,   kTypeCylinder, kTypeTank,   kTypeFlat,      kTypeLandscape,
      kTypeCube,   kTypeTorus,  kTypeSun,      kTypeSprite, kTypeHemisphere, kTypeTubeWithLoft,
      kTypeTubeWithLoft2, kTypeLandscapeOnSphere, kTypeProstprocessor, kTypeMarker};
  Scene sc;
  sc.objectCount = 255;
  for (int i = 0; i < 255; ++i) {
    ObjectRecord& o = sc.tables->objects[0][i];
    o = CreationRecord(kTypes[i % (sizeof kTypes)], 0);
    // 7 and 11 share no factor with 40, so any 40 consecutive objects take every size from 8 to 47
    // on each axis; i = 3 gives 29 by 41.
    o.gridU = static_cast<uint8_t>(8 + (i * 7) % 40);
    o.gridV = static_cast<uint8_t>(8 + (i * 11) % 40);
    o.x = static_cast<int16_t>((i % 16) * 100 - 800);
    o.z = static_cast<int16_t>(1000 + (i / 16) * 100);
    ModifierStack& s = sc.tables->stacks[0][i];
    // Loft types get six extra entries ahead of the four common ones, the last (k = 5) holding
    // 100, 150 and 156.
    if (o.type == kTypeTubeWithLoft || o.type == kTypeTubeWithLoft2)
      for (int k = 0; k < 6; ++k) AddModifier(s, kModEmpty, 0, k * 20, k * 30, 256 - k * 20, 0);
    AddModifier(s, kModAnimaSpeed, 64, 0, 0, 32, 0);
    AddModifier(s, kModAnimaSin, 32, 0, 0, 16, 0);
    AddModifier(s, kModTwistY, 0, 0, 0, 200, 30);
    AddModifier(s, kModGlobalWaves, 2, 0, 3, 20, 10);
    // Kind 1 goes to even i and kind 2 to odd i. The target i + 1 is never a multiple of 5, so the
    // links set here do not chain.
    if (i % 5 == 0) {
      o.controlKind = static_cast<uint8_t>(1 + i % 2);
      o.controlObject = static_cast<uint8_t>((i + 1) % 255);
    }
    if (i % 17 == 0) sc.tables->clones[0][i] = CloneRecord{3, 2, 64, 0};
  }
  return sc;
}

// One frame's builds of the whole scene: clone expansion, then every object's mesh.
void BuildScene(benchmark::State& state, Scene& sc) {
  MeshBuilder builder;
  // The loop below builds objects in sequence, so more threads can only help inside a single
  // build.
  builder.SetThreads(static_cast<int>(state.range(0)));
  MeshEnvironment env;
  env.camera[kCamEyeY] = -500;
  env.camera[kCamAimZ] = 1000;
  // The rotation is computed from the camera, so the fields above must be set first.
  env.rotation = SetupCamera(env.camera);
  int64_t points = 0, steps = 0;
  for (auto _ : state) {
    ExpandClonesIn(*sc.tables, 0, sc.objectCount);
    for (int i = 0; i < sc.objectCount; ++i) {
      // The time is the same in every iteration, so animating modifiers see identical input each
      // frame.
      env.animTime = 1.5;
      BuildObjectMeshAt(builder, *sc.tables, 0, i, env);
      benchmark::DoNotOptimize(builder.vertices[0]);
    }
  }
  // Points and steps of one frame, counted after the loop (clones settle on the first frame).
  for (int i = 0; i < sc.objectCount; ++i) {
    const ObjectRecord& o = sc.tables->objects[0][i];
    const int64_t faces = TypeIsSixFace(o.type) ? 6 : 1;
    // A grid of n cells has n + 1 points per side, and a zero grid counts as none. Six faces at
    // 255 by 255 give 6 * 256 * 256 = 393216 points.
    const int64_t p = (o.gridU > 0 && o.gridV > 0) ? faces * (o.gridU + 1) * (o.gridV + 1) : 0;
    points += p;
    steps += p * (o.type == kTypeProstprocessor ? sc.tables->stacks[0][i].count
                                                : ControlChainSteps(*sc.tables, 0, i));
  }
  // This flag multiplies the one-frame value by the iteration count before dividing by time: 1000
  // points over 50 iterations in 2 s reports 25000 per second.
  state.counters["grid_points_per_s"] =
      benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["modifier_steps_per_s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["points_per_frame"] = static_cast<double>(points);
}

void BM_Spheres64With10Modifiers(benchmark::State& state) {
  Scene sc = SpheresScene();
  BuildScene(state, sc);
}
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_Spheres64With10Modifiers)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Mixed255Objects(benchmark::State& state) {
  Scene sc = MixedScene();
  BuildScene(state, sc);
}
BENCHMARK(BM_Mixed255Objects)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LargestCube(benchmark::State& state) {
  Scene sc;
  sc.objectCount = 1;
  ObjectRecord& o = sc.tables->objects[0][0];
  o = CreationRecord(kTypeCube, 0);
  o.gridU = o.gridV = 255;
  o.z = 1000;
  BuildScene(state, sc);
}
BENCHMARK(BM_LargestCube)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
