// The reference program (bench/reference.ttx: 20 commands, the mix an editor session typically
// builds) run whole at 256² and 1024², on one thread and on every thread of the budget; the same
// program re-run from a changed last command; and each operation that program and the editor use
// most, run alone at 256² on one thread, as a multiple of a plain copy of one layer measured in
// the same process (the "x copy" counter), so that figures from machines of different speed can
// be compared.
//
// Times are wall-clock; the per-operation counters are medians of the iterations' own times,
// which a neighbour's burst of load moves less than the mean.
#include <benchmark/benchmark.h>

#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/project.h"
#include "platform/file_io.h"
#include "platform/page_block.h"
#include "platform/worker_pool.h"
#include "texgen/texture_program.h"
#include "texgen/texture_text.h"

namespace {

using namespace terra;

using Clock = std::chrono::steady_clock;

struct Bench {
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};
  std::unique_ptr<Project> project = NewProject();
  std::unique_ptr<TextureWorkspace> ws = std::make_unique<TextureWorkspace>();
  Bench() {
    ws->slots = project->slots;
    AttachBlocks(*ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    EmptyAllSlots(*ws);
  }
};

// Reads the reference program into slot 0 at the given size.
bool LoadReference(Bench& b, int size) {
  std::string text;
  bool truncated = false;
  if (!ReadFileBounded(std::string(TM_SOURCE_DIR) + "/bench/reference.ttx", 1'000'000, text,
                       &truncated)
           .empty())
    return false;
  if (!ReadTextureText(text, b.ws->slots[0]).ok) return false;
  b.ws->slots[0].size = size;
  MakeSlotCurrent(*b.ws, 0);
  return true;
}

// Restores the thread budget a benchmark changed, whatever way it leaves.
struct BudgetScope {
  explicit BudgetScope(int threads) { SetThreadBudget(threads); }
  ~BudgetScope() { SetThreadBudget(0); }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Args: size, threads (0 = the whole budget).
void BM_ReferenceProgram(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  BudgetScope budget(static_cast<int>(state.range(1)));
  Bench b;
  if (!LoadReference(b, size)) return state.SkipWithError("bench/reference.ttx cannot be read");
  const int end = b.ws->slots[0].commandEnd;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.ws->currentStep = end;
    RunProgram(*b.ws, false);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, end - 1)[0]);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_ReferenceProgram)
    ->Args({256, 1})
    ->Args({256, 0})
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The editor's case: a slider of the last command moved, the program re-run from that command.
// Args: size, threads (0 = the whole budget).
void BM_ReferenceLastCommandChanged(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  BudgetScope budget(static_cast<int>(state.range(1)));
  Bench b;
  if (!LoadReference(b, size)) return state.SkipWithError("bench/reference.ttx cannot be read");
  RunProgram(*b.ws, false);
  const int end = b.ws->slots[0].commandEnd;
  TextureCommand& last = b.ws->slots[0].program[end - 1];
  std::vector<double> ms;
  for (auto _ : state) {
    last.p[2] = last.p[2] == 128 ? 129 : 128;
    const auto t0 = Clock::now();
    RunProgramFrom(*b.ws, FirstChangedCommand(*b.ws), false);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, end - 1)[0]);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (b.ws->lastRun.firstRun != end - 1) return state.SkipWithError("the re-run ran more than the last command");
  }
  state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_ReferenceLastCommandChanged)
    ->Args({256, 1})
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- single operations -------------------------------------------------------------------------

// A picture in layer 1 for the operations to work on; each runs as command 2.
void FillPicture(Bench& b, int size) {
  b.ws->currentSize = size;
  b.ws->slots[0].size = size;
  uint32_t* l1 = LayerPixels(b.ws->stack, size, 1);
  for (int i = 0; i < size * size; ++i) l1[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::memcpy(LayerPixels(b.ws->stack, size, 2), l1, size_t(size) * size * 4);
}

// The median time of one plain layer copy at this size, measured once per process.
double CopyMs(int size) {
  static double ms256 = -1, ms1024 = -1;
  double& ms = size == 256 ? ms256 : ms1024;
  if (ms < 0) {
    Bench b;
    FillPicture(b, size);
    const size_t bytes = size_t(size) * size * 4;
    std::vector<double> t;
    for (int i = 0; i < 2001; ++i) {
      const auto t0 = Clock::now();
      std::memcpy(LayerPixels(b.ws->stack, size, 3), LayerPixels(b.ws->stack, size, 2), bytes);
      benchmark::ClobberMemory();
      t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    ms = Median(t);
  }
  return ms;
}

void RunOp(benchmark::State& state, int op, std::vector<int32_t> params) {
  const int size = static_cast<int>(state.range(0));
  BudgetScope budget(1);
  Bench b;
  FillPicture(b, size);
  int32_t p[7] = {};
  for (size_t k = 0; k < params.size() && k < 7; ++k) p[k] = params[k];
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.ws->currentStep = 2;
    RunCommand(*b.ws, op, p);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, 2)[0]);
    benchmark::ClobberMemory();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double median = Median(ms);
  state.counters["median_ms"] = median;
  state.counters["x_copy"] = median / CopyMs(size);
}

