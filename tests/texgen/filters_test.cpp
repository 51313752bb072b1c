// Filters and distortions: their defining behaviour, the orders of evaluation results depend on,
// and the borders and parameter edges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/image_file.h"
#include "texgen/filters.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A reproducible noisy picture (all four bytes vary).
void FillNoise(TextureFixture& f, int layer, uint32_t seed) {
  uint32_t s = seed;
  uint32_t* l = f.Layer(layer);
  for (int i = 0; i < f.S() * f.S(); ++i) {
    s = s * 1664525u + 1013904223u;
    l[i] = s ^ (s >> 13);
  }
}

std::vector<uint32_t> Copy(TextureFixture& f, int layer) {
  const uint32_t* l = f.Layer(layer);
  return std::vector<uint32_t>(l, l + f.S() * f.S());
}

// ---- blurs ---------------------------------------------------------------------------------------

// The blur family written out literally: three zones of S*S pixels, bytes outside them 0, pairs
// of pixels read before either is written, each byte built by saturating additions in order.
std::vector<uint32_t> ReferenceBlur(const std::vector<uint32_t>& P, int S, int passes, int bright,
                                    bool motion) {
  const int64_t N = int64_t{S} * S;
  std::vector<uint8_t> z(static_cast<size_t>(3 * N * 4), 0);
  std::memcpy(z.data() + N * 4, P.data(), static_cast<size_t>(N) * 4);
  auto byte = [&](int64_t n, int ch) -> int {  // n counts pixels from the start of zone 1
    const int64_t i = n + N;
    return (i < 0 || i >= 3 * N) ? 0 : z[static_cast<size_t>(i * 4 + ch)];
  };
  auto sat = [](int a, int b) { return std::min(a + b, 255); };
  for (int i = 0; i < passes; ++i) {
    for (int64_t n = -S; n < N + S; n += 2) {
      int out[2][3];
      for (int k = 0; k < 2; ++k)
        for (int ch = 0; ch < 3; ++ch) {
          const int64_t m = n + k;
          int v = 0;
          if (!motion) {
            v = sat(v, byte(m + (((i + 1) >> 3) + 1) * S, ch) >> 1);
            v = sat(v, byte(m + i, ch) >> 3);
            v = sat(v, byte(m - i, ch) >> 3);
            v = sat(v, byte(m - (i + 1) * int64_t{S}, ch) >> 3);
          } else {
            v = sat(v, byte(m, ch) >> 1);
            v = sat(v, byte(m + i, ch) >> 3);
            v = sat(v, byte(m - i, ch) >> 3);
            v = sat(v, byte(m, ch) >> 3);
          }
          v = sat(v, bright);
          v = sat(v, byte(m, ch) >> 3);
          out[k][ch] = v;
        }
      for (int k = 0; k < 2; ++k)
        for (int ch = 0; ch < 3; ++ch) z[static_cast<size_t>((n + k + N) * 4 + ch)] = uint8_t(out[k][ch]);
    }
  }
  std::vector<uint32_t> L(static_cast<size_t>(N));
  std::memcpy(L.data(), z.data() + N * 4, static_cast<size_t>(N) * 4);
  return L;
}

TEST(Blur, NoPassesLeaveTheLayerUnchanged) {
  for (int op : {kOpBlur, kOpMotionBlur}) {
    SCOPED_TRACE(OperationEntry(op).name);
    TextureFixture f(64);
    FillNoise(f, 0, 7);
    f.Run(op, {0, 200});
    EXPECT_EQ(Copy(f, 1), Copy(f, 0));
  }
}

