// Colour and layer operations: mixing, edge fades, the alpha channel and the colour curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "texgen/colour.h"
#include "texgen/filters.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Layers 1 and 2 hold A and B, layer 3 (the target) starts as a copy of B with alpha 0x33.
struct MixerSetup {
  TextureFixture f{32};
  void Run(uint32_t a, uint32_t b, std::initializer_list<int32_t> p) {
    f.Fill(1, a);
    f.Fill(2, b);
    f.Run(kOpMixer, p, 3);
  }
};

TEST(Mixer, ModesClampsAndMultiply) {
  struct Case {
    const char* name;
    uint8_t a, b;
    int32_t wa, wb, mode;
    uint8_t want;
  };
  const Case cases[] = {
      {"add at full weights saturates", 200, 100, 256, 256, 0, 255},
      {"add halves", 200, 100, 128, 128, 0, 150},
      {"subtract", 200, 100, 256, 256, 1, 100},
      {"subtract clamps at 0", 100, 200, 256, 256, 1, 0},
      {"subtract at double weight clamps at 255", 200, 0, 512, 0, 1, 255},
      {"reverse subtract at double weight clamps at 255", 0, 200, 0, 512, 2, 255},
      {"reverse subtract", 100, 200, 256, 256, 2, 100},
      {"multiply 255 x 255", 255, 255, 128, 128, 3, 254},
      {"multiply by 0", 255, 0, 128, 128, 3, 0},
      {"lighter takes B", 100, 200, 128, 128, 4, 200},
      {"lighter takes A", 200, 100, 128, 128, 4, 200},
      {"darker takes B", 200, 100, 128, 128, 5, 100},
      {"darker takes A", 100, 200, 128, 128, 5, 100},
      {"lighter clamps at 255", 100, 200, 512, 512, 4, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixerSetup m;
    m.Run(Px(0x44, c.a, c.a, c.a), Px(0x33, c.b, c.b, c.b), {1, 2, c.wa, c.wb, c.mode});
    EXPECT_EQ(m.f.Pixel(3, 7, 9), Px(0x33, c.want, c.want, c.want));  // alpha of the target
  }
}

TEST(Mixer, ChannelsMixOnTheirOwnAndLayersAreClampedToEarlierOnes) {
  MixerSetup m;
  m.Run(Px(0, 10, 20, 30), Px(0, 1, 2, 3), {1, 2, 256, 512, 0});
  EXPECT_EQ(m.f.Pixel(3, 0, 0), Px(0, 12, 24, 36));
  // Layer numbers past the last earlier command name it (step 3: layer 2).
  m.Run(Px(0, 10, 20, 30), Px(0, 1, 2, 3), {200, 200, 256, 0, 0});
  EXPECT_EQ(m.f.Pixel(3, 0, 0), Px(0, 1, 2, 3));
}

// Every mode over noisy layers, read literally, at every vector width: a = wa * A, b = wb * B per
// colour byte; add, subtract both ways, multiply, lighter and darker, clamped to 0..255 (weights
// above 256 take the differences past 255); alpha the target's.
TEST(Mixer, EveryModeMatchesItsByteFormulaOverNoise) {
  auto mix = [](int mode, int64_t a, int64_t b) -> int64_t {
    const int64_t v = mode == 0   ? a / 256 + b / 256
                      : mode == 1 ? a / 256 - b / 256
                      : mode == 2 ? b / 256 - a / 256
                      : mode == 3 ? b * (a * 4 / 256) / 65536
                      : mode == 4 ? (b >= a ? b : a) * 2 / 256
                                  : (a >= b ? b : a) * 2 / 256;
    return std::clamp<int64_t>(v, 0, 255);
  };
  TextureFixture f(64);
  uint32_t s = 3;
  for (int layer : {1, 2})
    for (int i = 0; i < 64 * 64; ++i) {
      s = s * 1664525u + 1013904223u;
      f.Layer(layer)[i] = s ^ (s >> 13);
    }
  const int n = 64 * 64;
  std::vector<uint32_t> L(n);
  for (int lanes : {0, 16, 32})
    for (int mode = 0; mode <= 5; ++mode)
      for (auto [wa, wb] : {std::pair{128, 128}, {512, 512}, {0, 300}, {511, 1}, {255, 77}}) {
        SCOPED_TRACE(testing::Message() << "lanes " << lanes << " mode " << mode << " weights " << wa << " " << wb);
        SetFilterLaneLimit(lanes);
        for (int i = 0; i < n; ++i) L[i] = 0x5A000000u | uint32_t(i);
        const int32_t p[7] = {1, 2, wa, wb, mode};
        TextureOpContext c = OperationContext(*f.ws, 64, 3, L.data(), f.Layer(2), p, "", "");
        Mixer(c);
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
          uint32_t want = 0x5A000000u;
          for (int sh = 0; sh < 24; sh += 8)
            want |= uint32_t(mix(mode, int64_t{wa} * ((f.Layer(1)[i] >> sh) & 0xFF),
                                 int64_t{wb} * ((f.Layer(2)[i] >> sh) & 0xFF))) << sh;
          wrong += L[i] != want;
        }
        EXPECT_EQ(wrong, 0);
      }
  SetFilterLaneLimit(32);
}

