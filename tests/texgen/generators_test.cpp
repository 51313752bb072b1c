// The generators: each one's defining behaviour and the edges that matter, run through the
// interpreter as a program would run them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime_random.h"
#include "test_paths.h"
#include "texgen/generators.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

constexpr uint32_t kAlpha = 0x5A000000u;  // a marker alpha that generators must keep

uint32_t Rgb(uint32_t px) { return px & 0x00FFFFFFu; }
uint32_t Grey(uint32_t v) { return (v << 16) | (v << 8) | v; }

// Counts the pixels of a layer whose colour (alpha ignored) is rgb.
int64_t CountRgb(TextureFixture& f, int layer, uint32_t rgb) {
  int64_t n = 0;
  for (int i = 0; i < f.S() * f.S(); ++i) n += Rgb(f.Layer(layer)[i]) == rgb;
  return n;
}

bool AlphaKept(TextureFixture& f, int layer) {
  for (int i = 0; i < f.S() * f.S(); ++i)
    if ((f.Layer(layer)[i] & 0xFF000000u) != kAlpha) return false;
  return true;
}

bool SameLayers(TextureFixture& f, int a, int b) {
  return std::memcmp(f.Layer(a), f.Layer(b), size_t(f.S()) * f.S() * 4) == 0;
}

// ---- patterns ----------------------------------------------------------------------------------

TEST(Cells, DrawsDarkCentresWhoseShadeGrowsWithDistance) {
  TextureFixture f(256);
  f.Fill(0, kAlpha | 0x123456);
  // One cell, no spread: its centre is (128, 128). Sharpness 32 gives c = 32, so the shade is
  // distance * 32 >> 5 = the distance, measured from a row offset by one.
  f.Run(kOpCells, {1, 0, 32, 8});
  struct Case {
    const char* name;
    int x, y;
    uint32_t grey;
  };
  const Case cases[] = {{"centre (row distance carries +1)", 128, 127, 0},
                        {"10 pixels right", 138, 127, 10},
                        {"100 pixels left", 28, 127, 100},
                        {"row 128 is one further", 128, 128, 1},
                        {"corner: trunc(181.02 * 32) >> 5", 0, 255, 181}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rgb(f.Pixel(1, c.x, c.y)), Grey(c.grey));
  }
  EXPECT_TRUE(AlphaKept(f, 1));
}