TEST(Blur, MotionBlurFirstPassTruncatesHalvesAndEighthsBeforeAdding) {
  struct Case {
    const char* name;
    uint32_t in;
    int brightness;
    uint32_t want;
  };
  const Case cases[] = {{"255 becomes 251", 255, 0, 251},
                        {"8 stays 8", 8, 0, 8},
                        {"brightness added", 100, 10, 50 + 4 * 12 + 10},
                        {"brightness saturates", 200, 200, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(32);
    f.Fill(0, Px(0x5A, c.in, c.in, c.in));
    f.Run(kOpMotionBlur, {1, c.brightness});
    EXPECT_EQ(f.Pixel(1, 13, 9), Px(0x5A, c.want, c.want, c.want));
  }
}

// Pass counts cover the pair-wise passes (offsets 1..3), the wider ones, and passes whose reach
// runs beyond the work area's padding at the smallest size.
TEST(Blur, MatchesTheZoneDefinitionAndKeepsAlpha) {
  struct Case {
    const char* name;
    int op, size, passes, brightness;
  };
  const Case cases[] = {{"blur 1", kOpBlur, 32, 1, 0},          {"blur 3 bright", kOpBlur, 32, 3, 9},
                        {"blur 12", kOpBlur, 64, 12, 0},        {"blur 45, reach beyond", kOpBlur, 32, 45, 3},
                        {"blur 255", kOpBlur, 32, 255, 0},      {"motion 5", kOpMotionBlur, 64, 5, 1},
                        {"motion 255", kOpMotionBlur, 32, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(c.size);
    FillNoise(f, 0, 99);
    const std::vector<uint32_t> P = Copy(f, 0);
    f.Run(c.op, {c.passes, c.brightness});
    const std::vector<uint32_t> want = ReferenceBlur(P, c.size, c.passes, c.brightness, c.op == kOpMotionBlur);
    const std::vector<uint32_t> got = Copy(f, 1);
    ASSERT_EQ(got, want);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i] >> 24, P[i] >> 24) << i;
  }
}

TEST(Blur, RadialBlurAveragesTowardTheCentreAndReadsZeroPastTheEnd) {
  TextureFixture f(32);
  f.Fill(0, Px(0x11, 200, 200, 200));
  f.Run(kOpRadialBlur, {0, 0});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));
  f.Run(kOpRadialBlur, {1, 0});  // strength 0: every pixel samples around itself
  EXPECT_EQ(f.Pixel(1, 10, 10), Px(0x11, 200, 200, 200));  // a flat neighbourhood
  EXPECT_EQ(f.Pixel(1, 10, 31), Px(0x11, 175, 175, 175));  // the row below is outside: 7/8
  EXPECT_EQ(f.Pixel(1, 0, 10), Px(0x11, 200, 200, 200));   // column 0 is skipped
  EXPECT_EQ(f.Pixel(1, 10, 0), Px(0x11, 200, 200, 200));   // row 0 too
}

// ---- geometric distortions -----------------------------------------------------------------------

TEST(RotorZoom, IdentityAtTheCentreShiftsOtherwiseAndBlacksOutTheRest) {
  TextureFixture f(256);
  FillNoise(f, 0, 3);
  f.Run(kOpRotorZoom, {128, 128, 0, 64, 64, 64});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));

  f.Run(kOpRotorZoom, {129, 128, 0, 64, 64, 64});  // one pixel further: the picture moves right
  for (int y : {0, 100, 255}) {
    EXPECT_EQ(f.Pixel(1, 0, y), f.Pixel(0, 0, y) & 0xFF000000u);  // black, alpha kept
    for (int x : {1, 77, 255}) EXPECT_EQ(f.Pixel(1, x, y), (f.Pixel(0, x, y) & 0xFF000000u) |
                                                                (f.Pixel(0, x - 1, y) & 0xFFFFFFu));
  }
}

