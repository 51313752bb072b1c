// A regression net for the rasterizer's speed work: the pictures of the benchmark scenes, the
// comparison scenes and a few state combinations the fast paths must treat exactly as the general
// code does, each reduced to a 64-bit FNV-1a digest. The digests were taken from the plain
// per-pixel code before any specialised span path existed; a fast path that changes a single bit
// of any of these pictures fails here, while the behavioural tests beside it say what is right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "device/device_ops.h"
#include "device/reference/scenes.h"
#include "device/soft_device/soft_core.h"
#include "device/soft_device/spans.h"

namespace terra {
namespace {

constexpr int kW = 1024, kH = 768;

uint64_t Digest(const std::vector<uint32_t>& px) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t p : px)
    for (int s = 0; s < 32; s += 8) h = (h ^ ((p >> s) & 0xFF)) * 0x100000001B3ull;
  return h;
}

using scenes::AddQuad;
using scenes::AddSphere;
using scenes::SoftBackend;

void DrawTris(SoftBackend& b, const std::vector<MeshVertex>& m) {
  b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
}

// The benchmark's scenes with every third of its spheres.
void BenchScene(SoftBackend& b, scenes::BenchmarkScene scene) {
  static const std::vector<uint32_t> gradient = scenes::GradientTexture(256);
  static const std::vector<std::vector<MeshVertex>> spheres = [] {
    std::vector<std::vector<MeshVertex>> s;
    for (int i = 0; i < 256; i += 3) s.push_back(scenes::BenchmarkSphere(i));
    return s;
  }();
  static const std::vector<MeshVertex> quad = scenes::BenchmarkQuad();
  scenes::DrawBenchmarkScene(b, scene, b.CreateTexture(256, gradient.data()), spheres, quad);
}

// Everything at once on one stage: texture alpha times diffuse alpha, specular, fog, alpha test
// and source-alpha blending, under flat or Gouraud shading, a non-power-of-two texture sampled
// point or bilinear with coordinates far outside 0..1, and a partial viewport.
void Combined(SoftBackend& b, bool flat, uint32_t filter) {
  const std::vector<uint32_t> checker = scenes::CheckerTexture(48, 6, 0xC0E03030u, 0x20309FE0u);
  const int t = b.CreateTexture(48, checker.data());
  b.SetViewport({100, 80, 700, 560, 0.1f, 0.9f});
  b.Clear(kClearTarget | kClearZBuffer, 0x102030, 1.0f);
  b.SetTexture(0, t);
  b.SetSamplerState(0, SamplerState::MagFilter, filter);
  b.SetSamplerState(0, SamplerState::MinFilter, filter);
  scenes::Stage(b, 0, kTopModulate, 0);
  b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  b.SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
  b.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  b.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
  b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
  b.SetRenderState(RenderState::ShadeMode, flat ? kShadeFlat : kShadeGouraud);
  b.SetRenderState(RenderState::SpecularEnable, 1);
  b.SetMaterial(scenes::Material(0.7f, 0.8f, 0.9f, 0.4f, 0.9f, 12));
  b.SetLight(0, scenes::PointLight(-0.5f, 1.0f, 1.5f, 100, 0.3f, 0.1f, 0.01f));
  b.LightEnable(0, true);
  b.SetRenderState(RenderState::FogEnable, 1);
  b.SetRenderState(RenderState::FogVertexMode, kFogLinear);
  b.SetRenderState(RenderState::FogColor, 0x804020);
  b.SetRenderState(RenderState::FogStart, FloatState(3.0f));
  b.SetRenderState(RenderState::FogEnd, FloatState(9.0f));
  b.SetRenderState(RenderState::AlphaTestEnable, 1);
  b.SetRenderState(RenderState::AlphaRef, 40);
  b.SetRenderState(RenderState::AlphaFunc, kCmpGreater);
  b.SetRenderState(RenderState::AlphaBlendEnable, 1);
  b.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
  b.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  std::vector<MeshVertex> m;
  AddSphere(m, -0.6, 0.1, 4.0, 1.1, 20, 28, 7);
  AddSphere(m, 0.7, -0.2, 6.5, 1.3, 20, 28, 5);
  for (MeshVertex& v : m) {
    v.u = v.u * 3 - 1.7f;
    v.v = v.v * 2 + 40.3f;
  }
  DrawTris(b, m);
  b.SetRenderState(RenderState::FillMode, kFillWireframe);
  b.SetRenderState(RenderState::AlphaTestEnable, 0);
  std::vector<MeshVertex> w;
  AddSphere(w, 0, 0, 3.5, 0.8, 10, 14);
  DrawTris(b, w);
}

