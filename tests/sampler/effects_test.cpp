// The sample effects, called directly on small arrays.
#include "sampler/effects.h"
#include "sampler/effects_internal.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace terra {
namespace {

using Samples = std::vector<int16_t>;
using Effect = std::function<void(const int16_t*, int16_t*, int)>;

Samples Apply(const Effect& effect, const Samples& src) {
  Samples dst(src.size(), 12345);
  effect(src.data(), dst.data(), static_cast<int>(src.size()));
  return dst;
}

// A deterministic busy signal: two sines and a little noise, within +-30000.
Samples TestSignal(int L, uint32_t seed = 1) {
  Samples s(L);
  for (int n = 0; n < L; ++n) {
    seed = seed * 214013u + 2531011u;
    const double noise = static_cast<int>((seed >> 16) & 0x7FFF) - 16384;
    s[n] = static_cast<int16_t>(12000 * std::sin(n * 0.05) + 9000 * std::sin(n * 1.3) + 0.4 * noise);
  }
  return s;
}

Samples Sine(int L, double hz, double amplitude) {
  Samples s(L);
  for (int n = 0; n < L; ++n)
    s[n] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * n / 44100.0));
  return s;
}

// Root mean square over the middle, away from the filters' edges.
double MiddleRms(const Samples& s) {
  double sum = 0;
  int count = 0;
  for (size_t n = s.size() / 4; n < 3 * s.size() / 4; ++n, ++count) sum += double(s[n]) * s[n];
  return std::sqrt(sum / count);
}

// ---- the entry point ------------------------------------------------------------------------

TEST(RunEffectStage, RefusesCodesOutsideTheEffectsAndWritesNothing) {
  const int32_t p[7] = {127, 127, 127, 127, 127, 127, 127};
  const Samples src = TestSignal(64);
  for (int code : {-1, 0, 12, 28, 43, 255}) {
    SCOPED_TRACE(code);
    Samples dst(64, 777);
    EXPECT_FALSE(RunEffectStage(code, src.data(), dst.data(), 64, p));
    EXPECT_EQ(dst, Samples(64, 777));
  }
}

// The stage's raw parameters reach the effect scaled: /255 as a real fraction, div 2 as an
// integer division, hundreds and units as one frequency in Hz.
TEST(RunEffectStage, ScalesTheRawParametersAsTheOperationTableSays) {
  struct Case {
    const char* name;
    int code;
    int32_t p[7];
    Effect direct;
  };
  const Case cases[] = {
      {"LS fraction", 29, {51}, [](auto s, auto d, int L) { qor_LS_Filter(s, d, L, 0.2); }},
      {"HS fraction", 30, {204}, [](auto s, auto d, int L) { qor_HS_Filter(s, d, L, 0.8); }},
      {"resonator Hz and fractions", 31, {12, 34, 153, 102},
       [](auto s, auto d, int L) { qor_Resonator(s, d, L, 1234, 0.6, 0.4); }},
      {"slew", 32, {255, 51}, [](auto s, auto d, int L) { qor_Slew_Compressor(s, d, L, 1.0, 0.2); }},
      {"distorter", 33, {102, 255, 51},
       [](auto s, auto d, int L) { qor_Distorter(s, d, L, 0.4, 1.0, 0.2); }},
      {"FM", 34, {4, 40, 255, 1, 5},
       [](auto s, auto d, int L) { qor_FM_Operator(s, d, L, 440, 1.0, 105); }},
      {"HP Hz", 35, {20, 7}, [](auto s, auto d, int L) { qor_HP_Filter(s, d, L, 2007); }},
      {"LP div 2", 36, {255, 101}, [](auto s, auto d, int L) { qor_LP_Filter(s, d, L, 127, 50); }},
      {"normalise", 37, {}, [](auto s, auto d, int L) { qor_Normalise(s, d, L); }},
      {"easy loop", 38, {153}, [](auto s, auto d, int L) { qor_EasyLoop(s, d, L, 0.6); }},
      {"LP2 div 2 and raw", 39, {255, 101, 40, 50, 60, 70, 80},
       [](auto s, auto d, int L) { qor_LP_Filter2(s, d, L, 127, 50, 40, 50, 60, 70, 80); }},
      {"reverb raw size", 40, {0, 204, 51, 255},
       [](auto s, auto d, int L) { qor_Reverb(s, d, L, 0, 0.8, 0.2, 1.0); }},
      {"chorus raw", 41, {3, 2, 200, 9, 100},
       [](auto s, auto d, int L) { qor_Chorus(s, d, L, 3, 2, 200, 9, 100); }},
      {"TelvEQ raw", 42, {0, 100, 200, 255, 150, 50},
       [](auto s, auto d, int L) { qor_TelvEQ(s, d, L, 0, 100, 200, 255, 150, 50); }},
  };
  const Samples src = TestSignal(400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Samples staged(src.size(), 0);
    ASSERT_TRUE(RunEffectStage(c.code, src.data(), staged.data(), 400, c.p));
    EXPECT_EQ(staged, Apply(c.direct, src));
  }
}