TEST(RotorZoom, TransformWorksBetweenSeparateBuffers) {
  const int S = 32;
  std::vector<uint32_t> src(S * S), dst(S * S, 0xFF123456u);
  for (int i = 0; i < S * S; ++i) src[i] = static_cast<uint32_t>(i) * 2654435761u;
  const int32_t half[6] = {128, 128, 0, 32, 64, 64};  // zoom 32/64: each source pixel twice
  RotorZoomTransform(src.data(), dst.data(), S, half);
  int inside = 0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const uint32_t v = dst[x + y * S];
      EXPECT_EQ(v >> 24, 0xFFu);  // the target's own alpha
      if ((v & 0xFFFFFF) != 0) ++inside;
    }
  EXPECT_EQ(inside, S * S);  // the enlarged centre covers the whole target
  EXPECT_EQ(dst[5 + 7 * S] & 0xFFFFFF, dst[4 + 7 * S] & 0xFFFFFF);  // neighbours share a source
}

TEST(Roll, ShiftsMirrorsAndIgnoresUnknownMirrors) {
  TextureFixture f(64);
  FillNoise(f, 0, 5);
  f.Run(kOpRoll, {255, 127, 0});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));  // offsets S and 0

  const int S = 64;
  // p1 = 63: offset 16; p2 = 127: vertical 0. Mirror 3 turns the result about both axes.
  f.Run(kOpRoll, {63, 127, 3});
  for (int y : {0, 9, 63})
    for (int x : {0, 20, 47, 48, 63}) {
      const uint32_t src = f.Pixel(0, (x + 16) % S, y);
      const uint32_t at = f.Pixel(1, S - 1 - x, S - 1 - y);
      EXPECT_EQ(at & 0xFFFFFF, src & 0xFFFFFF);
      EXPECT_EQ(at >> 24, f.Pixel(0, S - 1 - x, S - 1 - y) >> 24);
    }
  // Vertical: p2 = 63 gives 2 * (64 - 32 - 16) = 32 rows.
  f.Run(kOpRoll, {255, 63, 2});
  EXPECT_EQ(f.Pixel(1, 5, S - 1 - 40) & 0xFFFFFF, f.Pixel(0, 5, (40 + 32) % S) & 0xFFFFFF);
}

TEST(Roll, MirrorOutsideTheTableLeavesTheLayer) {
  TextureFixture f(32);
  FillNoise(f, 0, 6);
  const std::vector<uint32_t> P = Copy(f, 0);
  std::vector<uint32_t> L = P;
  const int32_t p[7] = {10, 20, 4};
  TextureOpContext c = OperationContext(*f.ws, 32, 1, L.data(), P.data(), p, "", "");
  Roll(c);
  EXPECT_EQ(L, P);
}

TEST(Mozaic, RepeatsTheShrunkPicture) {
  TextureFixture f(64);
  FillNoise(f, 0, 8);
  f.Run(kOpMozaic, {0});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));
  f.Run(kOpMozaic, {1});
  for (int y : {0, 5, 31, 32, 63})
    for (int x : {0, 1, 33, 62}) {
      EXPECT_EQ(f.Pixel(1, x, y) & 0xFFFFFF, f.Pixel(0, 2 * x % 64, 2 * y % 64) & 0xFFFFFF);
      // Four copies of the colours; alpha stays P's own.
      EXPECT_EQ(f.Pixel(1, x, y) & 0xFFFFFF, f.Pixel(1, (x + 32) % 64, (y + 32) % 64) & 0xFFFFFF);
      EXPECT_EQ(f.Pixel(1, x, y) >> 24, f.Pixel(0, x, y) >> 24);
    }
}

// Mozaic read literally: pixel (x, y) shows P at ((p1 + 1) * x mod S, (p1 + 1) * y mod S).
TEST(Mozaic, MatchesTheDefinitionForEveryKindOfRepeat) {
  for (int S : {32, 256})
    for (int32_t p1 : {0, 1, 2, 3, 6, 7, 15, 100, 127, 255}) {
      SCOPED_TRACE(testing::Message() << "size " << S << " p1 " << p1);
      TextureFixture f(S);
      FillNoise(f, 0, 11);
      f.Run(kOpMozaic, {p1});
      std::vector<uint32_t> want(size_t(S) * S);
      for (int64_t y = 0; y < S; ++y)
        for (int64_t x = 0; x < S; ++x)
          want[x + y * S] = (f.Pixel(0, int(x), int(y)) & 0xFF000000u) |
                            (f.Pixel(0, int((p1 + 1) * x % S), int((p1 + 1) * y % S)) & 0xFFFFFFu);
      EXPECT_EQ(Copy(f, 1), want);
    }
}