// Depth functions and write switches, each on a band of overlapping untextured quads.
void DepthRules(SoftBackend& b) {
  b.SetRenderState(RenderState::Lighting, 0);
  scenes::DiffuseOnly(b);
  const uint32_t funcs[] = {kCmpNever, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual,
                            kCmpGreaterEqual, kCmpAlways};
  for (int i = 0; i < 8; ++i) {
    std::vector<MeshVertex> under, over;
    AddQuad(under, -1.9 + 0.47 * i, -1.2, -1.5 + 0.47 * i, 1.2, 4.0, 0xFF3080C0u);
    AddQuad(over, -1.8 + 0.47 * i, -1.0, -1.4 + 0.47 * i, 1.0, 3.0 + 0.3 * (i % 3), 0xFFC08030u + 0x0F0000u * i);
    b.SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    b.SetRenderState(RenderState::ZWriteEnable, 1);
    DrawTris(b, under);
    b.SetRenderState(RenderState::ZFunc, funcs[i]);
    b.SetRenderState(RenderState::ZWriteEnable, i % 2);
    DrawTris(b, over);
  }
  b.SetRenderState(RenderState::ZFunc, kCmpLessEqual);
  b.SetRenderState(RenderState::ZWriteEnable, 1);
}

// Blend factors other than the benchmark's, and a texture argument complemented and replicated.
void BlendFactors(SoftBackend& b) {
  const std::vector<uint32_t> gradient = scenes::GradientTexture(64);
  const int t = b.CreateTexture(64, gradient.data());
  b.SetRenderState(RenderState::Lighting, 0);
  b.SetTexture(0, t);
  scenes::Stage(b, 0, kTopModulate, 0);
  b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
  std::vector<MeshVertex> bg;
  AddQuad(bg, -2, -1.5, 2, 1.5, 3.0, 0xA0FFFFFFu, 2);
  DrawTris(b, bg);
  b.SetRenderState(RenderState::AlphaBlendEnable, 1);
  const uint32_t pairs[][2] = {{kBlendSrcColor, kBlendInvSrcColor}, {kBlendDestColor, kBlendZero},
                               {kBlendInvDestAlpha, kBlendDestAlpha}, {kBlendSrcAlpha, kBlendOne}};
  for (int i = 0; i < 4; ++i) {
    b.SetRenderState(RenderState::SrcBlend, pairs[i][0]);
    b.SetRenderState(RenderState::DestBlend, pairs[i][1]);
    b.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture | (i % 2 ? 0x10u : 0x20u));
    std::vector<MeshVertex> q;
    AddQuad(q, -1.8 + 0.9 * i, -1.0, -1.1 + 0.9 * i, 1.0, 2.5, 0x90C08040u + 0x100010u * i, 1);
    DrawTris(b, q);
  }
  b.SetRenderState(RenderState::AlphaBlendEnable, 0);
}

struct Case {
  const char* name;
  std::function<void(SoftBackend&)> draw;
  uint64_t digest;
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"benchmark spheres", [](SoftBackend& b) { BenchScene(b, scenes::kBenchSpheres); }, 0x59241f040c9977ffull},
      {"benchmark fill", [](SoftBackend& b) { BenchScene(b, scenes::kBenchFill); }, 0x67aa37949b1dbedbull},
      {"benchmark wireframe", [](SoftBackend& b) { BenchScene(b, scenes::kBenchWireframe); }, 0xa3ba62b184e27d7aull},
      {"combined, Gouraud, bilinear", [](SoftBackend& b) { Combined(b, false, kFilterLinear); }, 0xe13554fe7269e959ull},
      {"combined, flat, point", [](SoftBackend& b) { Combined(b, true, kFilterPoint); }, 0x8ffb7a6d84234aceull},
      {"depth rules", DepthRules, 0xf60adf22492dc4efull},
      {"blend factors and argument modifiers", BlendFactors, 0x3f814d39713dca36ull},
  };
  const uint64_t comparison[] = {
      0xd033d3e79423c85aull, 0x6650befb1bbd14d4ull, 0x2141b072aba5cd58ull,
      0xbbdab4ffd2d17c45ull, 0xe0ac9150cb57ba82ull, 0x28c7e3999e0dba4cull,
      0x70cabc495ea25b6bull, 0xd37252b33aeab066ull, 0x81f81e1f009f5045ull,
      0x021e2d54ef4250d4ull, 0x08aa2b9cf0df7d9dull};
  int i = 0;
  for (const scenes::SceneCase& c : scenes::ComparisonScenes()) {
    cases.push_back({c.name, c.soft, i < 11 ? comparison[i] : 0});
    ++i;
  }
  return cases;
}