// Every effect reads only src[0 .. L-1] (reads beyond give 0, whatever lies there) and writes
// only dst[0 .. L-1]. Each code runs with parameters that reach past the ends where it can:
// qor_Reverb with size 0, qor_Chorus with wide delays, the FIR sums, qor_EasyLoop at full smooth.
TEST(RunEffectStage, ReadsAndWritesOnlyTheAreas) {
  struct Case {
    int code;
    int32_t p[7];
  };
  const Case cases[] = {{29, {127}},           {30, {127}},
                        {31, {10, 0, 250, 100}}, {32, {200, 100}},
                        {33, {127, 200, 255}},  {34, {5, 0, 255, 10, 0}},
                        {35, {10, 0}},          {36, {256, 256}},
                        {37, {}},               {38, {255}},
                        {39, {200, 200, 127, 127, 127, 127, 127}},
                        {40, {0, 255, 0, 255}}, {41, {20, 3, 255, 127, 127}},
                        {42, {255, 0, 255, 0, 255, 0}}};
  constexpr int L = 300, kGuard = 300;
  const Samples signal = TestSignal(L);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Samples quiet(L + 2 * kGuard, 0), loud(L + 2 * kGuard, 0);
    for (int i = 0; i < kGuard; ++i) {
      loud[i] = -32768;
      loud[kGuard + L + i] = 32767;
    }
    std::copy(signal.begin(), signal.end(), quiet.begin() + kGuard);
    std::copy(signal.begin(), signal.end(), loud.begin() + kGuard);
    Samples a(L + 2 * kGuard, 4321), b(L + 2 * kGuard, 4321);
    ASSERT_TRUE(RunEffectStage(c.code, quiet.data() + kGuard, a.data() + kGuard, L, c.p));
    ASSERT_TRUE(RunEffectStage(c.code, loud.data() + kGuard, b.data() + kGuard, L, c.p));
    EXPECT_EQ(a, b) << "the samples around the source leaked into the result";
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(a[i], 4321);
      ASSERT_EQ(a[kGuard + L + i], 4321);
    }
  }
}

// Parameters come from sample files unchecked: values far outside the panel's ranges must still
// keep every effect inside its areas. (The chorus's voice count is kept moderate: its cost grows
// with it.)
TEST(RunEffectStage, ParametersOutsideTheRangesStayInsideTheAreas) {
  struct Case {
    const char* name;
    int32_t value;
  };
  const Case cases[] = {{"largest", INT32_MAX}, {"smallest", INT32_MIN}, {"minus one", -1}, {"large", 100000}};
  constexpr int L = 64, kGuard = 64;
  const Samples signal = TestSignal(L);
  Samples src(L + 2 * kGuard, 0);
  std::copy(signal.begin(), signal.end(), src.begin() + kGuard);
  for (const Case& c : cases) {
    for (int code = 29; code <= 42; ++code) {
      SCOPED_TRACE(testing::Message() << c.name << " code " << code);
      int32_t p[7];
      std::fill(p, p + 7, c.value);
      if (code == 41) p[0] = std::min(c.value, 1000);
      Samples dst(L + 2 * kGuard, 4321);
      ASSERT_TRUE(RunEffectStage(code, src.data() + kGuard, dst.data() + kGuard, L, p));
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(dst[i], 4321);
        ASSERT_EQ(dst[kGuard + L + i], 4321);
      }
    }
  }
}