// Map2dPShift2 read literally over a noisy map: destination n + 1 from map pixel n, wrapped.
// The products are formed in 64 bits as the plain loop does.
TEST(Map2dPShift, MatchesTheDefinitionOverANoisyMap) {
  struct Case {
    const char* name;
    int S;
    int32_t xs, xo, ys, yo;
  };
  const Case cases[] = {{"neutral strengths", 32, 0, 0, 0, 0},      {"defaults", 256, 32, 0, 32, 0},
                        {"strong with offsets", 64, 255, 77, 200, 255}, {"x only", 256, 128, 3, 0, 0},
                        {"y only", 32, 0, 0, 255, 31}, {"large, rows on threads", 512, 200, 9, 60, 250},
                        // called directly, past the sliders: negative, and too wide for 32-bit lanes
                        {"negative", 64, -200, -77, -31, -1000}, {"wide", 64, -(1 << 21), 5, 1 << 21, -(1 << 22)}};
  // Plain and AVX2 (gathering) rows, and at 512 the rows spread over threads or not.
  for (const Case& c : cases)
    for (int lanes : {0, 32})
      for (bool threads : {false, true}) {
    SCOPED_TRACE(testing::Message() << c.name << " lanes " << lanes << " threads " << threads);
    SetFilterLaneLimit(lanes);
    SetFilterThreads(threads);
    const int S = c.S;
    TextureFixture f(S);
    FillNoise(f, 0, 5);  // the map
    f.Run(kOpEmpty, {}, 1);
    FillNoise(f, 2, 6);
    f.ws->currentStep = 3;
    const std::vector<uint32_t> P = Copy(f, 2);
    std::memcpy(f.Layer(3), P.data(), P.size() * 4);
    int32_t p[7] = {1, c.xs, c.xo, c.ys, c.yo};
    TextureOpContext context = OperationContext(*f.ws, S, 3, f.Layer(3), f.Layer(2), p, "", "");
    Map2dPShift2(context);
    std::vector<uint32_t> want = P;
    const uint32_t* map = f.Layer(1);
    for (int64_t n = 0; n + 1 < int64_t{S} * S; ++n) {
      const int64_t x = (n + 1) % S, y = (n + 1) / S;
      const int64_t b = map[n] & 0xFF, g = (map[n] >> 8) & 0xFF;
      const int64_t sx = ((x + (b - S / 2) * c.xs / 128 + c.xo) % S + S) % S;
      const int64_t sy = ((y + c.ys * (g - S / 2) / 128 + c.yo) % S + S) % S;
      want[n + 1] = (P[n + 1] & 0xFF000000u) | (P[sx + sy * S] & 0xFFFFFFu);
    }
    EXPECT_EQ(Copy(f, 3), want);
  }
  SetFilterLaneLimit(32);
  SetFilterThreads(true);
}

