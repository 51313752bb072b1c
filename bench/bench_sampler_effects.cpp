// Every sample effect over one second of sound (44100 samples), through the stage entry point
// with the operation table's default parameters. The counter x_realtime is seconds of sound per
// second of work, single thread; the chorus also reports it per voice.
//
// --write_input=FILE writes the one-second input as a 16-bit mono WAV and exits, so that
// scripts/bench_effects.sh can hand the very same sound to sox.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sampler/effects.h"

namespace {

using namespace terra;

constexpr int kRate = 44100;

// A second of a chord with a little noise: every effect has something to work on.
const std::vector<int16_t>& Input() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> s(kRate);
    uint32_t seed = 12345;
    for (int n = 0; n < kRate; ++n) {
      seed = seed * 214013u + 2531011u;
      const double noise = static_cast<int>((seed >> 16) & 0x7FFF) - 16384;
      const double t = n / double(kRate);
      s[n] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 220 * t) + 7000 * std::sin(2 * M_PI * 1375 * t) +
                                  5000 * std::sin(2 * M_PI * 6100 * t) + 0.3 * noise);
    }
    return s;
  }();
  return samples;
}

bool WriteWav(const char* path, const std::vector<int16_t>& s) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 0xFF, f); };
  const auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) std::fputc((v >> (8 * i)) & 0xFF, f); };
  const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  std::fputs("RIFF", f);
  u32(36 + bytes);
  std::fputs("WAVEfmt ", f);
  u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
  std::fputs("data", f);
  u32(bytes);
  for (int16_t v : s) u16(static_cast<uint16_t>(v));
  return std::fclose(f) == 0;
}

void RunStage(benchmark::State& state, int code, std::vector<int32_t> params) {
  params.resize(7, 0);
  const std::vector<int16_t>& src = Input();
  std::vector<int16_t> dst(src.size());
  RunEffectStage(code, src.data(), dst.data(), kRate, params.data());  // scratch allocated here
  for (auto _ : state) {
    RunEffectStage(code, src.data(), dst.data(), kRate, params.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  if (code == 41)
    state.counters["voice_x_realtime"] =
        benchmark::Counter(params[0], benchmark::Counter::kIsIterationInvariantRate);
}

// The operation table's defaults for codes 29..42 (the chorus's voices come from the range).
BENCHMARK_CAPTURE(RunStage, qor_LS_Filter, 29, {1});
BENCHMARK_CAPTURE(RunStage, qor_HS_Filter, 30, {1});
BENCHMARK_CAPTURE(RunStage, qor_Resonator, 31, {1, 1, 1, 1});
BENCHMARK_CAPTURE(RunStage, qor_Slew_Compressor, 32, {1, 1});
BENCHMARK_CAPTURE(RunStage, qor_Distorter, 33, {1, 1, 1});
BENCHMARK_CAPTURE(RunStage, qor_FM_Operator, 34, {1, 1, 1, 1, 1});
BENCHMARK_CAPTURE(RunStage, qor_HP_Filter, 35, {1, 1});
BENCHMARK_CAPTURE(RunStage, qor_LP_Filter, 36, {127, 127});
BENCHMARK_CAPTURE(RunStage, qor_Normalise, 37, {});
BENCHMARK_CAPTURE(RunStage, qor_EasyLoop, 38, {127});
BENCHMARK_CAPTURE(RunStage, qor_LP_Filter2, 39, {127, 127, 127, 127, 127, 127, 127});
BENCHMARK_CAPTURE(RunStage, qor_Reverb, 40, {127, 127, 127, 127});
BENCHMARK_CAPTURE(RunStage, qor_Chorus_1_voice, 41, {1, 127, 127, 127, 127});
BENCHMARK_CAPTURE(RunStage, qor_Chorus_5_voices, 41, {5, 127, 127, 127, 127});
BENCHMARK_CAPTURE(RunStage, qor_Chorus_20_voices, 41, {20, 127, 127, 127, 127});
BENCHMARK_CAPTURE(RunStage, qor_TelvEQ, 42, {200, 200, 200, 200, 200, 200});

}  // namespace

int main(int argc, char** argv) {
  constexpr const char kWriteInput[] = "--write_input=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kWriteInput, sizeof kWriteInput - 1) == 0) {
      const char* path = argv[i] + sizeof kWriteInput - 1;
      if (!WriteWav(path, Input())) {
        std::fprintf(stderr, "bench_sampler_effects: cannot write %s\n", path);
        return 1;
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