// Both widths of the span path (8 only where the processor has AVX2), each on one and on three
// threads.
TEST(DeviceRegression, PicturesKeepEveryBit) {
  const int usual = soft::SetSpanWidth(8);
  std::vector<int> widths = {4};
  if (usual == 8) widths.push_back(8);
  for (int lanes : widths)
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(soft::SetSpanWidth(lanes), lanes);
    for (int threads : {1, 3}) {
      DevicePtr d(CreateDevice({kW, kH, threads}));
      std::vector<uint32_t> picture;
      {
        SoftBackend b(d.get());
        scenes::BeginFrame(b, kW, kH);
        c.draw(b);
        b.ReadPixels(picture);
      }
      const uint64_t got = Digest(picture);
      EXPECT_EQ(got, c.digest) << lanes << " lanes, threads " << threads << ": digest 0x" << std::hex << got;
    }
  }
  soft::SetSpanWidth(usual);
}

// Stage cascades on lit, fogged spheres and quads: every colour and alpha operation, arguments
// from each source, point and bilinear stages side by side, the bump environment through a matrix
// that is not the identity, flat and Gouraud shading, specular, blending and the alpha test.
void Cascades(SoftBackend& b) {
  const int grad = b.CreateTexture(64, scenes::GradientTexture(64).data());
  const int check = b.CreateTexture(32, scenes::CheckerTexture(32, 4, 0xC0E08040u, 0x40205080u).data());
  const int fine = b.CreateTexture(16, scenes::CheckerTexture(16, 2, 0xFF30C060u, 0x80601020u).data());
  b.SetMaterial(scenes::Material(0.8f, 0.7f, 0.6f, 0.5f, 0.3f, 12));
  b.SetLight(0, scenes::Directional(0.3f, -0.4f, 1.0f, 0.9f));
  b.LightEnable(0, true);
  b.SetRenderState(RenderState::FogEnable, 1);
  b.SetRenderState(RenderState::FogVertexMode, kFogLinear);
  b.SetRenderState(RenderState::FogColor, 0x304050);
  b.SetRenderState(RenderState::FogStart, FloatState(3.5f));
  b.SetRenderState(RenderState::FogEnd, FloatState(7.0f));
  const uint32_t ops[] = {kTopAdd,          kTopSubtract, kTopModulate,  kTopModulate2x, kTopModulate4x,
                          kTopAddSigned,    kTopSelectArg2, kTopSelectArg1, kTopBumpEnvMap};
  const uint32_t gens[] = {0, kTciSphereMap, kTciCameraSpaceReflectionVector};
  int n = 0;
  for (uint32_t op : ops) {
    const int i = n++;
    b.SetTexture(0, i % 2 ? check : grad);
    b.SetTexture(1, i % 3 ? fine : grad);
    b.SetTexture(2, check);
    scenes::Stage(b, 0, kTopModulate, 0);
    b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    b.SetTextureStageState(0, TextureStageState::AlphaOp, i % 2 ? kTopSelectArg1 : kTopModulate);
    b.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    scenes::Stage(b, 1, op, gens[i % 3]);
    b.SetTextureStageState(1, TextureStageState::ColorArg2, i % 4 == 3 ? kTaDiffuse : kTaCurrent);
    b.SetTextureStageState(1, TextureStageState::AlphaOp, i % 3 ? kTopDisable : kTopAdd);
    b.SetTextureStageState(1, TextureStageState::BumpEnvMat00, FloatState(0.3f));
    b.SetTextureStageState(1, TextureStageState::BumpEnvMat01, FloatState(-0.2f));
    b.SetTextureStageState(1, TextureStageState::BumpEnvMat10, FloatState(0.15f));
    b.SetTextureStageState(1, TextureStageState::BumpEnvMat11, FloatState(0.4f));
    scenes::Stage(b, 2, i % 2 ? kTopModulate : kTopAdd, gens[(i + 1) % 3]);
    b.SetTextureStageState(2, TextureStageState::ColorArg1, i % 3 == 1 ? 3u : kTaTexture);  // or the texture factor
    for (uint32_t s = 0; s < 3; ++s) {
      const uint32_t filter = (i + s) % 2 ? kFilterPoint : kFilterLinear;
      b.SetSamplerState(s, SamplerState::MagFilter, filter);
      b.SetSamplerState(s, SamplerState::MinFilter, filter);
    }
    b.SetRenderState(RenderState::ShadeMode, i % 3 == 2 ? kShadeFlat : kShadeGouraud);
    b.SetRenderState(RenderState::SpecularEnable, i % 2);
    b.SetRenderState(RenderState::AlphaBlendEnable, i % 4 == 1);
    b.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    b.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    b.SetRenderState(RenderState::AlphaTestEnable, i % 4 == 2);
    b.SetRenderState(RenderState::AlphaRef, 0x60);
    b.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    std::vector<MeshVertex> m;
    const double x = -2.1 + 1.05 * (i % 5), y = i < 5 ? 0.7 : -0.7;
    if (i % 2) AddSphere(m, x, y, 4.0 + 0.4 * (i % 3), 0.5, 12, 16);
    else AddQuad(m, x - 0.45, y - 0.45, x + 0.45, y + 0.45, 4.5, 0xFFFFFFFFu, 3);
    DrawTris(b, m);
  }
  b.SetRenderState(RenderState::FogEnable, 0);
  b.SetRenderState(RenderState::AlphaBlendEnable, 0);
  b.SetRenderState(RenderState::AlphaTestEnable, 0);
  b.SetRenderState(RenderState::ShadeMode, kShadeGouraud);
}