TEST(Map2dPShift, NeutralMapKeepsPixelsAndTheMapIsOnePixelBehind) {
  TextureFixture f(256);
  // Layer 1: the map (blue = green = 128 = S/2); layer 2: the picture; Map2dPShift at step 3.
  f.Fill(0, Px(0, 0, 128, 128));
  f.Run(kOpEmpty, {}, 1);
  FillNoise(f, 2, 4);
  f.ws->currentStep = 3;
  std::memcpy(f.Layer(3), f.Layer(2), size_t(256) * 256 * 4);
  const int32_t p[7] = {1, 255, 255};
  RunCommand(*f.ws, kOpMap2dPShift, p);
  EXPECT_EQ(Copy(f, 3), Copy(f, 2));

  // Map pixel n moves destination n + 1: blue 192 with strength 128 means 64 columns right.
  f.Pixel(1, 9, 4) = Px(0, 0, 128, 192);
  f.Pixel(1, 255, 7) = Px(0, 0, 128 + 10, 128);  // green: rows; the last of a row moves the next
  std::memcpy(f.Layer(3), f.Layer(2), size_t(256) * 256 * 4);
  const int32_t q[7] = {1, 128, 128};
  RunCommand(*f.ws, kOpMap2dPShift, q);
  EXPECT_EQ(f.Pixel(3, 10, 4) & 0xFFFFFF, f.Pixel(2, 74, 4) & 0xFFFFFF);
  EXPECT_EQ(f.Pixel(3, 9, 4), f.Pixel(2, 9, 4));
  EXPECT_EQ(f.Pixel(3, 0, 8) & 0xFFFFFF, f.Pixel(2, 0, 18) & 0xFFFFFF);

  // Map2dPShift2 adds fixed offsets and wraps.
  std::memcpy(f.Layer(3), f.Layer(2), size_t(256) * 256 * 4);
  const int32_t r[7] = {1, 0, 250, 0, 3};
  RunCommand(*f.ws, kOpMap2dPShift2, r);
  EXPECT_EQ(f.Pixel(3, 0, 0), f.Pixel(2, 0, 0));  // pixel 0 keeps P
  EXPECT_EQ(f.Pixel(3, 20, 254) & 0xFFFFFF, f.Pixel(2, (20 + 250) % 256, 1) & 0xFFFFFF);
}

TEST(TwirlLenz, PixelsBeyondTheRadiusStayAndANeutralLensKeepsAll) {
  struct Case {
    const char* name;
    int op;
    std::initializer_list<int32_t> p;
    double cx, cy, radius;
  };
  const Case cases[] = {{"twirl", kOpTwirl, {128, 96, 100, 200, 64}, 32, 24, 16},
                        {"lens", kOpLenz, {64, 128, 250, 80}, 16, 32, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(64);
    FillNoise(f, 0, 11);
    f.Run(c.op, c.p);
    int changed = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double l = std::hypot(x - c.cx, y - c.cy);
        if (l > c.radius) {
          ASSERT_EQ(f.Pixel(1, x, y), f.Pixel(0, x, y)) << x << "," << y;
        }
        if (f.Pixel(1, x, y) != f.Pixel(0, x, y)) ++changed;
        ASSERT_EQ(f.Pixel(1, x, y) >> 24, f.Pixel(0, x, y) >> 24);
      }
    EXPECT_GT(changed, 100);
  }
  TextureFixture f(64);
  FillNoise(f, 0, 12);
  f.Run(kOpLenz, {128, 128, 128, 255});  // strength 128: scale 1 everywhere
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));
}

TEST(SinDistort, ZeroAmplitudesKeepThePictureAndRowWavesShiftColumns) {
  TextureFixture f(64);
  FillNoise(f, 0, 13);
  f.Run(kOpSinDistort, {0, 200, 0, 200});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));
  // Only the y amplitude: row y is shifted by m = trunc(Ay sin(y g k)) columns, rows stay.
  f.Run(kOpSinDistort, {0, 0, 255, 64});
  const int ay = 255 * 64 / 256, g = 64 * 256 / 64;
  for (int y : {0, 7, 30, 63}) {
    const int m = static_cast<int>(ay * std::sin(y * g * 0.000545138888888889));
    for (int x : {0, 31, 63})
      EXPECT_EQ(f.Pixel(1, x, y) & 0xFFFFFF, f.Pixel(0, ((x + m) % 64 + 64) % 64, y) & 0xFFFFFF);
  }
}