TEST(Mixer, ModesBeyondTheTableLeaveTheLayer) {
  TextureFixture f(32);
  f.Fill(1, Px(0, 200, 200, 200));
  f.Fill(2, Px(0, 9, 9, 9));
  std::vector<uint32_t> L(32 * 32, Px(1, 2, 3, 4));
  for (int32_t mode : {6, 200, -1}) {
    SCOPED_TRACE(mode);
    const int32_t p[7] = {1, 2, 256, 256, mode};
    TextureOpContext c = OperationContext(*f.ws, 32, 3, L.data(), f.Layer(2), p, "", "");
    Mixer(c);
    EXPECT_EQ(L[100], Px(1, 2, 3, 4));
  }
}

TEST(CrossFade, BandsFadeTowardTheCommonAverage) {
  TextureFixture f(256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) f.Pixel(0, x, y) = Px(0x77, x, y, x < 128 ? 200 : 0);
  f.Run(kOpCrossFade, {0, 0});
  EXPECT_EQ(0, std::memcmp(f.Layer(1), f.Layer(0), 256 * 256 * 4));

  f.Run(kOpCrossFade, {255, 0});  // band 127 pixels
  for (int y : {0, 100}) {
    // The edge columns: both become the average of the two (200 and 0 in blue, 0 and 255 in red).
    EXPECT_EQ(f.Pixel(1, 0, y), Px(0x77, 127, y, 100));
    EXPECT_EQ(f.Pixel(1, 255, y), Px(0x77, 127, y, 100));
    EXPECT_EQ(f.Pixel(1, 127, y), f.Pixel(0, 127, y));  // at distance w: kept
    EXPECT_EQ(f.Pixel(1, 128, y), f.Pixel(0, 128, y));
    // In between: f + j*c/w with f = (w - j) * avg / w.
    const int j = 40, w = 127;
    const int avg = (200 + 0) >> 1;
    EXPECT_EQ(Blue(f.Pixel(1, j, y)), uint32_t((w - j) * avg / w + j * 200 / w));
    EXPECT_EQ(Blue(f.Pixel(1, 255 - j, y)), uint32_t((w - j) * avg / w));
  }
  f.Run(kOpCrossFade, {255, 1});  // rows: green runs 0..255 down the picture
  EXPECT_EQ(Green(f.Pixel(1, 30, 0)), 127u);
  EXPECT_EQ(Green(f.Pixel(1, 30, 255)), 127u);
  EXPECT_EQ(Red(f.Pixel(1, 30, 0)), 30u);  // the same column on both sides: unchanged
}

