// Every generator at 256² and 1024², in megapixels per second (the MP/s counter), beside the
// plain copy of one layer that every command costs anyway (BM_LayerCopy). Mandelbrot and Julia
// run at their default parameters, Clouds with detail 64, List with 100 thousand points. Times
// and rates are wall-clock, since several generators share their rows out to threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/page_block.h"
#include "bench/bench_folder.h"
#include "model/project.h"
#include "texgen/texture_program.h"

namespace {

using namespace terra;

struct Bench {
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};
  std::vector<uint8_t> font = std::vector<uint8_t>(kFontBytes, 0x5A);
  std::unique_ptr<Project> project = NewProject();  // the programs the workspace runs
  std::unique_ptr<TextureWorkspace> ws = std::make_unique<TextureWorkspace>();
  explicit Bench(int size) {
    ws->slots = project->slots;
    AttachBlocks(*ws, layers.data(), layers.size(), scratch.data(), scratch.size());
    ws->fontBitmap = font.data();
    EmptyAllSlots(*ws);
    ws->currentSize = size;
    ws->slots[0].size = size;
    // A picture in layer 1 for the operations that read an earlier layer; the command runs as
    // command 2.
    uint32_t* l1 = LayerPixels(ws->stack, size, 1);
    for (int i = 0; i < size * size; ++i) l1[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    std::memcpy(LayerPixels(ws->stack, size, 2), l1, size_t(size) * size * 4);
    ws->currentStep = 2;
  }
};

// A TGA picture of the largest benchmarked size beside the benchmark, for LoadTGA.
std::string TgaFolder() {
  static const std::string folder = [] {
    const std::string dir = bench::RunFolder();
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 0;
    bytes[13] = 4;  // 1024
    bytes[14] = 0;
    bytes[15] = 4;
    bytes[16] = 32;
    bytes[17] = 8;
    bytes.append(size_t(1024) * 1024 * 4, '\x7F');
    std::ofstream(dir + "bench.tga", std::ios::binary) << bytes;
    return dir;
  }();
  return folder;
}

void RunOp(benchmark::State& state, int op, std::vector<int32_t> params, const char* text) {
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  int32_t p[7] = {};
  for (size_t k = 0; k < params.size() && k < 7; ++k) p[k] = params[k];
  std::snprintf(b.ws->slots[0].program[2].text, sizeof b.ws->slots[0].program[2].text, "%s", text);
  if (op == kOpLoadTGA) {
    b.ws->sourceFolder = TgaFolder();
    std::snprintf(b.ws->slots[0].name, sizeof b.ws->slots[0].name, "bench.tga");
  }
  for (auto _ : state) {
    RunCommand(*b.ws, op, p);
    benchmark::DoNotOptimize(LayerPixels(b.ws->stack, size, 2)[0]);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(double(size) * size / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LayerCopy(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Bench b(size);
  const size_t bytes = size_t(size) * size * 4;
  for (auto _ : state) {
    std::memcpy(LayerPixels(b.ws->stack, size, 2), LayerPixels(b.ws->stack, size, 1), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(double(size) * size / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayerCopy)->Arg(256)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct Entry {
  const char* name;
  int op;
  std::vector<int32_t> params;
  const char* text;
};

const Entry kEntries[] = {
    {"Cells", kOpCells, {1, 100, 32, 64}, ""},
    {"Plasm", kOpPlasm, {128, 0, 128, 0}, ""},
    {"ChessField", kOpChessField, {31, 31}, ""},
    {"Mandelbrot", kOpMandelbrot, {0, 100, 540, 100}, ""},
    {"Julia", kOpJulia, {320, -62}, ""},
    {"List", kOpList, {3, 100, 128, 128, 128, 128, 128}, ""},
    {"Clouds", kOpClouds, {40, 7, 64}, ""},
    {"LGradient", kOpLGradient, {255, 255, 255, 0, 0, 0}, ""},
    {"Box", kOpBox, {128, 128, 255, 255, 255, 255, 255}, ""},
    {"Circle", kOpCircle, {128, 128, 128, 255, 255, 255}, ""},
    {"AddParticle", kOpAddParticle, {128, 128, 255, 255, 255, 64, 255}, ""},
    {"AddSprite", kOpAddSprite, {128, 128, 1, 64, 30}, ""},
    {"DrwTxt", kOpDrwTxt, {10, 20, 16}, "HELLO WORLD 123"},
    {"SolidFill", kOpSolidFill, {128, 128, 255, 255, 255, 255}, ""},  // the whole layer joins
    {"AddNoise", kOpAddNoise, {64}, ""},
    {"AddStars", kOpAddStars, {255, 255}, ""},
    {"LoadTGA", kOpLoadTGA, {}, ""},
    {"Empty", kOpEmpty, {}, ""},
};

const bool kRegistered = [] {
  for (const Entry& e : kEntries) {
    benchmark::RegisterBenchmark((std::string("BM_") + e.name).c_str(),
                                 [e](benchmark::State& s) { RunOp(s, e.op, e.params, e.text); })
        ->Arg(256)
        ->Arg(1024)
        ->UseRealTime()  // several generators share their rows out to threads
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