TEST(Tiling, OneAngleIsTheRolledPictureAndTheModesAlphaRules) {
  TextureFixture f(64);
  FillNoise(f, 0, 14);
  // An angle step of 360 or more (past the slider, called directly) leaves the angle 0 alone:
  // mode 1 then gives the rolled picture, with row 0 and column 0 empty (strictly inside only).
  std::vector<uint32_t> P = Copy(f, 0), L = P;
  const int32_t p[7] = {255, 127, 1000, 1};
  TextureOpContext c = OperationContext(*f.ws, 64, 1, L.data(), P.data(), p, "", "");
  Tiling(c);
  for (int y : {0, 1, 40})
    for (int x : {0, 1, 63}) {
      const uint32_t px = P[x + y * 64];
      EXPECT_EQ(L[x + y * 64], (x == 0 || y == 0) ? (px & 0xFF000000u) : px);
    }
  // Four quarter turns of a flat picture: mode 0 adds all four bytes with saturation, so alpha
  // (100 to start with, plus four samples of 100) tops out; mode 1 keeps alpha.
  f.Fill(0, Px(100, 10, 20, 30));
  f.Run(kOpTiling, {255, 127, 64, 0});
  EXPECT_EQ(f.Pixel(1, 20, 20), Px(255, 40, 80, 120));
  f.Run(kOpTiling, {255, 127, 64, 1});
  EXPECT_EQ(f.Pixel(1, 20, 20), Px(100, 10, 20, 30));
}

// ---- displacement by own colours -----------------------------------------------------------------

TEST(PShift, OffsetsRunIntoFollowingRowsAndPastTheEndIntoTheTarget) {
  TextureFixture f(32);
  const int N = 32 * 32;
  f.Fill(0, Px(7, 0, 0, 0));
  // Full saturation: blue = P's blue at n + B * (p1*S/256) / 64 = n + B * 31 / 64.
  f.Pixel(0, 30, 0) = Px(7, 0, 0, 200);  // reads n + 96: pixel 126 (row 3)
  f.Layer(0)[126] = Px(7, 0, 0, 77);     // which reads 126 + 37: 0
  f.Layer(0)[N - 1] = Px(7, 0, 0, 64);   // reads N - 1 + 31: L's pixel 30, already written
  f.Run(kOpPShift, {255, 0, 0, 255});
  EXPECT_EQ(f.Layer(1)[30], Px(7, 0, 0, 77));
  EXPECT_EQ(f.Layer(1)[126], Px(7, 0, 0, 0));
  EXPECT_EQ(f.Layer(1)[N - 1], Px(7, 0, 0, 77));
}

TEST(PShift, SaturationZeroGivesGreyAndRadialZeroZoomKeepsColours) {
  TextureFixture f(32);
  FillNoise(f, 0, 15);
  f.Run(kOpPShift, {0, 0, 0, 0});
  for (int i : {0, 100, 1023}) {
    const uint32_t p = f.Layer(0)[i];
    const uint32_t grey = (Blue(p) + Green(p) + Red(p)) * 255 / 765;
    EXPECT_EQ(f.Layer(1)[i], (p & 0xFF000000u) | grey << 16 | grey << 8 | grey);
  }
  f.Run(kOpRadialPShift, {0, 0, 0, 255});
  EXPECT_EQ(Copy(f, 1), Copy(f, 0));
  // A zoom pulls every channel toward the centre; the centre pixel samples itself.
  f.Run(kOpRadialPShift, {255, 255, 255, 255});
  EXPECT_EQ(f.Pixel(1, 16, 16), f.Pixel(0, 16, 16));
}

// ---- neighbourhood filters -----------------------------------------------------------------------

using ByteFilter = std::function<int(const int s[9])>;