// CrossFade read literally over noise, at every vector width and for bands that are and are not
// whole vectors: c and e the current bytes, f = (w - j) * ((c + e) >> 1) / w, the near side
// f + j*c/w and the far side f + j*e/w, integer quotients; alpha stays.
TEST(CrossFade, MatchesTheDefinitionOverNoise) {
  auto reference = [](std::vector<uint32_t> L, int64_t S, int64_t w, int mode) {
    auto fade = [&](uint32_t& near, uint32_t& far, int64_t j) {
      uint32_t a = near & 0xFF000000u, b = far & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        const int64_t cv = (near >> sh) & 0xFF, ev = (far >> sh) & 0xFF;
        const int64_t fv = (w - j) * ((cv + ev) >> 1) / w;
        a |= uint32_t((fv + j * cv / w) & 0xFF) << sh;
        b |= uint32_t((fv + j * ev / w) & 0xFF) << sh;
      }
      near = a;
      far = b;
    };
    for (int64_t y = 0; y < S; ++y)
      for (int64_t j = 0; j < w; ++j) {
        if (mode == 0) fade(L[size_t(y * S + j)], L[size_t(y * S + S - 1 - j)], j);
        if (mode == 1) fade(L[size_t(j * S + y)], L[size_t((S - 1 - j) * S + y)], j);
      }
    return L;
  };
  struct Case {
    int S;
    int32_t p1;
  };
  // Widths 1, 7, 8, 9, 31, 32, 127 at 256; 1020 and 1024 (the most) at 2048.
  const Case cases[] = {{32, 20}, {256, 2}, {256, 14}, {256, 16}, {256, 18}, {256, 62}, {256, 64},
                        {256, 255}, {2048, 255}, {2048, 300}};
  TextureFixture f(32);
  for (const Case& c : cases)
    for (int mode : {0, 1}) {
      const int64_t S = c.S, w = std::min<int64_t>(int64_t{c.p1} * S / 512, S / 2);
      std::vector<uint32_t> P(size_t(S * S));
      uint32_t s = uint32_t(S + c.p1);
      for (uint32_t& v : P) {
        s = s * 1664525u + 1013904223u;
        v = s ^ (s >> 13);
      }
      const std::vector<uint32_t> want = reference(P, S, w, mode);
      for (int lanes : {0, 16, 32}) {
        SCOPED_TRACE(testing::Message() << "size " << S << " p1 " << c.p1 << " mode " << mode << " lanes " << lanes);
        SetFilterLaneLimit(lanes);
        std::vector<uint32_t> L = P;
        const int32_t p[7] = {c.p1, mode};
        TextureOpContext ctx = OperationContext(*f.ws, int(S), 1, L.data(), P.data(), p, "", "");
        CrossFade(ctx);
        EXPECT_TRUE(L == want);
      }
    }
  SetFilterLaneLimit(32);
}