TEST(RunEffectStage, ZeroOrNegativeLengthWritesNothing) {
  const int32_t p[7] = {1, 1, 1, 1, 1, 1, 1};
  int16_t src[4] = {100, 200, 300, 400}, dst[4] = {7, 7, 7, 7};
  for (int code = 29; code <= 42; ++code) {
    for (int L : {0, -5}) {
      SCOPED_TRACE(code);
      EXPECT_TRUE(RunEffectStage(code, src, dst, L, p));
      EXPECT_EQ(dst[0], 7);
      EXPECT_EQ(dst[3], 7);
    }
  }
}

// The area of a stage may be handed in as its own source.
TEST(RunEffectStage, InPlaceGivesTheSameResult) {
  const int32_t p[7] = {60, 127, 90, 127, 127, 127, 127};
  const Samples src = TestSignal(500);
  for (int code = 29; code <= 42; ++code) {
    SCOPED_TRACE(code);
    Samples apart(500), inPlace = src;
    RunEffectStage(code, src.data(), apart.data(), 500, p);
    RunEffectStage(code, inPlace.data(), inPlace.data(), 500, p);
    EXPECT_EQ(apart, inPlace);
  }
}

// ---- shelving filters -----------------------------------------------------------------------

TEST(ShelvingFilters, FactorZeroKeepsTheSourceAndFactorOneSilences) {
  struct Case {
    const char* name;
    void (*effect)(const int16_t*, int16_t*, int, double);
    double factor;
    bool silent;
  };
  const Case cases[] = {{"LS a = 0", qor_LS_Filter, 0.0, false},
                        {"HS a = 0", qor_HS_Filter, 0.0, false},
                        {"LS a = 1", qor_LS_Filter, 1.0, true},
                        {"HS a = 1", qor_HS_Filter, 1.0, true}};
  Samples src = TestSignal(200);
  src[5] = -32768;
  src[6] = 32767;
  Samples kept = src;
  kept[5] = -32767;  // the final clamp still applies
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples out = Apply([&](auto s, auto d, int L) { c.effect(s, d, L, c.factor); }, src);
    EXPECT_EQ(out, c.silent ? Samples(200, 0) : kept);
  }
}

// LS keeps a constant level and smooths an alternation away; HS passes the alternation at full
// level and keeps (1 - a) / (1 + a) of a constant.
TEST(ShelvingFilters, LowShelfKeepsDcHighShelfKeepsNyquist) {
  constexpr int L = 400;
  Samples dc(L, 9000), alternating(L);
  for (int n = 0; n < L; ++n) alternating[n] = n % 2 ? -9000 : 9000;
  const auto ls = [](auto s, auto d, int L) { qor_LS_Filter(s, d, L, 0.5); };
  const auto hs = [](auto s, auto d, int L) { qor_HS_Filter(s, d, L, 0.5); };
  const double a = 1 - 0.5 * 0.5;
  EXPECT_NEAR(Apply(ls, dc)[L - 1], 9000, 1);
  EXPECT_LT(std::abs(Apply(ls, alternating)[L - 1]), 100);
  EXPECT_NEAR(Apply(hs, dc)[L - 1], 9000 * (1 - a) / (1 + a), 1);
  EXPECT_NEAR(std::abs(Apply(hs, alternating)[L - 1]), 9000, 1);
}