struct Entry {
  const char* name;
  int op;
  std::vector<int32_t> params;
};

// The reference program's parameters where it uses the operation, else the panel's defaults;
// the blurs run one pass, so their figure is per pass.
const Entry kEntries[] = {
    {"Cells", kOpCells, {1, 100, 32, 255}},
    {"Mandelbrot", kOpMandelbrot, {0, 100, 540, 100}},
    {"Julia", kOpJulia, {320, -62}},
    {"Clouds", kOpClouds, {40, 7, 64}},
    {"Twirl", kOpTwirl, {128, 128, 128, 192, 128}},
    {"RadialPShift", kOpRadialPShift, {16, 16, 16, 128}},
    {"Tiling", kOpTiling, {255, 127, 64, 1}},
    {"PShift", kOpPShift, {16, 16, 16, 128}},
    {"AdjustColor", kOpAdjustColor, {30, 140, 70}},
    {"Lenz", kOpLenz, {128, 128, 192, 96}},
    {"RadialBlur", kOpRadialBlur, {1, 16}},
    {"SinDistort", kOpSinDistort, {16, 32, 16, 32}},
    {"RotorZoom", kOpRotorZoom, {128, 128, 32, 80, 64, 64}},
    {"Emboss", kOpEmboss, {}},
    {"Blur", kOpBlur, {1, 0}},
    {"MotionBlur", kOpMotionBlur, {1, 0}},
    // Eight passes, for the passes after the first (the first reads the picture from its layer
    // and the last writes the result into its own).
    {"Blur8", kOpBlur, {8, 0}},
    {"MotionBlur8", kOpMotionBlur, {8, 0}},
    {"Sharpen", kOpSharpen, {}},
    {"Mixer", kOpMixer, {1, 2, 192, 192, 0}},
    {"LGradient", kOpLGradient, {255, 255, 255, 0, 0, 0}},
    {"Box", kOpBox, {128, 128, 100, 64, 255, 255, 255}},
};

const bool kRegistered = [] {
  for (const Entry& e : kEntries) {
    benchmark::RegisterBenchmark((std::string("BM_Op_") + e.name).c_str(),
                                 [e](benchmark::State& s) { RunOp(s, e.op, e.params); })
        ->Arg(256)
        ->Arg(1024)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// Twirl's standard-library calls alone, on the pixels it calls them for (those within the radius,
// at the default parameters): the floor Twirl cannot go below on one thread.
void BM_Calls_Twirl(benchmark::State& state) {
  const int S = static_cast<int>(state.range(0));
  const int64_t cx = int64_t{128} * S / 256, cy = cx, R = cx;
  const double base = 0, twist = 64;
  std::vector<double> ms;
  double sink = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int y = 0; y < S; ++y) {
      const double dy = static_cast<double>(y - cy);
      for (int x = 0; x < S; ++x) {
        const double dx = static_cast<double>(x - cx);
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l > R) continue;
        const double a = std::atan2(dy, dx) + (base + (R - l) / R * twist) * 0.02453125;
        sink += std::cos(a) + std::sin(a);
      }
    }
    benchmark::DoNotOptimize(sink);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double median = Median(ms);
  state.counters["median_ms"] = median;
  state.counters["x_copy"] = median / CopyMs(S);
}
BENCHMARK(BM_Calls_Twirl)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);

#if defined(__x86_64__)
// Emboss's roots alone: one single-precision square root per 32-bit lane, eight lanes at a time,
// for every byte of the layer (alpha included), as its AVX2 row takes them, on sums of the size
// the reference program's pictures give: the floor Emboss cannot go below on one thread.
__attribute__((target("avx2"))) void RootsAlone(const int* n, int* out, int count) {
  for (int i = 0; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(v))));
  }
}

void BM_Calls_Emboss(benchmark::State& state) {
  const int S = static_cast<int>(state.range(0));
  if (!CpuHasAvx2()) return state.SkipWithError("no AVX2");
  std::vector<int> n(size_t(S) * S * 4), out(n.size());
  for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<int>((i * 2654435761u >> 8) % 65536);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    RootsAlone(n.data(), out.data(), static_cast<int>(n.size()));
    benchmark::DoNotOptimize(out[0]);
    benchmark::ClobberMemory();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double median = Median(ms);
  state.counters["median_ms"] = median;
  state.counters["x_copy"] = median / CopyMs(S);
}
BENCHMARK(BM_Calls_Emboss)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