// The span path runs cascades stage by stage: the same bits as the general per-fragment code, at
// both widths.
TEST(DeviceSpans, CascadesAreTheGeneralCode) {
  const int usual = soft::SetSpanWidth(8);
  auto draw = [](int lanes) {
    soft::SetSpanWidth(lanes);
    DevicePtr d(CreateDevice({kW, kH, 2}));
    std::vector<uint32_t> picture;
    SoftBackend b(d.get());
    scenes::BeginFrame(b, kW, kH);
    Cascades(b);
    b.ReadPixels(picture);
    return picture;
  };
  const std::vector<uint32_t> general = draw(0);
  ASSERT_EQ(soft::SetSpanWidth(0), 0);
  size_t drawn = 0;
  for (uint32_t p : general) drawn += (p & 0xFFFFFF) != 0x787878;
  EXPECT_GT(drawn, 50000u) << "the cascades cover a fair part of the picture";
  std::vector<int> widths = {4};
  if (usual == 8) widths.push_back(8);
  for (int lanes : widths) {
    SCOPED_TRACE(std::to_string(lanes) + " lanes");
    const std::vector<uint32_t> spans = draw(lanes);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < general.size(); ++i)
      if (spans[i] != general[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at (" << first % kW << ", " << first / kW << ")";
  }
  soft::SetSpanWidth(usual);
}

// The span path's byte conversions against the general code's: every byte, at both widths.
template <int W>
void CheckByteConversions() {
  typedef typename soft::spans::Lanes<W>::I I;
  typedef typename soft::spans::Lanes<W>::F F;
  for (int base = 0; base < 256; base += W) {
    I bytes;
    for (int i = 0; i < W; ++i) bytes[i] = base + i;
    const F f = soft::spans::ByteToFloat<W>(bytes);
    const I back = soft::spans::ToByte<W>(f);
    for (int i = 0; i < W; ++i) {
      EXPECT_EQ(f[i], static_cast<float>(base + i) / 255.0f) << "byte " << base + i;
      EXPECT_EQ(back[i], base + i);
    }
  }
}

TEST(DeviceSpans, ByteToFloatIsTheDivision) {
  CheckByteConversions<4>();
  CheckByteConversions<8>();
}

// The span path's clamp to 0..1 against the general code's comparisons, bit for bit, including a
// NaN, a negative zero and the infinities.
template <int W>
void CheckClamp() {
  typedef typename soft::spans::Lanes<W>::F F;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float cases[] = {nan, -0.0f, 0.0f, -1e-30f, 1e-30f, 0.5f, 1.0f, std::nextafter(1.0f, 2.0f), 3.0f, -2.0f, inf, -inf};
  for (float v : cases) {
    const float want = v < 0 ? 0 : (v > 1 ? 1 : v);
    const F got = soft::spans::Clamp01<W>(soft::spans::Splat<W>(v));
    for (int i = 0; i < W; ++i) {
      uint32_t a, b;
      std::memcpy(&a, &want, 4);
      std::memcpy(&b, &got[i], 4);
      EXPECT_EQ(b, a) << W << " lanes, clamp of " << v;
    }
  }
}

TEST(DeviceSpans, ClampIsTheComparisons) {
  CheckClamp<4>();
  CheckClamp<8>();
}

// The span path's bilinear filter against the general code's formula on the texels' floats, for
// random texels and weights from the extremes (0, the smallest a coordinate can leave, 1) to the
// ordinary, every channel.
template <int W>
void CheckBilinear() {
  typedef typename soft::spans::Lanes<W>::F F;
  typedef typename soft::spans::Lanes<W>::I I;
  const float weights[] = {0.0f, 1.0f / 67108864.0f, 1e-7f, 0.25f, 0.5f, 0.7071f, 1.0f - 1.0f / 16777216.0f, 1.0f};
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 4000; ++round) {
    I p[4];
    F wx, wy;
    for (int i = 0; i < W; ++i) {
      for (I& t : p) t[i] = static_cast<int32_t>(next() % 7 == 0 ? 0u : next());
      wx[i] = round % 2 ? weights[next() % 8] : static_cast<float>(next() >> 8) / 16777216.0f;
      wy[i] = round % 3 ? weights[next() % 8] : static_cast<float>(next() >> 8) / 16777216.0f;
    }
    const F got[4] = {soft::spans::BilinearChannel<W, 16>(p[0], p[1], p[2], p[3], wx, wy),
                      soft::spans::BilinearChannel<W, 8>(p[0], p[1], p[2], p[3], wx, wy),
                      soft::spans::BilinearChannel<W, 0>(p[0], p[1], p[2], p[3], wx, wy),
                      soft::spans::BilinearChannel<W, 24>(p[0], p[1], p[2], p[3], wx, wy)};
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < W; ++i) {
        auto texel = [&](int k) { return static_cast<float>((static_cast<uint32_t>(p[k][i]) >> shifts[c]) & 0xFF) / 255.0f; };
        const float top = texel(0) + wx[i] * (texel(1) - texel(0));
        const float bottom = texel(2) + wx[i] * (texel(3) - texel(2));
        const float want = top + wy[i] * (bottom - top);
        ASSERT_EQ(got[c][i], want) << W << " lanes, channel " << c << ", weights " << wx[i] << ", " << wy[i];
      }
  }
}