TEST(ShelvingFilters, HighShelfFeedsTheClampedValueBack) {
  // A factor of 3 (beyond the panel's range) makes a = -3, y = 4x + 3y: the raw recurrence runs
  // away, the clamped one it carries holds at the rail.
  const Samples out = Apply([](auto s, auto d, int L) { qor_HS_Filter(s, d, L, 3.0); }, Samples(40, 100));
  EXPECT_EQ(Samples(out.begin(), out.begin() + 5), (Samples{400, 1600, 5200, 16000, 32767}));
  EXPECT_EQ(out.back(), 32767);
}

// The defining eight passes over reals, each a whole recurrence and then a whole correction.
std::vector<double> DefinedLowShelfPasses(const Samples& src, double a) {
  const size_t L = src.size();
  std::vector<double> P(src.begin(), src.end()), Q(L);
  for (int pass = 0; pass < 8; ++pass) {
    for (size_t n = 0; n < L; ++n) Q[n] = n == 0 ? (1 - a) * P[0] : (1 - a) * P[n] + a * Q[n - 1];
    if (a != 0)
      for (size_t n = 0; n < L; ++n) Q[n] = (Q[n] - (1 - a) * P[n] / (a + 1)) * (a + 1) / (2 * a);
    P = Q;
  }
  return P;
}

// Both ways of running the passes give the defined reals to the bit, through the wavefront's
// start and end (lengths around the eight lanes) and for factors beyond the panel's range.
TEST(ShelvingFilters, LowShelfPassesGiveExactlyTheDefinedReals) {
  for (int L : {1, 2, 7, 8, 9, 500}) {
    for (double x : {1 / 255.0, 0.3, 127 / 255.0, 254 / 255.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << "L " << L << " x " << x);
      const double a = 1 - (1 - x) * (1 - x);
      const Samples src = TestSignal(L, L);
      const std::vector<double> want = DefinedLowShelfPasses(src, a);
      std::vector<double> ordered(src.begin(), src.end()), wavefront = ordered;
      effects_detail::ShelvingPassesInOrder(ordered.data(), L, a);
      effects_detail::ShelvingPassesWavefront(wavefront.data(), L, a);
      EXPECT_EQ(ordered, want);
      EXPECT_EQ(wavefront, want);
    }
  }
}

// ---- resonator, slew compressor, distorter, FM operator ---------------------------------------

TEST(Resonator, DecaysAsTheRecurrenceSaysAndLeavesTheSecondSampleUnclamped) {
  // At 0 Hz cos = 1; with r = 0.5 an impulse of 1000 gives 1000, 2r*1000, 1000 - r^2*1000 and
  // then (2r - r^2) = 0.75 times the previous output.
  Samples impulse(6, 0);
  impulse[0] = 1000;
  const Samples out =
      Apply([](auto s, auto d, int L) { qor_Resonator(s, d, L, 0, 0.5, 0); }, impulse);
  EXPECT_EQ(out, (Samples{1000, 1000, 750, 562, 421, 316}));

  // The second sample is not clamped (90000 wraps); the third is.
  const Samples loud =
      Apply([](auto s, auto d, int L) { qor_Resonator(s, d, L, 0, 1.0, 0); }, Samples{30000, 30000, 0});
  EXPECT_EQ(loud, (Samples{30000, static_cast<int16_t>(90000 - 65536), 32767}));
}

TEST(SlewCompressor, LimitsTheStepAndCompressesSmallSteps) {
  // Linear (factor 0): each step is limited to 32768 * limitation = 1000.
  const Samples ramp = Apply([](auto s, auto d, int L) { qor_Slew_Compressor(s, d, L, 0, 1000 / 32768.0); },
                           Samples{0, 5000, 5000, 5000, 2500, 2500});
  EXPECT_EQ(ramp, (Samples{0, 1000, 2000, 3000, 2500, 2500}));
  // Cubic (factor 1): a step f moves by f^3 / 2^30, so 16384 moves by 4096.
  const Samples cubic = Apply([](auto s, auto d, int L) { qor_Slew_Compressor(s, d, L, 1, 1); },
                            Samples{0, 16384});
  EXPECT_EQ(cubic, (Samples{0, 4096}));
}

