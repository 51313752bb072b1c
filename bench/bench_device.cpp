// Frames at 1024 x 768 through the software device and through llvmpipe, side by side:
//   spheres    256 lit, textured spheres of 32 x 32 cells (about half a million triangles)
//   fill       20 blended, textured full-screen quads
//   wireframe  the spheres in wireframe
// Every timed frame ends with a read-back of the whole picture on both sides. The thread budget
// is TM_BENCH_THREADS (default: the process's, see platform/worker_pool.h), given to the device and to
// llvmpipe as LP_NUM_THREADS; pin the process with taskset to compare at 1, 2 and all cores.
// After the runs a table gives each scene's median frame times and the ratio ours / llvmpipe.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/worker_pool.h"
#include "device/device_ops.h"
#include "device/reference/gl_reference.h"
#include "device/reference/scenes.h"

namespace terra {
namespace {

constexpr int kW = 1024, kH = 768;

// TM_BENCH_THREADS becomes the process's thread budget, so that the device's pool has as many.
int BenchThreads() {
  static const int n = [] {
    if (const char* env = std::getenv("TM_BENCH_THREADS"))
      if (const int v = std::atoi(env); v > 0) SetThreadBudget(v);
    return ThreadBudget();
  }();
  return n;
}

struct Meshes {
  std::vector<std::vector<MeshVertex>> spheres;
  std::vector<MeshVertex> quad = scenes::BenchmarkQuad();
  std::vector<uint32_t> texture = scenes::GradientTexture(256);
  Meshes() {
    for (int i = 0; i < 256; ++i) spheres.push_back(scenes::BenchmarkSphere(i));
  }
};

const Meshes& TheMeshes() {
  static const Meshes m;
  return m;
}

using Scene = scenes::BenchmarkScene;
constexpr Scene kSpheres = scenes::kBenchSpheres, kFill = scenes::kBenchFill, kWireframe = scenes::kBenchWireframe;

template <typename B>
void DrawScene(B& b, Scene scene, int texture) {
  const Meshes& m = TheMeshes();
  scenes::BeginFrame(b, kW, kH);
  scenes::DrawBenchmarkScene(b, scene, texture, m.spheres, m.quad);
}

void BM_Device(benchmark::State& state) {
  const Scene scene = static_cast<Scene>(state.range(0));
  DevicePtr device(CreateDevice({kW, kH, BenchThreads()}));
  scenes::SoftBackend b(device.get());
  const int texture = b.CreateTexture(256, TheMeshes().texture.data());
  std::vector<uint32_t> picture(static_cast<size_t>(kW) * kH);
  auto frame = [&] {
    DrawScene(b, scene, texture);
    DeviceSurface* s = nullptr;
    device->GetRenderTarget(0, &s);
    LockedRect r;
    if (s->LockRect(&r, nullptr, kLockDiscard)) {
      std::memcpy(picture.data(), r.bits, picture.size() * 4);
      s->UnlockRect();
    }
    s->Release();
  };
  frame();  // warm up
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["threads"] = device->ThreadCount();
}

reference::GlReference* Reference() {
  static std::unique_ptr<reference::GlReference> gl = [] {
    std::string error;
    auto r = reference::GlReference::Create(kW, kH, BenchThreads(), &error);
    if (!r) std::fprintf(stderr, "llvmpipe unavailable: %s\n", error.c_str());
    else std::fprintf(stderr, "GL_RENDERER: %s, LP_NUM_THREADS=%s\n", r->Renderer().c_str(), std::getenv("LP_NUM_THREADS"));
    return r;
  }();
  return gl.get();
}

void BM_Llvmpipe(benchmark::State& state) {
  reference::GlReference* gl = Reference();
  if (gl == nullptr) {
    state.SkipWithError("EGL surfaceless OpenGL is not available");
    return;
  }
  const Scene scene = static_cast<Scene>(state.range(0));
  static int texture = gl->CreateTexture(256, TheMeshes().texture.data());
  std::vector<uint32_t> picture;
  auto frame = [&] {
    gl->ResetState();
    DrawScene(*gl, scene, texture);
    gl->ReadPixels(picture);
  };
  frame();
  frame();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["threads"] = BenchThreads();
}

void Scenes(benchmark::internal::Benchmark* b) {
  b->ArgName("scene")->Arg(kSpheres)->Arg(kFill)->Arg(kWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Device)->Apply(Scenes);
BENCHMARK(BM_Llvmpipe)->Apply(Scenes);

// Collects the median (or the only) real time of each run for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || r.run_type == Run::RT_Iteration) {
        std::string key = name.substr(0, name.find("/real_time"));
        if (median || !ms.count(key)) ms[key] = r.GetAdjustedRealTime();
      }
    }
  }
};

}  // namespace
}  // namespace terra

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  terra::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* names[3] = {"spheres", "fill", "wireframe"};
  std::printf("\nthreads %d\n%-10s %12s %12s %8s\n", terra::BenchThreads(), "scene", "device ms", "llvmpipe ms",
              "ratio");
  for (int s = 0; s < 3; ++s) {
    const std::string suffix = "/scene:" + std::to_string(s);
    auto a = reporter.ms.find("BM_Device" + suffix), b = reporter.ms.find("BM_Llvmpipe" + suffix);
    if (a == reporter.ms.end() || b == reporter.ms.end()) continue;
    std::printf("%-10s %12.2f %12.2f %8.2f\n", names[s], a->second, b->second, a->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