TEST(DeviceSpans, BilinearIsTheGeneralFilter) {
  CheckBilinear<4>();
  CheckBilinear<8>();
}

// The general code's blend by source alpha of one channel: bytes to floats, src * a + dst * (1 - a),
// rounded back to a byte.
uint8_t FloatBlendByte(int s, int a, int d) {
  const float src = static_cast<float>(s) / 255.0f, alpha = static_cast<float>(a) / 255.0f;
  const float dst = static_cast<float>(d) / 255.0f;
  float r = src * alpha + dst * (1 - alpha);
  r = r < 0 ? 0 : (r > 1 ? 1 : r);
  return static_cast<uint8_t>(r * 255.0f + 0.5f);
}

// Every (fragment byte, alpha byte, target byte) triple through one span combine: lanes take
// successive fragment bytes, and the three colour channels see them in different orders so that
// each channel's position in the pixel is covered as well as alpha's. `combine` maps W fragment
// colours and W target pixels to W results.
template <int W, typename Combine>
void CheckSourceAlphaBlend(const std::vector<uint8_t>& expected, Combine combine) {
  auto want = [&](int s, int a, int d) { return expected[(static_cast<size_t>(s) * 256 + a) * 256 + d]; };
  int failures = 0;
  for (int a = 0; a < 256 && failures < 10; ++a)
    for (int d = 0; d < 256 && failures < 10; ++d)
      for (int base = 0; base < 256; base += W) {
        float colour[4][W];
        uint32_t old[W], out[W];
        for (int i = 0; i < W; ++i) {
          const int s = base + i;
          colour[0][i] = static_cast<float>(s) / 255.0f;
          colour[1][i] = static_cast<float>((s + 85) & 255) / 255.0f;
          colour[2][i] = static_cast<float>(255 - s) / 255.0f;
          colour[3][i] = static_cast<float>(a) / 255.0f;
          const int dg = (d + 7 * i) & 255, db = 255 - d;
          old[i] = (static_cast<uint32_t>(d) << 24) | (static_cast<uint32_t>(d) << 16) | (dg << 8) | db;
        }
        combine(colour, old, out);
        for (int i = 0; i < W; ++i) {
          const int s = base + i, dg = (d + 7 * i) & 255, db = 255 - d;
          const uint32_t expect = (static_cast<uint32_t>(want(a, a, d)) << 24) |
                                  (static_cast<uint32_t>(want(s, a, d)) << 16) |
                                  (static_cast<uint32_t>(want((s + 85) & 255, a, dg)) << 8) | want(255 - s, a, db);
          if (out[i] != expect && ++failures <= 10)
            ADD_FAILURE() << W << " lanes: fragment " << s << ", alpha " << a << ", target 0x" << std::hex << old[i]
                          << ": got 0x" << out[i] << ", want 0x" << expect;
        }
      }
}

