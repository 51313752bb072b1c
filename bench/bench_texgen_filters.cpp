// Every filter, distortion, colour and layer operation at 256² and 1024², beside the interpreter's
// plain layer copy (a memcpy of S*S*4 bytes) of the same size. Rates are in megapixels per
// second ("Mpx/s"); the blurs count one layer per pass, so their rates are per pass.
//
// Each operation runs as the interpreter would call it, as command 3 of a program: layers 1 and 2
// hold noise (layer 1 is the map and mixing layer), the target is layer 3, the parameters are the
// operation table's defaults. An operation that works in place on its target runs again over its
// own result each iteration; none of them costs more or less for that.
//
// Map2dPShift and Map2dPShift2 run twice: with the noise map ("/noisemap": every destination
// reads a random pixel of the ±32-pixel window, the worst case for the cache) and with layer 1
// made by Clouds at its defaults ("/smoothmap": neighbouring destinations read neighbouring
// sources, as a map drawn for the purpose does).
//
// Every figure is single-thread but those named "/threads": the map shifts again with their rows
// spread over threads (from 512² on; at 256² they stay on one thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/page_block.h"
#include "texgen/filters.h"
#include "model/project.h"
#include "texgen/texture_program.h"

namespace {

using namespace terra;

struct Bench {
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};
  std::unique_ptr<Project> project = NewProject();  // the programs the workspace runs
  std::unique_ptr<TextureWorkspace> ws = std::make_unique<TextureWorkspace>();
  int size;
  explicit Bench(int s) : size(s) {
    ws->slots = project->slots;
    AttachBlocks(*ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    EmptyAllSlots(*ws);
    ws->currentSize = size;
    ws->currentStep = 3;
    uint32_t seed = 12345;
    for (int k = 0; k <= 3; ++k) {
      uint32_t* l = LayerPixels(ws->stack, size, k);
      for (int i = 0; i < size * size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = seed ^ (seed >> 15);
      }
    }
  }
};

void SetRate(benchmark::State& state, int size, int passes) {
  const double pixels = static_cast<double>(size) * size * passes;
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels) * 4);
}

void BM_LayerCopy(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  const size_t bytes = size_t(size) * size * 4;
  for (auto _ : state) {
    std::memcpy(LayerPixels(b.ws->stack, size, 3), LayerPixels(b.ws->stack, size, 2), bytes);
    benchmark::ClobberMemory();
  }
  SetRate(state, size, 1);
}

// Layer 1 replaced by what the generator op makes of it at its defaults.
void Generate(Bench& b, int op) {
  const TextureOperation& e = OperationEntry(op);
  int32_t p[7] = {};
  for (int k = 0; k < e.parameterCount; ++k) p[k] = e.defaults[k];
  TextureOpContext g = OperationContext(*b.ws, b.size, 1, LayerPixels(b.ws->stack, b.size, 1),
                                        LayerPixels(b.ws->stack, b.size, 0), p, "", "");
  OperationFunction(op)(g);
}

void BM_Operation(benchmark::State& state, int op, int passes, bool threads, int mapOp) {
  SetFilterThreads(threads);
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  if (mapOp >= 0) Generate(b, mapOp);
  const TextureOperation& e = OperationEntry(op);
  int32_t p[7] = {};
  for (int k = 0; k < e.parameterCount; ++k) p[k] = e.defaults[k];
  if (passes > 0) p[0] = passes;
  TextureOpFn fn = OperationFunction(op);
  TextureOpContext c = OperationContext(*b.ws, size, 3, LayerPixels(b.ws->stack, size, 3),
                                        LayerPixels(b.ws->stack, size, 2), p, "", "");
  for (auto _ : state) {
    fn(c);
    benchmark::ClobberMemory();
  }
  SetRate(state, size, passes > 0 ? passes : 1);
  SetFilterThreads(false);
}

}  // namespace

int main(int argc, char** argv) {
  SetFilterThreads(false);
  benchmark::RegisterBenchmark("LayerCopy", BM_LayerCopy)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
  const int blurs[] = {kOpBlur, kOpMotionBlur, kOpRadialBlur};
  for (int op = 0; op < kTextureOperationCount; ++op) {
    if (op <= kOpEmpty || IsHeading(op) || op > kOpSinColor || !OperationFunction(op)) continue;
    const std::string name = OperationEntry(op).name;
    const bool blur = std::find(std::begin(blurs), std::end(blurs), op) != std::end(blurs);
    if (blur) {
      // Eight passes: the rate is per pass, the setup of the scratch zones shared out.
      benchmark::RegisterBenchmark((name + "/8passes").c_str(), BM_Operation, op, 8, false, -1)
          ->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
    } else if (op == kOpMap2dPShift || op == kOpMap2dPShift2) {
      for (const auto& [map, mapOp] : {std::pair<const char*, int>{"/noisemap", -1}, {"/smoothmap", int{kOpClouds}}}) {
        benchmark::RegisterBenchmark((name + map).c_str(), BM_Operation, op, 0, false, mapOp)
            ->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + map + "/threads").c_str(), BM_Operation, op, 0, true, mapOp)
            ->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
      }
    } else {
      benchmark::RegisterBenchmark(name.c_str(), BM_Operation, op, 0, false, -1)
          ->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