// The filters written out per byte, with the clamped neighbourhood, to compare whole pictures.
std::vector<uint32_t> ReferenceNeighbourhood(const std::vector<uint32_t>& P, int S, const ByteFilter& f) {
  std::vector<uint32_t> L(P.size());
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      uint32_t v = P[x + y * S] & 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        int s[9];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = std::clamp(x + dx, 0, S - 1), yy = std::clamp(y + dy, 0, S - 1);
            s[(dy + 1) * 3 + dx + 1] = (P[xx + yy * S] >> (8 * ch)) & 0xFF;
          }
        v |= static_cast<uint32_t>(f(s)) << (8 * ch);
      }
      L[x + y * S] = v;
    }
  return L;
}

int MedianByte(const int s[9]) {
  int t[5] = {s[0], 0, 0, 0, 0};
  for (int k = 1; k < 9; ++k) {
    const int a = s[k];
    if (a <= t[4]) continue;
    if (a <= t[3]) t[4] = a;
    else if (a > t[0]) t[0] = a;
    else if (a > t[1]) t[1] = a;
    else { t[4] = t[3]; t[3] = a; }
  }
  return t[4];
}

TEST(Neighbourhood, EachFilterMatchesItsByteFormulaOverNoise) {
  struct Case {
    const char* name;
    int op;
    ByteFilter f;
  };
  const Case cases[] = {
      {"dilate", kOpDilate, [](const int s[9]) { return *std::max_element(s, s + 9); }},
      {"erode", kOpErode, [](const int s[9]) { return *std::min_element(s, s + 9); }},
      {"median", kOpMedian, MedianByte},
      {"edge", kOpEdge,
       [](const int s[9]) { return std::min(2 * std::abs(s[0] + 2 * s[1] + s[2] - s[6] - 2 * s[7] - s[8]), 255); }},
      {"emboss", kOpEmboss,
       [](const int s[9]) {
         const double gx = s[2] + s[5] + s[8] - s[6] - s[3] - s[0] + 128;
         const double gy = s[6] + s[7] + s[8] - s[2] - s[1] - s[0] + 128;
         return std::clamp(static_cast<int>(std::sqrt(gx * gx + gy * gy)), 0, 255);
       }},
      {"sharpen", kOpSharpen,
       [](const int s[9]) {
         return std::clamp(((5 * s[4]) >> 1) - ((s[1] + s[7] + s[3] + s[5]) >> 2) -
                               ((s[0] + s[2] + s[6] + s[8]) >> 3), 0, 255);
       }},
  };
  // Every vector width (none, SSE2, AVX2 where there is one); rows end in an overlapping last
  // vector at every size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int lanes : {0, 16, 32})
      for (int S : {32, 64, 256, 512})
        for (uint32_t seed : {1u, 2u}) {
          SCOPED_TRACE(testing::Message() << "lanes " << lanes << " size " << S << " seed " << seed);
          SetFilterLaneLimit(lanes);
          TextureFixture f(S);
          FillNoise(f, 0, seed);
          if (seed == 2)  // smooth ramps reach the small values the noise rarely gives
            for (int i = 0; i < S * S; ++i) f.Layer(0)[i] = (f.Layer(0)[i] & 0xFF000000u) | (i % S) * 0x030201u;
          const std::vector<uint32_t> P = Copy(f, 0);
          f.Run(c.op, {});
          EXPECT_EQ(Copy(f, 1), ReferenceNeighbourhood(P, S, c.f));
        }
  }
  SetFilterLaneLimit(32);
}

