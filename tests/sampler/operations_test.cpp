// The stage operations 0..28 called directly on small areas: each one's defining behaviour and
// the edges worth pinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sample_fixture.h"
#include "sampler/sample_program.h"
#include "sampler/stage_operations.h"

namespace terra {
namespace {

using Samples = std::vector<int16_t>;
// Radians per sample for one hertz at 44100 samples a second, with 3.14 for pi. The tests compare
// whole 16-bit values, so a more exact pi here could move a truncated result by one.
constexpr double k = 6.28 / 44100;

// A busy deterministic signal over the whole range, both extremes included.
Samples Busy(int L) {
  // L must be at least 1, because s[0] is written unconditionally further down. The unsigned seed
  // wraps by definition, so each call with the same L returns the same samples.
  Samples s(L);
  uint32_t seed = 7;
  for (int i = 0; i < L; ++i) {
    seed = seed * 214013u + 2531011u;
    s[i] = static_cast<int16_t>(seed >> 16);
  }
  s[0] = -32768;
  if (L > 1) s[1] = 32767;
  return s;
}

Samples Filled(int L, int16_t v) { return Samples(L, v); }

// The workspace is built on the first call and lives until the process ends, so the returned
// reference stays valid and the tests share one set of tables.
const WaveTables& Tables() {
  static const auto ws = CreateSampleWorkspace();
  return ws->tables;
}

TEST(Oscillators, SinusStartsAtZeroAndFollowsItsFormula) {
  // Starts at 1, so the 0 expected at index 0 proves that the sample was written.
  Samples cur(100, 1);
  sample::Sinus(cur.data(), 100, 440, 255, 0);
  EXPECT_EQ(cur[0], 0);
  EXPECT_EQ(cur[25], static_cast<int16_t>(std::trunc(255.0 * 32767 * std::sin(11000 * k) / 256)));
  // A phase of 64/256 is 90 degrees, taken with 3.14 for pi.
  sample::Sinus(cur.data(), 100, 440, 255, 64);
  EXPECT_EQ(cur[0], static_cast<int16_t>(255.0 * 32767 * std::sin(90 * 3.14 / 180) / 256));
  sample::AbsSinus(cur.data(), 100, 440, 255, 0);
  for (int i = 0; i < 100; ++i) ASSERT_GE(cur[i], 0);
  // 440 * 60 = 26400, and 26400 * k is about 3.76 radians, past pi. The plain sine is negative
  // there, so this index shows the sign being removed.
  EXPECT_EQ(cur[60], static_cast<int16_t>(255.0 * 32767 * std::fabs(std::sin(26400 * k)) / 256));
}

TEST(Oscillators, TableOscillatorReadsOneEntryPerSample) {
  const WaveTables& t = Tables();
  struct Case {
    const char* name;
    const int32_t* table;
    int32_t f, a, ph;
    int i;
    int16_t want;
  };
  // The phase starts the index at ph * 256. For ph = 128 that is entry 32768, where the saw holds
  // -1; -255 / 256 truncates to 0, while an arithmetic shift would give -1. For ph = 96 it is
  // entry 24576, and the triangle, rising by 2 per entry from -32767, holds 16385.
  const Case cases[] = {
      {"saw with f = 0, ph = 128 rounds -a/256 to 0", t.saw, 0, 255, 128, 500, 0},
      {"saw at its start", t.saw, 440, 255, 0, 0, 32639},
      {"square, full amplitude", t.square, 440, 255, 0, 10, 32639},
      {"square's lower half", t.square, 0, 255, 128, 3, -32639},
      {"triangle on its way up", t.triangle, 0, 255, 96, 0, (16385 * 255) / 256},
      // 44099 * 1760 * 65536/44100 wraps many times: the index keeps its low 16 bits.
      {"index wraps", t.saw, 1760, 255, 0, 44099,
       static_cast<int16_t>((t.saw[static_cast<int64_t>(44099.0 * 1760 * 1.486077097505669) & 0xFFFF] * 255) / 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The area ends exactly at the checked index, so each case also covers the last sample
    // written. The fill of 7 matches no expected value.
    Samples cur(c.i + 1, 7);
    sample::TableOscillator(c.table, cur.data(), c.i + 1, c.f, c.a, c.ph);
    EXPECT_EQ(cur[c.i], c.want);
  }
  Samples noise(3);
  sample::Noise(t.noise, noise.data(), 3, 0, 256);
  EXPECT_EQ(noise[2], t.noise[0]);  // f = 0 holds the first entry; a = 256 is unity
}

TEST(Generators, AdditivePacksFollowTheirFormulas) {
  const int L = 2000;
  Samples cur(L);
  sample::SinPack(cur.data(), L);
  EXPECT_EQ(cur[0], 0);
  const int i = 777;
  // 0.0032040816326530616 is 22.5 * k. The partials are not all octaves of one another (22.5
  // beside 55, 1720 beside 880), and rounding them to neat octaves would break the exact
  // comparison.
  const double want = (std::sin(i * 0.0032040816326530616) + std::sin(220.0 * i * k) + std::sin(110.0 * i * k) +
                       std::sin(55.0 * i * k)) * 6096 +
                      std::sin(3440.0 * i * k) * 96 + std::sin(1720.0 * i * k) * 196 +
                      std::sin(880.0 * i * k) * 1396 + std::sin(440.0 * i * k) * 2096;
  EXPECT_EQ(cur[i], static_cast<int16_t>(want));

  // SinPack2 with one harmonic is a sine of amplitude a1/256 * 32767/6.
  const int32_t one[6] = {255, 0, 0, 0, 0, 0};
  sample::SinPack2(cur.data(), L, 330, one);
  EXPECT_EQ(cur[i], static_cast<int16_t>(255 * std::sin(330.0 * i * k) / 256 * 5461.166666666666));

  // SSawPack sums whole-number shares of the soft saw, then divides by 6.
  const int32_t two[6] = {200, 0, 100, 0, 0, 0};
  const int32_t* soft = Tables().softSaw;
  sample::SSawPack(soft, cur.data(), L, 220, two);
  const double u = 220.0 * i;
  // Each share is cut to a whole number before the sum; adding first and dividing once could
  // differ by one. The factor in the next line is three times this one, since the third amplitude
  // belongs to the third harmonic.
  const int64_t a = (200LL * soft[static_cast<int64_t>(u * 1.486077097505669) & 0xFFFF]) / 256;
  const int64_t b = (100LL * soft[static_cast<int64_t>(u * 4.458231292517007) & 0xFFFF]) / 256;
  EXPECT_EQ(cur[i], (a + b) / 6);

  sample::BaseDrum(cur.data(), L);
  EXPECT_EQ(cur[0], 0);
  EXPECT_NE(cur[100], 0);
}

TEST(Generators, SinPackSlideFallsToThirtyHertzAndNoFurther) {
  const int L = 3000;
  Samples steady(L), falling(L), rising(L);
  sample::SinPackSlide(steady.data(), L, 128, 30);   // speed 128: no slide
  // The start frequency is itself 30 Hz, so a downward slide is held at the limit from the
  // beginning and must match the steady run sample for sample.
  sample::SinPackSlide(falling.data(), L, 255, 30);  // would fall below 30 Hz at once
  EXPECT_EQ(falling, steady);
  sample::SinPackSlide(rising.data(), L, 0, 30);  // f(i) = 30 + i/2
  // An odd index makes the rounding visible: 1001 / 2 counts as 500, not 500.5, which gives 530
  // Hz. The phase is the index times the current frequency, not a running sum of past frequencies.
  const int i = 1001;
  const double e = i * (30.0 + 500);
  const double want = (std::sin(e * k / 8) + std::sin(e * k / 16) + std::sin(e * k / 2) + std::sin(e * k / 4)) * 6096 +
                      std::sin(e * k) * 2096 + std::sin(2 * e * k) * 1396 + std::sin(4 * e * k) * 196 +
                      std::sin(8 * e * k) * 96;
  EXPECT_EQ(rising[i], static_cast<int16_t>(want));
}

TEST(Mixer, CombinesTwoStagesByMode) {
  const Samples full = Filled(4, 32767), half = Filled(4, 16000), neg = Filled(4, -20000), small = Filled(4, 512);
  struct Case {
    const char* name;
    const Samples& a;
    const Samples& b;
    int32_t a1, a2, mode;
    int16_t want;
  };
  // A gain of 256 is unity. At 255, 32767 becomes 32639, and two of those make 65278, which mode 0
  // clamps and mode 1 wraps to -258. Mode 3 divides the product of the shares by 256: 512 * 16000
  // / 256 = 32000. The lower clamp is -32767, not -32768.
  const Case cases[] = {
      {"sum clamps", full, full, 255, 255, 0, 32767},
      {"sum, unity", half, neg, 256, 256, 0, -4000},
      {"mode 1 wraps instead of clipping", full, full, 255, 255, 1, static_cast<int16_t>(65278 - 65536)},
      {"difference of shares", half, neg, 128, 128, 2, 8000 + 10000},
      {"difference clamps", full, neg, 255, 255, 2, 32767},
      {"product of shares", small, half, 256, 256, 3, 32000},
      {"product clamps low", full, neg, 256, 256, 3, -32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Samples cur(4, 5);
    sample::Mixer(c.a.data(), c.b.data(), cur.data(), 4, c.a1, c.a2, 0, 0, c.mode);
    EXPECT_EQ(cur, Filled(4, c.want));
  }
  Samples cur(4, 5);
  sample::Mixer(full.data(), full.data(), cur.data(), 4, 128, 128, 0, 0, 4);
  EXPECT_EQ(cur, Filled(4, 5)) << "modes 4..255 write nothing";
}

TEST(Mixer, OffsetsStartLaterAndWrap) {
  const Samples a = {1, 2, 3, 4}, b = {10, 20, 30, 40};
  Samples cur(4);
  // The first source is read from index 3 and the second from index 1, each wrapping on its own: a
  // gives 4, 1, 2, 3 and b gives 20, 30, 40, 10.
  sample::Mixer(a.data(), b.data(), cur.data(), 4, 256, 256, 3, 1, 0);
  EXPECT_EQ(cur, (Samples{4 + 20, 1 + 30, 2 + 40, 3 + 10}));
  sample::Mixer(a.data(), b.data(), cur.data(), 4, 256, 0, 4, 8192, 0);  // not below L: from 0
  EXPECT_EQ(cur, a);
}

TEST(Morf, MovesFromTheSecondStageToTheFirst) {
  const int L = 10;
  const Samples first = Filled(L, 10000), second = Filled(L, -10000);
  Samples cur(L);
  sample::Morf(first.data(), second.data(), cur.data(), L);
  EXPECT_EQ(cur[0], -10000);
  EXPECT_EQ(cur[5], 0);
  // The weight of the first stage is i / L, so it never reaches 1: the last sample is 9000 - 1000
  // = 8000, not 10000.
  EXPECT_EQ(cur[9], 8000);  // t = 0.9
}

TEST(Env, ScalesBetweenTwoPointsAndLeavesTheRestAsCopied) {
  const int L = 100;
  const Samples src = Filled(L, 10000);
  Samples cur(L);
  sample::Env(src.data(), cur.data(), L, 40, 64, 40, 0);
  EXPECT_EQ(cur, src) << "an empty range leaves the copy";
  // With L = 100 a percentage equals an index. The start is included and the end is not, so index
  // 70 keeps its copied value.
  sample::Env(src.data(), cur.data(), L, 20, 64, 70, 0);
  EXPECT_EQ(cur[19], 10000);
  EXPECT_EQ(cur[20], 10000);  // gain 64 is unity
  EXPECT_EQ(cur[45], 5000);   // halfway down
  // The gain stays fractional: one step before the end it is 64 / 50 = 1.28, and 10000 * 1.28 / 64
  // = 200. A whole-number gain of 1 would give 156.
  EXPECT_EQ(cur[69], 200);
  EXPECT_EQ(cur[70], 10000);
  sample::Env(src.data(), cur.data(), L, 0, 255, 100, 255);
  EXPECT_EQ(cur[50], 32767) << "nearly four times, clamped";
}

TEST(Eq, SixBandsScaledByTheirShareOfTheGains) {
  const int L = 1200;
  const Samples src = Busy(L);
  Samples cur(L, 99);
  // Gains that add up to 0 leave no total to divide by, so this case needs its own result. The
  // fill of 99 shows that the silence is really written.
  const int32_t zero[6] = {0, 0, 0, 0, 0, 0};
  sample::Eq(src.data(), cur.data(), L, zero);
  EXPECT_EQ(cur, Samples(L, 0)) << "all gains 0: silence";

  // Gains 128 each: n = trunc(391680 / 768) = 510. Rebuild the sum band by band.
  const int32_t flat[6] = {128, 128, 128, 128, 128, 128};
  sample::Eq(src.data(), cur.data(), L, flat);
  const int32_t windows[6][2] = {{5, 35}, {35, 70}, {70, 100}, {100, 150}, {150, 250}, {250, 400}};
  const int32_t scale[6] = {510, 510, 510, 510, 1020, 1530};
  std::vector<double> want(L, 0);
  for (int b = 0; b < 6; ++b) {
    // The ring is static and keeps its contents between bands and calls, so it must be reset
    // before each band or the previous band's samples would leak into the sums.
    static sample::BandRing ring;
    ring.Reset();
    ring.w1 = windows[b][0];
    ring.w2 = windows[b][1];
    for (int i = 0; i < L; ++i) {
      const int16_t v = static_cast<int16_t>(ring.Step(src[i]));
      // The running sum is clamped and truncated after every band, so the order of the bands
      // matters and adding all six before one rounding could give other values.
      want[i] = std::trunc(std::clamp(128.0 * scale[b] * v / 65536 + want[i], -32767.0, 32767.0));
    }
  }
  // Indices 399 and 400 lie on either side of the point where the widest window, 400 samples, is
  // full.
  for (int i : {0, 1, 50, 399, 400, 1199}) EXPECT_EQ(cur[i], want[i]) << i;
}

TEST(BandRing, TwoRunningBoxAverages) {
  static sample::BandRing ring;
  ring.Reset();
  ring.w1 = 1;
  ring.w2 = 3;
  // A step of 1200: each sum holds its window's last W samples and is divided by W + 1.
  const int32_t want[] = {600 - 300, 600 - 600, 600 - 900, 600 - 900};
  for (int32_t w : want) EXPECT_EQ(ring.Step(1200), w);
}

TEST(Pluck, NegativeShortWindowIsOneSample) {
  // f1 = f2 = 0 with bandwidth 50: the short window would be -50; it is taken as 0.
  const int L = 300;
  const Samples src = Filled(L, 1000);
  Samples cur(L);
  sample::Pluck(src.data(), cur.data(), L, 0, 0, 50);
  EXPECT_EQ(cur[0], -19);  // 0 - 1000/51
  EXPECT_EQ(cur[299], -980);  // 0 - 50 * 1000/51: the long box holds its 50 samples
  // The source begins with -32768, yet no output sample may take that value.
  const Samples loud = Busy(L);
  sample::Pluck(loud.data(), cur.data(), L, 100, 0, 50);
  for (int16_t v : cur) ASSERT_NE(v, -32768);
}

TEST(PointOperations, ReverseInvertVRollCompress) {
  const Samples src = {-32768, -100, 0, 3, 32767};
  const int L = 5;
  Samples cur(L);
  sample::Reverse(src.data(), cur.data(), L);
  EXPECT_EQ(cur, (Samples{32767, 3, 0, -100, -32768}));
  sample::Invert(src.data(), cur.data(), L);
  // Negating -32768 gives 32768, which does not fit in 16 bits and comes back as -32768.
  EXPECT_EQ(cur, (Samples{-32768, 100, 0, -3, -32767}));
  sample::VRoll(src.data(), cur.data(), L, 127);
  EXPECT_EQ(cur, (Samples{-32766, -100, 0, 3, 32767})) << "no offset; -32768 is still folded";
  sample::VRoll(src.data(), cur.data(), L, 255);  // + 65536, folded once at each edge
  // Folding mirrors a value about 32767 and then about -32767. -100 + 65536 = 65436 becomes 65534
  // - 65436 = 98. 32767 + 65536 = 98303 becomes -32769 after the upper fold and -32765 after the
  // lower one, so both folds are needed, in that order.
  EXPECT_EQ(cur, (Samples{32766, 98, -2, -5, -32765}));
  sample::Compress(src.data(), cur.data(), L, 255);
  EXPECT_EQ(cur, src) << "strength 255 returns the source";
  sample::Compress2(src.data(), cur.data(), L, 255);
  EXPECT_EQ(cur, src);
}

TEST(Compress, RaisesSmallSignalsAndHoldsTheOverflowAtTheEdge) {
  const Samples src = {1000, 16384, -16384, 32767};
  Samples cur(4);
  sample::Compress(src.data(), cur.data(), 4, 0);
  EXPECT_EQ(cur[0], static_cast<int16_t>(1000 * 4 * (31768.0 / 32678)));
  EXPECT_EQ(cur[1], 32767) << "16384 * 4 * 16384/32678 = 32857 would wrap";
  EXPECT_EQ(cur[2], -32768);
  // The gain falls as the level rises, so at strength 0 a full-scale sample drops to 4 while 1000
  // grows to 3888.
  EXPECT_EQ(cur[3], static_cast<int16_t>(32767 * 4 * (1.0 / 32678)));
  sample::Compress2(src.data(), cur.data(), 4, 0);
  const double u = (32768 - 1000) / 32678.0;
  EXPECT_EQ(cur[0], static_cast<int16_t>(1000 * (4 * (u * u))));
}

TEST(Reverb, EchoesRepeatEveryDelay) {
  const int L = 400;
  Samples src(L, 0);
  // The gain is 1 for i from 65 to 128, so an impulse at 70 keeps its first echoes in that range.
  // Each echo is then a 64th of the one before, truncated: 6400, 100, 1, 0.
  src[70] = 6400;
  Samples cur(L);
  sample::Reverb(src.data(), cur.data(), L, 20, 10, 255);  // gain trunc(255 i / 16384) = 1 here
  EXPECT_EQ(cur[70], 6400);
  EXPECT_EQ(cur[90], 100);
  EXPECT_EQ(cur[110], 1);  // the echo of the echo
  EXPECT_EQ(cur[130], 0);
  sample::Reverb(src.data(), cur.data(), L, 400, 255, 255);
  EXPECT_EQ(cur, src) << "a delay of a whole length only copies";
}

TEST(Resample, PlaysSlowerOrFaster) {
  const int L = 44100;
  Samples src(L);
  // Below index 30000 the value is the source index itself, so an output sample tells directly
  // which source sample was read. The modulo keeps the ramp within 16 bits.
  for (int i = 0; i < L; ++i) src[i] = static_cast<int16_t>(i % 30000);
  Samples cur(L);
  // The parameter counts hundreds of hertz, so 441 means 44100 Hz and a step of exactly one source
  // sample.
  sample::Resample(src.data(), cur.data(), L, 441);
  EXPECT_EQ(cur, src);
  sample::Resample(src.data(), cur.data(), L, 1);  // 100/44100 of the speed: 101 source samples
  // Position 440 * 100 / 44100 is about 0.998 and still reads sample 0: positions are truncated,
  // with no interpolation.
  EXPECT_EQ(cur[440], 0);
  EXPECT_EQ(cur[441], 1);
  EXPECT_EQ(cur[44099], 99);
  sample::Resample(src.data(), cur.data(), L, 882);  // twice as fast, then silence
  EXPECT_EQ(cur[100], src[200]);
  EXPECT_EQ(cur[22049], src[44098]);
  EXPECT_EQ(cur[22050], 0);
}

TEST(TimeShifts, ShiftAndRollByPercent) {
  const int L = 1000;
  const Samples src = Busy(L);
  Samples cur(L);
  struct Case {
    const char* name;
    void (*op)(const int16_t*, int16_t*, int, int32_t);
    int32_t percent;
    int i;
    int16_t want;
  };
  // The offset is (percent - 50) * 2 percent of the length: 75 gives +500 and 25 gives -500 for L
  // = 1000. At 75, index 500 asks for sample 1000, the first past the end, where Shift gives 0 and
  // Roll returns to sample 0. As src[0] is -32768, the two cannot be confused.
  const Case cases[] = {
      {"shift 50 stays", sample::Shift, 50, 123, src[123]},
      {"shift 75 moves half a length on", sample::Shift, 75, 100, src[600]},
      {"shift 75 runs out into silence", sample::Shift, 75, 500, 0},
      {"shift 25 starts silent", sample::Shift, 25, 499, 0},
      {"shift 25 then the start", sample::Shift, 25, 500, src[0]},
      {"roll 75 wraps", sample::Roll, 75, 500, src[0]},
      {"roll 0 is a whole turn", sample::Roll, 0, 321, src[321]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.op(src.data(), cur.data(), L, c.percent);
    EXPECT_EQ(cur[c.i], c.want);
  }
  sample::Shift(src.data(), cur.data(), L, 100);
  EXPECT_EQ(cur, Samples(L, 0)) << "shift 100 moves it out entirely";
  sample::Roll(src.data(), cur.data(), L, 100);
  EXPECT_EQ(cur, src) << "roll 100 reproduces the source";
}

TEST(Modulation, FlangerAndVibratoAtRestAndAtTheEdges) {
  const int L = 64;
  const Samples src = Busy(L);
  Samples cur(L);
  sample::Flanger(src.data(), cur.data(), L, 1, 0);  // no depth: the two taps coincide
  EXPECT_EQ(cur, src);
  sample::Vibrato(src.data(), cur.data(), L, 1, 0);
  for (int i = 0; i < L; ++i) ASSERT_EQ(cur[i], static_cast<int16_t>(0.5 * src[i]));  // half, toward 0
  // Deep and fast: taps swing far before the start and past the end; those read silence or 0.
  sample::Vibrato(src.data(), cur.data(), L, 255, 255);
  // The sine is about 0.062 here, so the tap lands near 103, past the 64 samples, and the expected
  // value is half of src[0].
  const double q = 40 + 4.0 * 255 * std::sin(255 * (40.0 / L) * 0.09817246875);
  EXPECT_EQ(cur[40], q >= L ? static_cast<int16_t>(0.5 * src[0]) : q < 0 ? 0 : static_cast<int16_t>(0.5 * src[int(q)]));
  sample::Flanger(src.data(), cur.data(), L, 255, 255);
  const double g = 255 * std::sin(255 * (40.0 / L) * 0.09817246875) / 2;
  // Positions between -1 and 0 truncate to index 0 and still read src[0]; only from -1 down is the
  // tap silent. Here the swing is about 7.9, so the taps read samples 32 and 47.
  const auto tap = [&](double x) { return x >= L ? src[0] : (x <= -1 ? 0 : src[int(x)]); };
  EXPECT_EQ(cur[40], static_cast<int16_t>(0.5 * tap(40 - g) + 0.5 * tap(40 + g)));
}

}  // namespace
}  // namespace terra
