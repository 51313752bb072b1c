// The interpreter's own cost: a program of 20 Empty commands is nothing but clearing layers 0 and
// 1 and copying every layer forward, so it is measured beside plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/page_block.h"
#include "model/project.h"
#include "texgen/texture_program.h"

namespace {

using namespace terra;

constexpr int kCommands = 20;

struct Bench {
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};
  std::unique_ptr<Project> project = NewProject();  // the programs the workspace runs
  std::unique_ptr<TextureWorkspace> ws = std::make_unique<TextureWorkspace>();
  explicit Bench(int size) {
    ws->slots = project->slots;
    AttachBlocks(*ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    EmptyAllSlots(*ws);
    ws->currentSize = size;
    for (int i = 1; i <= kCommands; ++i) ws->slots[0].program[i].operation = kOpEmpty;
  }
};

void BM_EmptyProgram(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  for (auto _ : state) {
    b.ws->currentStep = kCommands + 1;
    RunProgram(*b.ws, false);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, kCommands + 1)[0]);
  }
  state.SetBytesProcessed(state.iterations() * kCommands * int64_t{size} * size * 4);
}

// The same layer-to-layer copies with nothing around them.
void BM_PlainCopies(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  const size_t bytes = size_t(size) * size * 4;
  for (auto _ : state) {
    for (int i = 1; i <= kCommands; ++i)
      std::memcpy(LayerPixels(b.ws->stack, size, i + 1), LayerPixels(b.ws->stack, size, i), bytes);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, kCommands + 1)[0]);
  }
  state.SetBytesProcessed(state.iterations() * kCommands * int64_t(bytes));
}

BENCHMARK(BM_EmptyProgram)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopies)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