TEST(Neighbourhood, FlatPicturesAndBorders) {
  TextureFixture f(32);
  f.Fill(0, Px(9, 100, 100, 100));
  struct Case {
    int op;
    uint32_t want;
  };
  const Case cases[] = {{kOpMedian, 100}, {kOpDilate, 100}, {kOpErode, 100}, {kOpSharpen, 100},
                        {kOpEdge, 0},     {kOpEmboss, 181}};  // sqrt(128^2 + 128^2)
  for (const Case& c : cases) {
    SCOPED_TRACE(OperationEntry(c.op).name);
    f.Run(c.op, {});
    for (int y : {0, 15, 31})
      for (int x : {0, 15, 31}) EXPECT_EQ(f.Pixel(1, x, y), Px(9, c.want, c.want, c.want));
  }
  // Rows all equal, columns varying: Edge is 0 everywhere, the first and last rows included.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) f.Pixel(0, x, y) = Px(1, x * 8, 255 - x * 8, x);
  f.Run(kOpEdge, {});
  for (int y : {0, 31})
    for (int x : {0, 17, 31}) EXPECT_EQ(f.Pixel(1, x, y), Px(1, 0, 0, 0));
  // A bright corner pixel: the clamped neighbours count it several times.
  f.Fill(0, Px(1, 0, 0, 0));
  f.Pixel(0, 0, 0) = Px(1, 0, 0, 200);
  f.Run(kOpDilate, {});
  EXPECT_EQ(f.Pixel(1, 1, 1), Px(1, 0, 0, 200));
  EXPECT_EQ(f.Pixel(1, 2, 1), Px(1, 0, 0, 0));
}

// ---- parameters far outside the sliders ---------------------------------------------------------

// Called directly, past the interpreter's clamps: every operation stays inside its layers. The
// layers around the target carry a pattern that must survive.
TEST(FilterSafety, ExtremeParametersStayInsideTheLayers) {
  const int32_t extremes[] = {INT32_MIN, -70000, -1, 256, 70000, INT32_MAX};
  for (int op = kOpSinDistort; op <= kOpEmboss; ++op) {
    if (IsHeading(op)) continue;
    const std::string keyword = OperationEntry(op).name;
    SCOPED_TRACE(keyword);
    ASSERT_NE(OperationFunction(op), nullptr);
    for (int32_t v : extremes) {
      TextureFixture f(32);
      FillNoise(f, 0, 21);
      FillNoise(f, 1, 22);
      FillNoise(f, 3, 23);
      f.ws->currentStep = 2;
      std::memcpy(f.Layer(2), f.Layer(1), 32 * 32 * 4);
      const std::vector<uint32_t> before = Copy(f, 3), below = Copy(f, 1);
      int32_t p[7] = {v, v, v, v, v, v, v};
      if (keyword.rfind("Map2d", 0) == 0) p[0] = 1;  // a layer number
      if (keyword.find("Blur") != std::string::npos && v > 300) p[0] = 300;
      TextureOpContext c = OperationContext(*f.ws, 32, 2, f.Layer(2), f.Layer(1), p, "", "");
      OperationFunction(op)(c);
      EXPECT_EQ(Copy(f, 3), before);
      EXPECT_EQ(Copy(f, 1), below);
    }
  }
}


// ---- the command-line tool -------------------------------------------------------------------

TEST(FiltersCli, RendersAProgramUsingEveryFilterAndColourOperation) {
  const std::string dir = test::TempFolder("filters-cli");
  std::string out;
  ASSERT_EQ(test::RunShell(test::CliPath() + " texture " + test::SourcePath("tests/fixtures/filters_all.ttx") +
                               " --alpha -o " + dir + "all.png", &out),
            0)
      << out;
  EXPECT_NE(out.find("34 command(s)"), std::string::npos) << out;
  EXPECT_EQ(out.find("not available"), std::string::npos) << out;  // every keyword is bound
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_EQ(ReadPng(dir + "all.png", w, h, rgba), "");
  ASSERT_EQ(w, 64);
  // The program ends with Clear, Invert, ScaleColor(64, 128, 32), ClearAlfa.
  const uint8_t want[4] = {127, 255, 63, 255};
  for (int i : {0, 1000, 64 * 64 - 1})
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(rgba[static_cast<size_t>(i) * 4 + ch], want[ch]) << i;
}

}  // namespace
}  // namespace terra