TEST(Cells, EdgeCountsAndSharpness) {
  struct Case {
    const char* name;
    int size;
    int32_t sharpness, cells;
    uint32_t everywhere;
  };
  const Case cases[] = {
      {"fewer than 8 means no cells: white", 256, 32, 7, 255},
      {"sharpness * 256 < S gives c = 0: black in reach of a centre", 512, 1, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(c.size);
    f.Fill(0, kAlpha);
    f.Run(kOpCells, {1, 10, c.sharpness, c.cells});
    EXPECT_EQ(CountRgb(f, 1, Grey(c.everywhere)), int64_t{c.size} * c.size);
    EXPECT_TRUE(AlphaKept(f, 1));
  }
}

TEST(Plasm, SumsTwoSinesAndRoundsTiesToEven) {
  TextureFixture f(256);
  // x frequency 1 (p1 = 64), no y wave: the shade follows sin((S - x) * 2pi / S) * 63.5 + 127.
  f.Run(kOpPlasm, {64, 0, 0, 0});
  EXPECT_EQ(Rgb(f.Pixel(1, 0, 0)), Grey(127));
  EXPECT_EQ(Rgb(f.Pixel(1, 64, 9)), Grey(64));    // 127 - 63.5 = 63.5 rounds to 64
  EXPECT_EQ(Rgb(f.Pixel(1, 192, 200)), Grey(190));  // 127 + 63.5 = 190.5 rounds to 190
  // Both waves at once: peaks add.
  f.Run(kOpPlasm, {64, 0, 64, 0});
  EXPECT_EQ(Rgb(f.Pixel(1, 192, 192)), Grey(254));
  EXPECT_EQ(Rgb(f.Pixel(1, 64, 64)), Grey(0));
}

TEST(ChessField, CellsOfTheGivenSizeStartingBlack) {
  struct Case {
    const char* name;
    int size;
    int32_t w, h;
    int x, y;
    uint32_t rgb;
  };
  const Case cases[] = {
      {"origin is black", 256, 31, 31, 0, 0, 0},
      {"next cell across is white", 256, 31, 31, 32, 0, 0xFFFFFF},
      {"last pixel of the first cell", 256, 31, 31, 31, 31, 0},
      {"diagonal neighbour is black again", 256, 31, 31, 32, 32, 0},
      {"cell height independent of width", 256, 31, 63, 0, 63, 0},
      {"...and it ends at 64", 256, 31, 63, 0, 64, 0xFFFFFF},
      {"a zero cell width is one pixel", 32, 0, 255, 1, 0, 0xFFFFFF},
      {"full size: one black cell", 256, 255, 255, 255, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(c.size);
    f.Run(kOpChessField, {c.w, c.h});
    EXPECT_EQ(Rgb(f.Pixel(1, c.x, c.y)), c.rgb);
  }
}

TEST(Mandelbrot, EscapeCountsAsGrey) {
  TextureFixture f(64);
  f.Fill(0, kAlpha);
  // Left and bottom 622 put pixel (0, 0) at c = (0.0005, 0.0005), deep inside the set.
  f.Run(kOpMandelbrot, {622, 10, 622, 10});
  EXPECT_EQ(Rgb(f.Pixel(1, 0, 0)), Grey(255));
  // c = (1.783, 1.783): |c|^2 = 6.4 stays under 16, one step later |z|^2 = 69: count 1.
  f.Run(kOpMandelbrot, {2048, 1, 2048, 1});
  EXPECT_EQ(Rgb(f.Pixel(1, 0, 0)), Grey(1));
  EXPECT_TRUE(AlphaKept(f, 1));
  // Default frame: the set's boundary crosses it, so there are both inside and escaping points.
  f.Run(kOpMandelbrot, {0, 100, 540, 100});
  EXPECT_GT(CountRgb(f, 1, Grey(255)), 0);
  EXPECT_LT(CountRgb(f, 1, Grey(255)), 64 * 64);
}

TEST(Mandelbrot, EveryPixelIsTheEscapeCountOfItsAccumulatedPosition) {
  // The frame is stepped, not multiplied out: columns accumulate in single precision, rows in
  // double precision handed on as single. The layer must hold exactly those points' counts,
  // however the rows were shared out to threads.
  TextureFixture f(256);
  f.Run(kOpMandelbrot, {0, 100, 540, 100});
  const float dx = static_cast<float>(100 * 10 * 0.000125 / 256);
  const double dy = static_cast<float>(100 * 10 * 0.000125 / 256);
  double rowY = 540 * 10 * 0.000125 - 0.777;
  for (int y = 0; y < 256; ++y, rowY += dy) {
    float colX = static_cast<float>(0 * 10 * 0.000125 - 0.777);
    for (int x = 0; x < 256; ++x, colX += dx)
      ASSERT_EQ(Rgb(f.Pixel(1, x, y)), Grey(MandelbrotCount(colX, static_cast<float>(rowY)))) << x << "," << y;
  }
}

TEST(Julia, ShadesByEscapeTime) {
  // The rule itself: a start outside radius 2 escapes at once (grey 3), a fixed point never
  // (white), one step outside gives 5.
  EXPECT_EQ(JuliaShade(3, 0, 0, 0), 3u);
  EXPECT_EQ(JuliaShade(0, 0, 0, 0), 255u);
  EXPECT_EQ(JuliaShade(0, 0, 2.56f, 2.56f), 5u);

  // Over the unit square every start lies inside radius 2, so the darkest possible grey is 5.
  TextureFixture f(128);
  f.Fill(0, kAlpha);
  f.Run(kOpJulia, {0, 0});  // c = 0: |z| < 1 stays, the corner near (1, 1) escapes
  EXPECT_EQ(Rgb(f.Pixel(1, 0, 0)), Grey(255));
  EXPECT_EQ(Rgb(f.Pixel(1, 100, 20)), Grey(255));
  EXPECT_LT(Blue(f.Pixel(1, 127, 127)), 255u);
  // Default constant: every pixel is the shade of its start point.
  f.Run(kOpJulia, {320, -62});
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(Rgb(f.Pixel(1, x, y)), Grey(JuliaShade(x / 128.0f, y / 128.0f, -0.8f, 0.155f)));
  f.Run(kOpJulia, {-1024, -1024});  // c = (2.56, 2.56): everything escapes after one step
  EXPECT_EQ(CountRgb(f, 1, Grey(5)), 128 * 128);
  EXPECT_TRUE(AlphaKept(f, 1));
}

TEST(List, DrawsTheFernFromAFixedSeed) {
  TextureFixture f(256);
  f.Fill(0, kAlpha | 0x808080);
  srand_rt(12345);  // an earlier draw from the generator must not matter
  f.Run(kOpList, {3, 20, 1, 2, 3, 4, 5}, 1);
  f.Run(kOpList, {3, 20, 200, 100, 50, 25, 0}, 2);  // p1 = 3 ignores p3..p7
  EXPECT_TRUE(SameLayers(f, 1, 2));
  EXPECT_TRUE(AlphaKept(f, 2));
  // Only black and white; the standard fern lies in columns 113 +- 27 * 2.7 and rows 24..205.
  int64_t white = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t v = Rgb(f.Pixel(2, x, y));
      ASSERT_TRUE(v == 0 || v == 0xFFFFFF) << x << "," << y;
      if (v) {
        ++white;
        EXPECT_TRUE(x > 35 && x < 190 && y >= 24 && y < 206) << x << "," << y;
      }
    }
  EXPECT_GT(white, 2000);

  // Own coefficients for the main transform change the picture.
  f.Run(kOpList, {0, 20, 230, 128, 120, 140, 200}, 3);
  EXPECT_FALSE(SameLayers(f, 2, 3));
}

TEST(List, NoPointsLeavesBlack) {
  TextureFixture f(64);
  f.Fill(0, kAlpha | 0xFFFFFF);
  f.Run(kOpList, {3, 0, 128, 128, 128, 128, 128});
  EXPECT_EQ(CountRgb(f, 1, 0), 64 * 64);
  EXPECT_TRUE(AlphaKept(f, 1));
}

TEST(List, RunawayCoefficientsStayInsideTheLayer) {
  TextureFixture f(64);
  // The main transform's own coefficients stretch by about 2 per step: the point runs off to
  // infinity and then NaN within a few hundred steps and must not be turned into a position.
  f.Run(kOpList, {0, 255, 255, 0, 0, 255, 255});
  EXPECT_LT(CountRgb(f, 1, 0xFFFFFF), 500);
}

// The noise table of Clouds: (S + 256)^2 bytes, N[i] = (rand() + 47) mod 256.
std::vector<uint8_t> NoiseTable(int size, uint32_t seed) {
  RuntimeRandom r;
  r.Seed(seed);
  std::vector<uint8_t> n(size_t(size + 256) * (size + 256));
  for (uint8_t& v : n) v = static_cast<uint8_t>((r.Next() + 47) % 256);
  return n;
}

TEST(Clouds, OneOctaveReadsTheNoiseTableByRowsOfS) {
  // Detail 2 runs the octave k = 1 only; scale 0 gives H = 16 / 2 = 8. Where (x - h) and (y - h)
  // are multiples of 8, U and V are whole numbers h + 1 + (x - h) / 8: the shade is exactly
  // N(U, V) * 3 / 2, at most 255. Every band of rows is checked at 1024.
  for (int size : {64, 1024}) {
    SCOPED_TRACE(size);
    TextureFixture f(size);
    f.Fill(0, kAlpha);
    f.Run(kOpClouds, {0, 9, 2});
    const std::vector<uint8_t> n = NoiseTable(size, 9);
    const int h = size / 2;
    int checked = 0;
    for (int y = h % 8; y < size; y += 8)
      for (int x = h % 8; x < size; x += 8) {
        const int u = (x - h) / 8 + h + 1, v = (y - h) / 8 + h + 1;
        const uint32_t want = std::min(255, n[size_t(v) * size + u] * 3 / 2);
        ASSERT_EQ(Rgb(f.Pixel(1, x, y)), Grey(want)) << x << "," << y;
        ++checked;
      }
    EXPECT_EQ(checked, (size / 8) * (size / 8));
    EXPECT_TRUE(AlphaKept(f, 1));
  }
}

TEST(Clouds, DetailAndSeedRules) {
  TextureFixture f(128);
  f.Fill(0, kAlpha | 0xFFFFFF);
  for (int32_t detail : {0, 1}) {
    SCOPED_TRACE(detail);
    f.Run(kOpClouds, {40, 7, detail});
    EXPECT_EQ(CountRgb(f, 1, 0), 128 * 128);
  }
  srand_rt(777);
  f.Run(kOpClouds, {40, 1, 64}, 1);
  f.Run(kOpClouds, {40, 255, 64}, 2);
  f.Run(kOpClouds, {40, 2, 64}, 3);
  EXPECT_TRUE(SameLayers(f, 1, 2)) << "seed 1 is seed 255";
  EXPECT_FALSE(SameLayers(f, 2, 3));
  // More octaves add finer detail on top: the picture changes, stays grey.
  f.Run(kOpClouds, {40, 2, 16}, 4);
  EXPECT_FALSE(SameLayers(f, 3, 4));
  for (int i = 0; i < 128 * 128; ++i) {
    const uint32_t px = f.Layer(4)[i];
    ASSERT_TRUE(Red(px) == Blue(px) && Green(px) == Blue(px));
  }
}

TEST(Clouds, DetailBeyondTheSliderCalledDirectlyReadsNothingPastTheTable) {
  // Detail 2^30 asks for 30 octaves with offsets up to 2^29: far outside the noise table.
  TextureFixture f(32);
  f.Fill(1, kAlpha | 0xFFFFFF);
  const int32_t p[7] = {40, 7, 1 << 30};
  TextureOpContext c = OperationContext(*f.ws, 32, 1, f.Layer(1), f.Layer(0), p, "", "");
  Clouds(c);
  EXPECT_EQ(CountRgb(f, 1, 0), 32 * 32);
  EXPECT_TRUE(AlphaKept(f, 1));
}

TEST(LGradient, ShadesRowsFromStartToEnd) {
  TextureFixture f(256);
  f.Fill(0, kAlpha);
  f.Run(kOpLGradient, {255, 0, 100, 0, 200, 50});  // end (255, 0, 100), start (0, 200, 50)
  EXPECT_EQ(Rgb(f.Pixel(1, 17, 0)), 0x00C832u);
  // Row 128: t = 0.5.
  EXPECT_EQ(Rgb(f.Pixel(1, 3, 128)), (127u << 16) | (100u << 8) | 75u);
  // Last row: t = 255 / 256, close to the end colour.
  EXPECT_EQ(Rgb(f.Pixel(1, 255, 255)), (254u << 16) | (0u << 8) | 99u);
  EXPECT_TRUE(AlphaKept(f, 1));
}

TEST(LGradient, AValueAbove255SpillsIntoTheNextByteButNotIntoAlpha) {
  // The sliders stop at 255; called directly a wider value shows the spill.
  TextureFixture f(32);
  f.Fill(1, kAlpha);
  const int32_t p[7] = {300, 0, 256, 300, 0, 256};  // red 300, green 0, blue 256 on every row
  TextureOpContext c = OperationContext(*f.ws, 32, 1, f.Layer(1), f.Layer(0), p, "", "");
  LGradient(c);
  // blue 256 sets green's low bit; red 300 = 0x12C: 0x2C with its bit 8 lost above red.
  EXPECT_EQ(f.Pixel(1, 0, 0), kAlpha | (0x2Cu << 16) | (0x01u << 8) | 0x00u);
}

// ---- shapes ------------------------------------------------------------------------------------

TEST(Box, ScalesBy255AndClips) {
  struct Case {
    const char* name;
    int32_t cx, cy, w, h;
    int x, y;
    bool filled;
  };
  const Case cases[] = {
      {"full width starts at column 1", 128, 128, 255, 10, 1, 128, true},
      {"...not at column 0", 128, 128, 255, 10, 0, 128, false},
      {"...and reaches column 255", 128, 128, 255, 10, 255, 128, true},
      {"rows: y0 = (128 - 5) * 256 / 255 = 123", 128, 128, 255, 10, 50, 123, true},
      {"rows: h = 10 * 256 / 255 = 10, so 133 is out", 128, 128, 255, 10, 50, 133, false},
      {"hanging off the left edge is clipped", 0, 0, 100, 100, 0, 0, true},
      {"...and ends at 50 * 256 / 255 - 50", 0, 0, 100, 100, 50, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(256);
    f.Fill(0, kAlpha);
    f.Run(kOpBox, {c.cx, c.cy, c.w, c.h, 10, 20, 30});
    EXPECT_EQ(f.Pixel(1, c.x, c.y), c.filled ? kAlpha | 0x0A141Eu : kAlpha);
  }
}

TEST(Circle, StrictlyInsideTheRadiusScaledBy255) {
  TextureFixture f(256);
  f.Fill(0, kAlpha);
  f.Run(kOpCircle, {128, 128, 51, 200, 0, 0});  // centre 128, r = 51
  struct Case {
    int x, y;
    bool in;
  };
  const Case cases[] = {{128, 128, true}, {178, 128, true}, {179, 128, false}, {77, 128, false},
                        {78, 128, true},  {128, 178, true}, {128, 77, false},  {164, 164, true},
                        {165, 165, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(f.Pixel(1, c.x, c.y), c.in ? kAlpha | 0xC80000u : kAlpha);
  }
  // A circle on the corner is clipped to its quarter.
  f.Run(kOpCircle, {255, 255, 51, 0, 0, 255});
  EXPECT_EQ(Rgb(f.Pixel(1, 255, 255)), 0x0000FFu);
  EXPECT_EQ(CountRgb(f, 1, 0x0000FF), 1990);  // (a, b) in 1..51 with a^2 + b^2 < 51^2
}

TEST(AddParticle, AddsAGlowThatFadesToNothingAtTheRadius) {
  struct Case {
    const char* name;
    uint32_t before;
    int32_t red, green, blue;
    int x, y;
    uint32_t after;
  };
  // Radius 64 with full strength saturates the weight to 1 near the centre: each channel moves
  // by (p - 128) * 1.984375, clamped to 0..255 and truncated.
  const Case cases[] = {
      {"centre brightens", 0x000000, 255, 128, 192, 128, 128, (252u << 16) | (0u << 8) | 127u},
      {"centre darkens and clamps", 0x646464, 0, 128, 255, 128, 128, (0u << 16) | (100u << 8) | 255u},
      {"outside the radius nothing changes", 0x646464, 255, 255, 255, 128 + 64, 128, 0x646464},
      {"far corner nothing changes", 0x646464, 255, 255, 255, 0, 0, 0x646464},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(256);
    f.Fill(0, kAlpha | c.before);
    f.Run(kOpAddParticle, {128, 128, c.red, c.green, c.blue, 64, 255});
    EXPECT_EQ(f.Pixel(1, c.x, c.y), kAlpha | c.after);
  }
  // A weak particle: the weight falls off with distance.
  TextureFixture f(256);
  f.Run(kOpAddParticle, {128, 128, 255, 255, 255, 64, 8});
  EXPECT_GT(Blue(f.Pixel(1, 128, 128)), Blue(f.Pixel(1, 150, 128)));
  EXPECT_GT(Blue(f.Pixel(1, 150, 128)), Blue(f.Pixel(1, 180, 128)));
}

TEST(AddSprite, AddsAnEarlierLayerTurnedAndScaled) {
  TextureFixture f(256);
  // Layer 1: a box; layer 2: black (the layer before the sprite); the sprite at one-to-one
  // scale and no angle at 128, 128 maps every pixel onto itself.
  f.Fill(0, kAlpha);
  f.Run(kOpBox, {64, 64, 40, 40, 100, 150, 200}, 1);
  f.Fill(2, kAlpha);
  struct Case {
    const char* name;
    int32_t layer;
  };
  for (const Case& c : {Case{"layer 1", 1}, Case{"layer 0 means layer 1", 0}}) {
    SCOPED_TRACE(c.name);
    f.Run(kOpAddSprite, {128, 128, c.layer, 64, 0}, 3);
    EXPECT_TRUE(SameLayers(f, 1, 3));
  }
  // Added with saturation onto what is there: the box over itself.
  f.Run(kOpAddSprite, {128, 128, 1, 64, 0}, 2);
  EXPECT_EQ(f.Pixel(2, 64, 64), kAlpha | (200u << 16) | (255u << 8) | 255u);
  // A half-turn (angle 128) moves the box to the opposite side of the centre.
  f.Fill(2, kAlpha);
  f.Run(kOpAddSprite, {128, 128, 1, 64, 128}, 3);
  EXPECT_EQ(Rgb(f.Pixel(3, 64, 64)), 0u);
  EXPECT_EQ(Rgb(f.Pixel(3, 191, 191)), 0x6496C8u);
}

TEST(AddSprite, ALayerNotYetComputedMeansThePreviousResult) {
  TextureFixture f(64);
  f.Fill(0, kAlpha);
  f.Run(kOpBox, {128, 128, 100, 100, 40, 40, 40}, 1);
  f.Fill(5, kAlpha | 0xFFFFFF);  // leftovers of an earlier, longer program
  f.Run(kOpAddSprite, {128, 128, 5, 64, 0}, 2);
  EXPECT_EQ(Rgb(f.Pixel(2, 32, 32)), Grey(80));  // layer 1 added to its copy
  EXPECT_EQ(Rgb(f.Pixel(2, 0, 0)), 0u);
}

// ---- DrwTxt --------------------------------------------------------------------------------------

struct DrwTxtTest : ::testing::Test {
  TextureFixture f{64};
  void Draw(const char* text, int32_t x, int32_t y, int32_t advance) {
    f.ws->currentStep = 1;
    f.Add(kOpDrwTxt, {x, y, advance}, text);
    f.Fill(0, kAlpha);
    f.Run(kOpDrwTxt, {x, y, advance}, 1);
  }
  // Is font bit b of row r of glyph g set?
  bool Bit(int g, int r, int b) const {
    const uint8_t* glyph = f.font.data() + 5 + g * 32;
    return (((glyph[2 * r] << 8) | glyph[2 * r + 1]) >> b) & 1;
  }
};

TEST_F(DrwTxtTest, GlyphRowZeroLandsOnTheHighestRow) {
  Draw("A", 0, 0, 16);  // pen (0, 0): bit b of row r goes to (16 - b, 16 - r)
  int lit = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool want = x >= 1 && x <= 16 && y >= 1 && y <= 16 && Bit(14, 16 - y, 16 - x);
      ASSERT_EQ(f.Pixel(1, x, y), want ? kAlpha | 0xFFFFFFu : kAlpha) << x << "," << y;
      lit += want;
    }
  EXPECT_GT(lit, 20);
}

TEST_F(DrwTxtTest, OnlyGlyphCharactersDrawAndEveryCharacterAdvances) {
  struct Case {
    const char* name;
    const char* text;
    int32_t x, advance;
    int drawnAt;  // pen x of the one drawn "A" in pixels, -1 for none
  };
  const Case cases[] = {
      {"lower case draws nothing", "a", 0, 16, -1},
      {"lower case still advances", "aA", 0, 20, 20},
      {"space advances", " A", 0, 12, 12},
      {"other characters advance", "#A", 0, 12, 12},
      {"pen beyond S - 16 draws nothing", "A", 4 * 49, 16, -1},  // pen x = 49 at S = 64
      {"pen at S - 16 still draws", "A", 4 * 48, 16, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draw(c.text, c.x, 0, c.advance);
    int64_t lit = CountRgb(f, 1, 0xFFFFFF);
    if (c.drawnAt < 0) {
      EXPECT_EQ(lit, 0);
      continue;
    }
    // The same pixels as an "A" drawn straight at that pen position.
    std::vector<uint32_t> got(f.Layer(1), f.Layer(1) + 64 * 64);
    Draw("A", c.drawnAt * 4, 0, 16);
    EXPECT_EQ(std::memcmp(got.data(), f.Layer(1), got.size() * 4), 0);
  }
}

TEST_F(DrwTxtTest, ClipsAtTheTopRowAndTheRightEdge) {
  // p2 = 255 puts the baseline at S - 16: glyph row 0 would land on row S and is clipped.
  Draw("A", 4 * 48, 255, 16);  // pen x = 48 = S - 16: the last column would be S
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const bool want = x >= 49 && y >= 49 && Bit(14, 64 - y, 64 - x);
      ASSERT_EQ(Rgb(f.Pixel(1, x, y)), want ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  EXPECT_GT(CountRgb(f, 1, 0xFFFFFF), 0);
}

// ---- SolidFill -----------------------------------------------------------------------------------

TEST(SolidFill, ToleranceZeroColoursOnlyTheSeed) {
  TextureFixture f(64);
  f.Fill(0, kAlpha | 0x101010);
  f.Run(kOpSolidFill, {128, 128, 255, 0, 0, 0});
  EXPECT_EQ(f.Pixel(1, 32, 32), kAlpha | 0xFF0000u);
  EXPECT_EQ(CountRgb(f, 1, 0xFF0000), 1);
}

TEST(SolidFill, FillsAMazeLikeRegionAndNothingElse) {
  // A serpentine corridor one pixel wide through white walls: 31 rows of 62 pixels joined at
  // alternate ends, about 2000 pixels in one winding region; a separate dark pixel stays dark.
  TextureFixture f(64);
  f.Fill(0, kAlpha | 0xFFFFFF);
  auto dark = [&](int x, int y) { f.Pixel(0, x, y) = kAlpha | 0x202020; };
  for (int row = 1; row < 63; row += 2) {
    for (int x = 1; x < 63; ++x) dark(x, row);
    if (row + 2 < 63) dark(((row / 2) % 2 == 0) ? 62 : 1, row + 1);
  }
  f.Pixel(0, 63, 63) = kAlpha | 0x202020;  // not connected
  std::vector<uint32_t> before(f.Layer(0), f.Layer(0) + 64 * 64);
  f.Run(kOpSolidFill, {4, 4, 0, 0, 255, 16});  // seed (1, 1)
  int64_t filled = 0;
  for (int i = 0; i < 64 * 64; ++i) {
    const uint32_t want = before[i] == (kAlpha | 0x202020u) && i != 63 * 64 + 63 ? kAlpha | 0xFFu : before[i];
    ASSERT_EQ(f.Layer(1)[i], want) << i % 64 << "," << i / 64;
    filled += want == (kAlpha | 0xFFu);
  }
  EXPECT_GT(filled, 1900);
}

TEST(SolidFill, ShadeWindowIsOpenAtBothEnds) {
  // Shades m with m0 - t < m < m0 + t join; m0 = 100, t = 10: 91..109.
  struct Case {
    uint32_t neighbour;
    bool joins;
  };
  const Case cases[] = {{0x5B5B5B, true}, {0x5A5A5A, false}, {0x6D6D6D, true}, {0x6E6E6E, false},
                        {0xFF0000 | 0x2D, true}};  // (255 + 0 + 45) / 3 = 100
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neighbour);
    TextureFixture f(32);
    f.Fill(0, 0);
    f.Pixel(0, 16, 16) = 0x646464;
    f.Pixel(0, 17, 16) = c.neighbour;
    f.Run(kOpSolidFill, {128, 128, 1, 2, 3, 10});
    EXPECT_EQ(Rgb(f.Pixel(1, 17, 16)) == 0x010203u, c.joins);
  }
}

TEST(SolidFill, AWholeLargeLayerFillsWithoutRecursion) {
  TextureFixture f(1024);
  f.Fill(0, kAlpha);
  f.Run(kOpSolidFill, {0, 255, 9, 8, 7, 1});
  EXPECT_EQ(CountRgb(f, 1, 0x090807), int64_t{1024} * 1024);
  EXPECT_TRUE(AlphaKept(f, 1));
}

// ---- noise and stars -----------------------------------------------------------------------------

// n(i) = trunc(sin(97 i) sin(47 i) sin(22 i) * 32768), low 8 bits.
uint32_t NoiseByte(int64_t i) {
  const double x = static_cast<double>(i);
  return static_cast<uint32_t>(static_cast<int64_t>(std::sin(97 * x) * std::sin(47 * x) * std::sin(22 * x) * 32768) & 0xFF);
}

TEST(AddNoise, AddsTheIndexedNoiseWithSaturation) {
  for (int size : {32, 256}) {
    SCOPED_TRACE(size);
    TextureFixture f(size);
    f.Fill(0, kAlpha | 0x0A0A0A);
    f.Run(kOpAddNoise, {128});
    int saturated = 0;
    for (int64_t i = 0; i < int64_t{size} * size; ++i) {
      const uint32_t v = std::min<uint32_t>(10 + 128 * NoiseByte(i) / 255, 255);
      ASSERT_EQ(f.Layer(1)[i], kAlpha | Grey(v)) << i;
    }
    f.Fill(0, kAlpha | 0xF0F0F0);
    f.Run(kOpAddNoise, {255});
    for (int64_t i = 0; i < int64_t{size} * size; ++i) saturated += Blue(f.Layer(1)[i]) == 255;
    EXPECT_GT(saturated, size * size / 2);
  }
  TextureFixture f(32);
  f.Fill(0, kAlpha | 0x0A0B0C);
  f.Run(kOpAddNoise, {0});
  EXPECT_TRUE(SameLayers(f, 0, 1));
}

TEST(AddStars, PlacesGreyDotsFromSineAndCosine) {
  TextureFixture f(256);
  f.Fill(0, kAlpha);
  f.Run(kOpAddStars, {0, 200});
  EXPECT_EQ(CountRgb(f, 1, 0), 256 * 256);
  f.Run(kOpAddStars, {2, 200});
  // Star 0 at (0, 32768 & 255 = 0); star 1 at (27573 & 255, 17704 & 255) = (181, 40).
  EXPECT_EQ(f.Pixel(1, 0, 0), kAlpha | Grey(200));
  EXPECT_EQ(f.Pixel(1, 181, 40), kAlpha | Grey(200));
  EXPECT_EQ(CountRgb(f, 1, Grey(200)), 2);
  f.Run(kOpAddStars, {255, 90});
  EXPECT_GT(CountRgb(f, 1, Grey(90)), 100);
  EXPECT_LE(CountRgb(f, 1, Grey(90)), 255);
}

// ---- LoadTGA -------------------------------------------------------------------------------------

struct LoadTgaTest : ::testing::Test {
  TextureFixture f{32};
  std::string dir = test::TempFolder("load-tga");
  void SetUp() override {
    f.ws->sourceFolder = dir + "project/";
    f.ws->programFolder = dir + "program/";
    test::RunShell("mkdir -p " + dir + "project " + dir + "program");
    f.Fill(0, 0x11223344);
  }
  void Name(const char* name) { std::snprintf(f.ws->slots[0].name, 100, "%s", name); }
  // A TGA header and the given pixel words, rows as listed.
  static std::string Tga(int w, int h, int bits, int type, uint8_t descriptor,
                         const std::vector<uint32_t>& pixels) {
    std::string s(18, '\0');
    s[2] = static_cast<char>(type);
    s[12] = static_cast<char>(w & 0xFF);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xFF);
    s[15] = static_cast<char>(h >> 8);
    s[16] = static_cast<char>(bits);
    s[17] = static_cast<char>(descriptor);
    s.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    return s;
  }
  void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(LoadTgaTest, ReadsPicturesWrittenByImageMagick) {
  // 40 x 36 (larger than the 32 x 32 texture): translucent blue-grey with one opaque orange pixel
  // in ImageMagick's row 0 and one green pixel in its row 35. With -orient TopLeft ImageMagick
  // marks row 0 as the top (descriptor bit 5); without it the file says bottom-left, so its
  // first stored row, ImageMagick's row 0, is the picture's bottom row.
  struct Case {
    const char* name;
    const char* orient;
    uint32_t bottomLeft;
  };
  const Case cases[] = {{"top-left origin", "-orient TopLeft", 0xFF00FF00u},
                        {"bottom-left origin", "", 0xFFC86432u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "project/pic.tga";
    const std::string cmd = "convert -size 40x36 'xc:rgba(10,20,30,0.5)' -fill 'rgba(200,100,50,1)' "
                            "-draw 'point 0,0' -fill 'rgba(0,255,0,1)' -draw 'point 0,35' " +
                            std::string(c.orient) + " -type TrueColorAlpha " + path;
    std::string out;
    ASSERT_EQ(test::RunShell(cmd, &out), 0) << out;
    Name("pic.tga");
    f.ws->loadTgaWarning.clear();
    f.Run(kOpLoadTGA, {});
    EXPECT_TRUE(f.ws->loadTgaWarning.empty()) << f.ws->loadTgaWarning;
    // Layer row 0 is the picture's bottom row and the bottom-left 32 x 32 corner is taken, so
    // the pixel of the other colour (36 rows up) falls outside. Bytes are blue, green, red, alpha.
    EXPECT_EQ(f.Pixel(1, 0, 0), c.bottomLeft);
    EXPECT_EQ(f.Pixel(1, 5, 31), 0x7F0A141Eu);  // alpha 0.5 -> 127, red 10, green 20, blue 30
    EXPECT_EQ(CountRgb(f, 1, 0x0A141E), 32 * 32 - 1);
  }
}

TEST_F(LoadTgaTest, BottomRowFirstPicturesAndTheLookupOrder) {
  std::vector<uint32_t> px(32 * 32, 0x80000000u);
  px[0] = 0xFFABCDEFu;  // first stored pixel: bottom-left
  Write(dir + "program/same.tga", Tga(32, 32, 32, 2, 0x08, px));
  Name("same.tga");
  f.Run(kOpLoadTGA, {});
  EXPECT_EQ(f.Pixel(1, 0, 0), 0xFFABCDEFu);
  EXPECT_EQ(f.Pixel(1, 1, 0), 0x80000000u);
  // Beside the texture file comes first.
  px[0] = 0xFF010203u;
  Write(dir + "project/same.tga", Tga(32, 32, 32, 2, 0x08, px));
  f.Run(kOpLoadTGA, {});
  EXPECT_EQ(f.Pixel(1, 0, 0), 0xFF010203u);
}

TEST_F(LoadTgaTest, MissingOrUnusableFilesLeaveTheLayerAndSaySo) {
  const std::vector<uint32_t> full(32 * 32, 0xFFFFFFFFu);
  const std::string good = Tga(32, 32, 32, 2, 8, full);
  Write(dir + "project/rle.tga", Tga(32, 32, 32, 10, 8, full));
  Write(dir + "project/rgb.tga", Tga(32, 32, 24, 2, 0, full));
  Write(dir + "project/small.tga", Tga(31, 32, 32, 2, 8, full));
  Write(dir + "project/short.tga", good.substr(0, good.size() - 1));
  Write(dir + "project/header.tga", good.substr(0, 10));
  std::string out;
  ASSERT_EQ(test::RunShell("convert -size 32x32 xc:red -type TrueColor " + dir + "project/im24.tga", &out), 0)
      << out;
  struct Case {
    const char* name;
    const char* file;
    const char* mention;
  };
  const Case cases[] = {
      {"missing", "none.tga", "no such picture file"},
      {"no name", "", "no name"},
      {"run-length compressed", "rle.tga", "not an uncompressed 32-bit"},
      {"24-bit", "rgb.tga", "not an uncompressed 32-bit"},
      {"24-bit from ImageMagick", "im24.tga", "not an uncompressed 32-bit"},
      {"narrower than the texture", "small.tga", "31x32"},
      {"ends one byte early", "short.tga", "ends inside the picture"},
      {"shorter than its header", "header.tga", "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Name(c.file);
    f.ws->loadTgaWarning.clear();
    f.Run(kOpLoadTGA, {});
    EXPECT_TRUE(SameLayers(f, 0, 1));
    EXPECT_NE(f.ws->loadTgaWarning.find(c.mention), std::string::npos) << f.ws->loadTgaWarning;
  }
  // A folder where the picture should be is not taken for a short file: the warning says what
  // it is, and the lookup goes on to the program folder.
  std::filesystem::create_directories(dir + "project/folder.tga");
  Name("folder.tga");
  f.ws->loadTgaWarning.clear();
  f.Run(kOpLoadTGA, {});
  EXPECT_TRUE(SameLayers(f, 0, 1));
  EXPECT_NE(f.ws->loadTgaWarning.find("project/folder.tga: is a directory"), std::string::npos)
      << f.ws->loadTgaWarning;
  EXPECT_NE(f.ws->loadTgaWarning.find("program/folder.tga: No such file or directory"),
            std::string::npos)
      << f.ws->loadTgaWarning;
  Write(dir + "program/folder.tga", good);
  f.ws->loadTgaWarning.clear();
  f.Run(kOpLoadTGA, {});
  EXPECT_TRUE(f.ws->loadTgaWarning.empty()) << f.ws->loadTgaWarning;
  EXPECT_EQ(f.Pixel(1, 3, 3), 0xFFFFFFFFu);

  // A pipe or a device named as the picture is not read: it would wait for input for ever.
  const std::string fifo = dir + "project/pipe.tga";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("pipe.tga"), std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    Name(name.c_str());
    f.ws->loadTgaWarning.clear();
    f.Run(kOpLoadTGA, {});
    EXPECT_TRUE(SameLayers(f, 0, 1));
    EXPECT_NE(f.ws->loadTgaWarning.find("not a regular file"), std::string::npos) << f.ws->loadTgaWarning;
  }

  // Only the first problem is kept, so a front end shows it once.
  Name("none.tga");
  f.ws->loadTgaWarning.clear();
  f.Run(kOpLoadTGA, {}, 1);
  const std::string first = f.ws->loadTgaWarning;
  Name("rgb.tga");
  f.Run(kOpLoadTGA, {}, 2);
  EXPECT_EQ(f.ws->loadTgaWarning, first);
}

}  // namespace
}  // namespace terra