TEST(PixelOperations, AlphaAndColourBytes) {
  struct Case {
    const char* name;
    int op;
    uint32_t in, want;
  };
  const uint32_t in = Px(0x40, 0x10, 0x80, 0xF0);
  const Case cases[] = {
      {"Clear", kOpClear, in, 0},
      {"ClearRGB", kOpClearRGB, in, Px(0x40, 0, 0, 0)},
      {"CopyBlueToAlfa", kOpCopyBlueToAlfa, in, Px(0xF0, 0x10, 0x80, 0xF0)},
      {"ClearAlfa", kOpClearAlfa, in, Px(0xFF, 0x10, 0x80, 0xF0)},
      {"InvertAlfa", kOpInvertAlfa, in, Px(0xBF, 0x10, 0x80, 0xF0)},
      {"Invert", kOpInvert, in, Px(0x40, 0xEF, 0x7F, 0x0F)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(32);
    f.Fill(0, c.in);
    f.Run(c.op, {});
    EXPECT_EQ(f.Pixel(1, 31, 31), c.want);
  }
}

TEST(PixelOperations, ProgramsCombineTheAlphaOperations) {
  TextureFixture f(32);
  f.Add(kOpClearAlfa, {});
  f.Add(kOpInvertAlfa, {});
  f.Add(kOpInvert, {});
  f.Add(kOpCopyBlueToAlfa, {});
  RunProgram(*f.ws, false);  // layers 0 and 1 start cleared: the picture is black
  EXPECT_EQ(f.Pixel(2, 5, 5) >> 24, 0u);              // opaque, inverted
  EXPECT_EQ(f.Pixel(4, 5, 5), Px(255, 255, 255, 255));  // inverted blue as alpha
}

TEST(ScaleColor, IdentityAndLimit) {
  struct Case {
    const char* name;
    int32_t r, g, b;
    uint32_t want;
  };
  const uint32_t in = Px(9, 100, 200, 60);
  const Case cases[] = {{"128 keeps", 128, 128, 128, in},
                        {"255 nearly doubles, limited", 255, 255, 255, Px(9, 199, 255, 119)},
                        {"each channel its own", 0, 64, 255, Px(9, 0, 100, 119)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureFixture f(32);
    f.Fill(0, in);
    f.Run(kOpScaleColor, {c.r, c.g, c.b});
    EXPECT_EQ(f.Pixel(1, 3, 3), c.want);
  }
}

TEST(SinColor, FoldsEachChannelThroughASine) {
  TextureFixture f(32);
  for (int i = 0; i < 32 * 32; ++i) f.Layer(0)[i] = Px(0x5C, i & 0xFF, (i * 7) & 0xFF, (i * 3) & 0xFF);
  f.Run(kOpSinColor, {64, 200, 17, 0});
  for (int i : {0, 1, 500, 1023}) EXPECT_EQ(f.Layer(1)[i], Px(0x5C, 128, 128, 128));
  // Green 128 with frequencies 64 and 64: sin(64*128*64 / 524288) = sin(1).
  f.Layer(0)[3] = Px(1, 90, 128, 0);
  f.Run(kOpSinColor, {0, 64, 64, 64});
  EXPECT_EQ(Green(f.Layer(1)[3]), uint32_t(std::sin(1.0) * 127 + 128));
  EXPECT_EQ(Red(f.Layer(1)[3]), 128u);  // frequency 0
  EXPECT_EQ(Blue(f.Layer(1)[3]), 128u);  // byte 0
}

TEST(AdjustColor, HueWeightsBrightnessAndContrast) {
  // p1 = 0 and p1 = 255 share the weights W1 = 0, W2 = 255, W3 = 240; brightness 128 adds
  // nothing and contrast 64 scales by 1.
  const uint32_t in = Px(0x21, 200, 50, 100);  // R, G, B
  for (int32_t hue : {0, 255}) {
    SCOPED_TRACE(hue);
    TextureFixture f(32);
    f.Fill(0, in);
    f.Run(kOpAdjustColor, {hue, 128, 64});
    const int R = 200, G = 50, B = 100;
    const uint32_t r = (B * 240 + G * 255) / 504, g = (R * 240 + B * 255) / 504,
                   b = (G * 240 + R * 255) / 504;
    EXPECT_EQ(f.Pixel(1, 0, 0), Px(0x21, r, g, b));
  }
  TextureFixture f(32);
  f.Fill(0, in);
  f.Run(kOpAdjustColor, {0, 128, 255});  // contrast almost 4: limited to 255
  EXPECT_EQ(f.Pixel(1, 0, 0), Px(0x21, 255, 255, 255));
  f.Run(kOpAdjustColor, {0, 0, 64});  // brightness -256: limited to 0
  EXPECT_EQ(f.Pixel(1, 0, 0), Px(0x21, 0, 0, 0));
  f.Run(kOpAdjustColor, {85, 128, 64});  // a third of a turn: W1 = 240, W2 = 0, W3 = 255
  EXPECT_EQ(f.Pixel(1, 0, 0), Px(0x21, 145, 125, 72));
}

// Called directly, past the interpreter's clamps, nothing leaves the target layer.
TEST(ColourSafety, ExtremeParametersStayInsideTheLayers) {
  const int32_t extremes[] = {INT32_MIN, -70000, -1, 600, 70000, INT32_MAX};
  for (int op = kOpMixer; op <= kOpSinColor; ++op) {
    SCOPED_TRACE(OperationEntry(op).name);
    ASSERT_NE(OperationFunction(op), nullptr);
    for (int32_t v : extremes) {
      TextureFixture f(32);
      for (int l : {1, 3}) f.Fill(l, Px(1, 2, 3, 4));
      f.Fill(2, Px(5, 6, 7, 8));
      int32_t p[7] = {v, v, v, v, v, v, v};
      TextureOpContext c = OperationContext(*f.ws, 32, 2, f.Layer(2), f.Layer(1), p, "", "");
      OperationFunction(op)(c);
      EXPECT_EQ(f.Pixel(3, 0, 0), Px(1, 2, 3, 4));
      EXPECT_EQ(f.Pixel(1, 31, 31), Px(1, 2, 3, 4));
    }
  }
}

}  // namespace
}  // namespace terra