TEST(Distorter, FollowsTheTwoSegmentCurve) {
  struct Case {
    const char* name;
    double a, b, t;
    int16_t in, want;
  };
  const Case cases[] = {
      {"first segment", 0.5, 1.0, 0.5, 8192, 8192},
      {"second segment keeps the sign", 0.5, 1.0, 0.5, -24576, -24576},
      {"knee", 0.8, 0.2, 0.5, 16384, static_cast<int16_t>(0.8 * 32768)},
      {"full scale clamps", 1.0, 1.0, 0.5, -32768, -32767},
      {"t = 0 taken as 0.001", 0.001, 1.0, 0.0, 32, 32},
      {"t = 1 keeps -32768 on the line", 0.5, 1.0, 1.0, -32768, -16384},
      {"t = 1 neighbour", 0.5, 1.0, 1.0, -32767, -16383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t out = 0;
    qor_Distorter(&c.in, &out, 1, c.a, c.b, c.t);
    EXPECT_EQ(out, c.want);
  }
}

TEST(FmOperator, AdvancesThePhaseByCarrierPlusModulation) {
  // A quarter of the rate steps a quarter turn per sample; full-scale modulation of D Hz adds D.
  struct Case {
    const char* name;
    double F, D;
    int16_t level;
  };
  const Case cases[] = {{"carrier only", 11025, 0, 0}, {"modulation only", 0, 11025, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples out = Apply([&](auto s, auto d, int L) { qor_FM_Operator(s, d, L, c.F, 1.0, c.D); },
                            Samples(8, c.level));
    EXPECT_EQ(out, (Samples{32767, 0, -32767, 0, 32767, 0, -32767, 0}));
  }
}

// ---- FIR filters ----------------------------------------------------------------------------

// The defining sum over reals, term by term, leaving out the terms outside the source.
std::vector<double> DefinedFir(const double kernel[257], const Samples& src) {
  const int L = static_cast<int>(src.size());
  std::vector<double> out(L);
  for (int n = 0; n < L; ++n) {
    double y = 0;
    for (int j = -128; j <= 128; ++j)
      if (n + j >= 0 && n + j < L) y += kernel[128 + j] * src[n + j];
    out[n] = y;
  }
  return out;
}

// The blocked sums (the machine's fastest path and the portable one) are the defined sums to the
// bit, and the effects store them clamped and truncated.
TEST(FirFilters, GiveExactlyTheDefinedSum) {
  struct Case {
    const char* name;
    int L;
    bool eq;
    double hz;
    double gains[6];
  };
  const Case cases[] = {{"HP short", 5, false, 3000, {}},
                        {"HP shorter than the kernel", 200, false, 150, {}},
                        {"HP odd length", 1001, false, 5555, {}},
                        {"EQ mixed gains", 777, true, 0, {255, 0, 130, 255, 10, 180}},
                        {"EQ loud", 300, true, 0, {255, 255, 255, 255, 255, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double kernel[257];
    if (c.eq)
      DesignTelvEqKernel(c.gains, kernel);
    else
      DesignHighPassKernel(c.hz, kernel);
    const Samples src = TestSignal(c.L, 7);
    const std::vector<double> want = DefinedFir(kernel, src);
    for (bool portable : {false, true}) {
      std::vector<double> got(c.L);
      effects_detail::FirSums(kernel, src.data(), c.L, got.data(), portable);
      EXPECT_EQ(got, want) << (portable ? "portable" : "fastest");
    }
    const Samples out = Apply(
        [&](auto s, auto d, int L) {
          if (c.eq)
            qor_TelvEQ(s, d, L, c.gains[0], c.gains[1], c.gains[2], c.gains[3], c.gains[4], c.gains[5]);
          else
            qor_HP_Filter(s, d, L, c.hz);
        },
        src);
    for (int n = 0; n < c.L; ++n)
      ASSERT_EQ(out[n], static_cast<int16_t>(std::clamp(want[n], -32767.0, 32767.0))) << n;
  }
}

TEST(HpFilter, KernelHasItsUnitTapAt129) {
  double k[257];
  DesignHighPassKernel(1000, k);
  EXPECT_DOUBLE_EQ(k[129], 1 - 2000.0 / 44100);
  const double w = 1000 * 2 * std::numbers::pi / 44100;
  EXPECT_NEAR(k[128], -std::sin(w) / std::numbers::pi, 1e-15);
  EXPECT_NEAR(k[130], -std::sin(w) / std::numbers::pi, 1e-15);
  EXPECT_NEAR(k[0], -std::sin(-129 * w) / (-129 * std::numbers::pi), 1e-14);
}

TEST(HpFilter, AtZeroHertzPlaysOneSampleEarly) {
  const Samples src = TestSignal(300);
  const Samples out = Apply([](auto s, auto d, int L) { qor_HP_Filter(s, d, L, 0); }, src);
  for (int n = 0; n + 1 < 300; ++n) ASSERT_EQ(out[n], src[n + 1]) << n;
  EXPECT_EQ(out[299], 0);
}

TEST(HpFilter, BlocksLowAndPassesHighFrequencies) {
  const auto hp = [](auto s, auto d, int L) { qor_HP_Filter(s, d, L, 2000); };
  EXPECT_LT(MiddleRms(Apply(hp, Sine(4000, 100, 20000))), 0.05 * 20000 / std::sqrt(2));
  EXPECT_NEAR(MiddleRms(Apply(hp, Sine(4000, 8000, 20000))), 20000 / std::sqrt(2), 0.05 * 20000);
}

TEST(TelvEq, GainsSelectTheBands) {
  struct Case {
    const char* name;
    double gains[6];
    double hz, wantRatio;
  };
  const Case cases[] = {{"all 200 is 0.99 everywhere, low", {200, 200, 200, 200, 200, 200}, 100, 0.99},
                        {"all 200 is 0.99 everywhere, high", {200, 200, 200, 200, 200, 200}, 15000, 0.99},
                        {"all 0 is silence", {0, 0, 0, 0, 0, 0}, 2000, 0},
                        {"lowest band passes lows", {200, 0, 0, 0, 0, 0}, 200, 0.99},
                        {"lowest band blocks highs", {200, 0, 0, 0, 0, 0}, 8000, 0},
                        {"top band passes highs", {0, 0, 0, 0, 0, 200}, 16000, 0.99},
                        {"top band blocks lows", {0, 0, 0, 0, 0, 200}, 300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples out = Apply(
        [&](auto s, auto d, int L) {
          qor_TelvEQ(s, d, L, c.gains[0], c.gains[1], c.gains[2], c.gains[3], c.gains[4], c.gains[5]);
        },
        Sine(4000, c.hz, 20000));
    EXPECT_NEAR(MiddleRms(out) / (20000 / std::sqrt(2)), c.wantRatio, 0.03);
  }
}

TEST(TelvEq, AllGains200IsOneTapOf099) {
  const Samples src = TestSignal(300);
  const Samples out = Apply([](auto s, auto d, int L) { qor_TelvEQ(s, d, L, 200, 200, 200, 200, 200, 200); }, src);
  for (int n = 0; n < 300; ++n) ASSERT_EQ(out[n], static_cast<int16_t>((1.0 - 0.01) * src[n])) << n;
}

// ---- low-pass filters -----------------------------------------------------------------------

TEST(LpFilter, PassesDcAndBlocksHighs) {
  // A constant settles at x / (1 + Q^2); a tone far above the cutoff is removed.
  const double Q = std::pow(0.5, 24 / 16.0);
  const auto lp = [](auto s, auto d, int L) { qor_LP_Filter(s, d, L, 64, 0); };
  EXPECT_NEAR(Apply(lp, Samples(3000, 10000))[2999], 10000 / (1 + Q * Q), 1);
  EXPECT_LT(MiddleRms(Apply(lp, Sine(3000, 12000, 20000))), 200);
  EXPECT_GT(MiddleRms(Apply(lp, Sine(3000, 100, 20000))), 0.8 * 20000 / std::sqrt(2));
}

TEST(LpFilter2, WithoutModulationIsTheFixedFilter) {
  const Samples src = TestSignal(2000);
  const Samples fixed = Apply([](auto s, auto d, int L) { qor_LP_Filter(s, d, L, 70, 100); }, src);
  const Samples still =
      Apply([](auto s, auto d, int L) { qor_LP_Filter2(s, d, L, 70, 100, 127, 0, 127, 0, 0); }, src);
  const Samples swept =
      Apply([](auto s, auto d, int L) { qor_LP_Filter2(s, d, L, 70, 100, 127, 200, 127, 0, 0); }, src);
  EXPECT_EQ(still, fixed);
  EXPECT_NE(swept, fixed);
}

TEST(LpFilter2, CutoffAmplitudeMovesTheCutoff) {
  // Phase 1 rad (p7 = 255) and no sweep speed hold sin at 0.84: a positive cutoff amplitude
  // lowers F for the whole sound, so a high tone comes out quieter than from the fixed filter.
  const Samples src = Sine(4000, 6000, 20000);
  const Samples base = Apply([](auto s, auto d, int L) { qor_LP_Filter(s, d, L, 110, 0); }, src);
  const Samples closed =
      Apply([](auto s, auto d, int L) { qor_LP_Filter2(s, d, L, 110, 0, 0, 200, 0, 0, 255); }, src);
  EXPECT_LT(MiddleRms(closed), 0.5 * MiddleRms(base));
}

// ---- normalise, easy loop -------------------------------------------------------------------

TEST(Normalise, ScalesThePeakTo32765) {
  struct Case {
    const char* name;
    Samples in, want;
  };
  const Case cases[] = {
      {"negative full scale peak", {-32768, 16384, 1}, {-32765, 16382, 0}},
      {"small peak", {1024, -512, 0}, {32765, -16382, 0}},
      {"silence stays silence", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Apply([](auto s, auto d, int L) { qor_Normalise(s, d, L); }, c.in), c.want);
  }
}

TEST(EasyLoop, CrossFadesBothEndsWithTheOtherHalf) {
  // With full smooth the fades span half the sound each; a ramp meets its other half so that
  // every sample becomes the middle value.
  const Samples ramp{0, 100, 200, 300, 400, 500, 600, 700};
  EXPECT_EQ(Apply([](auto s, auto d, int L) { qor_EasyLoop(s, d, L, 1.0); }, ramp), Samples(8, 400));
  EXPECT_EQ(Apply([](auto s, auto d, int L) { qor_EasyLoop(s, d, L, 0.0); }, ramp), ramp);
}

// ---- reverb, chorus -------------------------------------------------------------------------

TEST(Reverb, FullDryReturnsTheSource) {
  const Samples src = TestSignal(3000);
  EXPECT_EQ(Apply([](auto s, auto d, int L) { qor_Reverb(s, d, L, 1, 1.0, 1.0, 0.5); }, src), src);
}

TEST(Reverb, EchoesAtTheFourTapsAndAgainFromItsOwnOutput) {
  // Filtration 0.5 makes each tap the plain delayed sample. An impulse at 10 echoes at the four
  // tap lengths with gains -0.1, +0.2, -0.3, +0.4, and the +0.4 echo echoes again.
  Samples src(700, 0);
  src[10] = 10000;
  const Samples wet = Apply([](auto s, auto d, int L) { qor_Reverb(s, d, L, 1, 1.0, 0.0, 0.5); }, src);
  struct Case {
    int n;
    int16_t want;
  };
  const Case cases[] = {{10, 10000}, {202, 4000}, {240, -3000}, {387, 2000}, {451, -1000}, {394, 1600}};
  for (const Case& c : cases) EXPECT_EQ(wet[c.n], c.want) << c.n;
  EXPECT_EQ(wet[300], 0);
}

TEST(Reverb, SizeZeroReadsTheNextSampleAsZeroAtTheEnd) {
  // With size 0 every tap reads g*Y[n+1] + Y[n]; at the last sample Y[n+1] is past the end.
  int16_t src[3] = {1000, 0, 30000};  // the third sample is not part of the source
  int16_t dst[2] = {};
  qor_Reverb(src, dst, 2, 0, 1.0, 0.0, 1.0);
  EXPECT_EQ(dst[0], 1400);  // 1000 + 0.4 * (0.5 * 0 + 1000)
  EXPECT_EQ(dst[1], 0);
}

TEST(Chorus, OneUndelayedVoiceDoublesTheSound) {
  const Samples src = TestSignal(200, 3);
  const Samples out =
      Apply([](auto s, auto d, int L) { qor_Chorus(s, d, L, 1, 0, 127, 0, 64); }, src);
  // V = 64 halves: 2 * X * 64 / 128 = X. The first sample's voice sits at 0, which is not
  // inside the sound (0 < q is required), so it keeps only the dry half.
  EXPECT_EQ(out[0], static_cast<int16_t>(src[0] * 64.0 / 128));
  for (int n = 1; n < 200; ++n) ASSERT_EQ(out[n], src[n]) << n;
}

TEST(Chorus, NoVoicesGivesTheDrySoundAtTheAmp) {
  const Samples src = TestSignal(100);
  const Samples unity = Apply([](auto s, auto d, int L) { qor_Chorus(s, d, L, 0, 127, 127, 127, 128); }, src);
  const Samples half = Apply([](auto s, auto d, int L) { qor_Chorus(s, d, L, 0, 127, 127, 127, 64); }, src);
  EXPECT_EQ(unity, src);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(half[n], static_cast<int16_t>(src[n] * 64.0 / 128)) << n;
}

TEST(Chorus, DelayedVoicesInterpolateBetweenSamples) {
  // Two voices at phases 0 and pi with speed 0: both sit (almost) undelayed, so with V = 128 the
  // output is (X + 2X) / 2 = 1.5 X inside, except where the voice at exactly 0 is excluded.
  const Samples src(50, 1000);
  const Samples out = Apply([](auto s, auto d, int L) { qor_Chorus(s, d, L, 2, 10, 0, 0, 128); }, src);
  for (int n = 2; n < 50; ++n) EXPECT_NEAR(out[n], 1500, 1) << n;
}

// ---- the example sample ---------------------------------------------------------------------

// examples/effects.tsm: a saw through nine stages, eight of them effects. Each effect stage must
// run and change the sound it is given, and the closing qor_Normalise brings the peak to 32765.
TEST(EffectsExample, EveryEffectStageShapesTheSound) {
  auto ws = CreateSampleWorkspace();
  ASSERT_EQ(LoadSingleSample(*ws, test::SourcePath("examples/effects.tsm")), "");
  const int count = ws->stageCount[0];
  ASSERT_EQ(count, 9);
  RunProgram(*ws);
  EXPECT_EQ(ws->lastRun.ran, count);
  EXPECT_EQ(ws->lastRun.unavailable, 0);
  const int32_t L = ws->length[0];
  int effects = 0;
  for (int s = 0; s < count; ++s) {
    const int32_t code = ws->programs[0].stage[s].operation;
    if (code < sample_op::FirstEffect || code > sample_op::LastEffect) continue;
    ++effects;
    SCOPED_TRACE(StageLine(ws->programs[0].stage[s], s));
    const int16_t* in = StageArea(*ws, s - 1, L);
    const int16_t* out = StageArea(*ws, s, L);
    EXPECT_FALSE(std::equal(in, in + L, out)) << "the stage left its input as it was";
  }
  EXPECT_EQ(effects, 8);
  const int16_t* sample = SlotSample(*ws, 0);
  int peak = 0;
  for (int n = 0; n < L; ++n) peak = std::max(peak, std::abs(int{sample[n]}));
  EXPECT_EQ(peak, 32765);
}

}  // namespace
}  // namespace terra