template <int W, class State>
void SpanCombine(const soft::RasterState& rs, const float (&colour)[4][W], const uint32_t* old, uint32_t* out) {
  typename soft::spans::Lanes<W>::F c[4];
  typename soft::spans::Lanes<W>::I o;
  std::memcpy(c, colour, sizeof c);
  std::memcpy(&o, old, sizeof o);
  const auto r = soft::spans::Combine<W, State>(rs, c, o);
  std::memcpy(out, &r, sizeof r);
}

// The span path blends by source alpha in integers; it must give the float blend's bytes for all
// 2^24 inputs, at both widths, with the state fixed at compile time or read at run time.
TEST(DeviceSpans, BlendBySourceAlphaIsTheFloatBlend) {
  std::vector<uint8_t> expected(size_t{1} << 24);
  for (int s = 0; s < 256; ++s)
    for (int a = 0; a < 256; ++a)
      for (int d = 0; d < 256; ++d) expected[(static_cast<size_t>(s) * 256 + a) * 256 + d] = FloatBlendByte(s, a, d);
  soft::RasterState rs;
  rs.blend = true;
  rs.blendOp = kBlendOpAdd;
  rs.srcBlend = kBlendSrcAlpha;
  rs.destBlend = kBlendInvSrcAlpha;
  using Fixed = soft::spans::CommonState<true, false, false>;
  using Any = soft::spans::AnyState;
  CheckSourceAlphaBlend<4>(expected, [&](const float(&c)[4][4], const uint32_t* o, uint32_t* r) {
    SpanCombine<4, Fixed>(rs, c, o, r);
  });
  CheckSourceAlphaBlend<4>(expected, [&](const float(&c)[4][4], const uint32_t* o, uint32_t* r) {
    SpanCombine<4, Any>(rs, c, o, r);
  });
  CheckSourceAlphaBlend<8>(expected, [&](const float(&c)[4][8], const uint32_t* o, uint32_t* r) {
    SpanCombine<8, Any>(rs, c, o, r);
  });
  if (soft::SetSpanWidth(8) == 8)
    CheckSourceAlphaBlend<8>(expected, [](const float(&c)[4][8], const uint32_t* o, uint32_t* r) {
      soft::CombineSourceAlpha8(&c[0][0], o, r);
    });
}

}  // namespace
}  // namespace terra
