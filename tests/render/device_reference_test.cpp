// The software device against Mesa's llvmpipe, scene by scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "platform/image_file.h"
#include "render/reference/gl_reference.h"
#include "render/reference/scenes.h"
#include "test_paths.h"

namespace terra {
namespace {

constexpr int kW = 1024, kH = 768;

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return worst;
}

// A pixel lies on an edge when its neighbourhood holds a step in either picture: a primitive's
// border (also between flat-shaded faces), a line, a texel border, or the alpha-test cut. Smooth
// shading changes by less from one pixel to the next.
bool OnEdge(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y) {
  for (const std::vector<uint32_t>* img : {&a, &b}) {
    uint32_t centre = (*img)[y * kW + x];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) continue;
        if (ChannelDistance((*img)[ny * kW + nx], centre) > 4) return true;
      }
  }
  return false;
}

void Save(const std::string& path, const std::vector<uint32_t>& px) {
  std::vector<uint8_t> rgba(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    rgba[4 * i] = (px[i] >> 16) & 0xFF;
    rgba[4 * i + 1] = (px[i] >> 8) & 0xFF;
    rgba[4 * i + 2] = px[i] & 0xFF;
    rgba[4 * i + 3] = 255;
  }
  WritePng(path, kW, kH, rgba.data(), 3);
}

TEST(DeviceAgainstLlvmpipe, EveryScene) {
  std::string error;
  auto gl = reference::GlReference::Create(kW, kH, 0, &error);
  if (!gl) GTEST_SKIP() << "EGL surfaceless OpenGL cannot be created on this machine: " << error;
  const std::string renderer = gl->Renderer();
  std::cout << "GL_RENDERER: " << renderer << "\n";
  RecordProperty("GL_RENDERER", renderer);
  ASSERT_NE(renderer.find("llvmpipe"), std::string::npos) << "the reference must be llvmpipe, got " << renderer;
  const std::string folder = test::TempFolder("device_reference");

  int index = 0;
  for (const scenes::SceneCase& c : scenes::ComparisonScenes()) {
    SCOPED_TRACE(c.name);
    DevicePtr device(CreateDevice());
    std::vector<uint32_t> ours, theirs;
    {
      scenes::SoftBackend soft(device.get());
      scenes::BeginFrame(soft, kW, kH);
      c.soft(soft);
      soft.ReadPixels(ours);
    }
    gl->ResetState();
    scenes::BeginFrame(*gl, kW, kH);
    c.gl(*gl);
    gl->ReadPixels(theirs);

    int drawn = 0, close = 0, offEdge = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t a = ours[y * kW + x] & 0xFFFFFF, b = theirs[y * kW + x] & 0xFFFFFF;
        if (a != 0x787878 || b != 0x787878) ++drawn;
        if (ChannelDistance(a, b) <= 3) {
          ++close;
        } else if (!OnEdge(ours, theirs, x, y)) {
          ++offEdge;
        }
      }
    const double share = static_cast<double>(close) / (kW * kH);
    std::cout << c.name << ": " << 100.0 * share << " % within 3 levels, " << offEdge
              << " differing pixels away from edges, " << drawn << " pixels drawn\n";
    EXPECT_GT(drawn, 5000) << "the scene must draw something to compare";
    EXPECT_GE(share, 0.995);
    EXPECT_LE(offEdge, (kW * kH - close) / 20) << "differences must lie on edges";
    if (share < 0.995 || offEdge > 0) {
      Save(folder + "/scene" + std::to_string(index) + "_ours.png", ours);
      Save(folder + "/scene" + std::to_string(index) + "_llvmpipe.png", theirs);
    }
    ++index;
  }
}

// The winding convention both sides agree on: one triangle, clockwise on screen, under each cull
// mode.
TEST(DeviceAgainstLlvmpipe, OneTriangleWinding) {
  std::string error;
  auto gl = reference::GlReference::Create(kW, kH, 0, &error);
  if (!gl) GTEST_SKIP() << "EGL surfaceless OpenGL cannot be created on this machine: " << error;
  // Screen-clockwise: top-left, top-right, bottom-left (camera y up, screen y down).
  std::vector<MeshVertex> tri = {scenes::Vertex(-1, 1, 4, 0, 0, -1, 0, 0), scenes::Vertex(1, 1, 4, 0, 0, -1, 0, 0),
                                 scenes::Vertex(-1, -1, 4, 0, 0, -1, 0, 0)};
  struct Case {
    const char* name;
    uint32_t cull;
    bool drawn;
  };
  const Case cases[] = {{"cull none keeps it", kCullNone, true},
                        {"cull counter-clockwise keeps it", kCullCcw, true},
                        {"cull clockwise removes it", kCullCw, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](auto& b) {
      scenes::BeginFrame(b, kW, kH, 0);
      b.SetRenderState(RenderState::Lighting, 0);
      b.SetRenderState(RenderState::CullMode, c.cull);
      b.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri.data(), 36);
    };
    DevicePtr device(CreateDevice());
    std::vector<uint32_t> ours, theirs;
    {
      scenes::SoftBackend soft(device.get());
      draw(soft);
      soft.ReadPixels(ours);
    }
    gl->ResetState();
    draw(*gl);
    gl->ReadPixels(theirs);
    const size_t centre = static_cast<size_t>(kH / 2 - 40) * kW + kW / 2 - 60;  // inside the triangle
    EXPECT_EQ((ours[centre] & 0xFFFFFF) == 0xFFFFFF, c.drawn);
    EXPECT_EQ((theirs[centre] & 0xFFFFFF) == 0xFFFFFF, c.drawn);
  }
}

}  // namespace
}  // namespace terra
