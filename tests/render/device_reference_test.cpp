// The software device against Mesa's llvmpipe, scene by scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "platform/image_file.h"
#include "device/reference/gl_reference.h"
#include "device/reference/scenes.h"
#include "render/picture_compare.h"
#include "test_paths.h"

namespace terra {
namespace {

// Draws the same scenes through the software device and through an OpenGL context and compares the
// pictures read back. The first test walks the comparison scenes and allows small differences,
// provided they lie mainly on edges. The second draws one triangle under three cull modes and
// looks at a single pixel. In both, one GL context serves the whole test and is reset before each
// picture, while the software device is created anew for each.
constexpr int kW = 1024, kH = 768;

TEST(DeviceAgainstLlvmpipe, EveryScene) {
  std::string error;
  auto gl = reference::GlReference::Create(kW, kH, 0, &error);
  // A machine without the context skips the test, but a context from another renderer fails it
  // below.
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

    const test::PictureAgreement r = test::Compare(ours, theirs, kW, kH, 0x787878);
    const int drawn = r.drawn, close = r.close, offEdge = r.offEdge;
    const double share = r.share;
    std::cout << c.name << ": " << 100.0 * share << " % within 3 levels, " << offEdge
              << " differing pixels away from edges, " << drawn << " pixels drawn\n";
    EXPECT_GT(drawn, 5000) << "the scene must draw something to compare";
    EXPECT_GE(share, 0.995);
    // At most a twentieth of the pixels that are not close may lie off edges: 2000 such pixels
    // allow 100, and fewer than 20 allow none.
    EXPECT_LE(offEdge, (kW * kH - close) / 20) << "differences must lie on edges";
    // Stricter than the checks above: one pixel off an edge saves both pictures even when the
    // scene passes.
    if (share < 0.995 || offEdge > 0) {
      test::SavePicture(folder + "/scene" + std::to_string(index) + "_ours.png", ours, kW, kH);
      test::SavePicture(folder + "/scene" + std::to_string(index) + "_llvmpipe.png", theirs, kW, kH);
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
    // Generic over the backend, so both sides receive exactly the same calls.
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
    // Row 344, column 452. The slanted edge runs through the middle of the screen, so the sample
    // is moved up and left of it.
    const size_t centre = static_cast<size_t>(kH / 2 - 40) * kW + kW / 2 - 60;  // inside the triangle
    EXPECT_EQ((ours[centre] & 0xFFFFFF) == 0xFFFFFF, c.drawn);
    EXPECT_EQ((theirs[centre] & 0xFFFFFF) == 0xFFFFFF, c.drawn);
  }
}

}  // namespace
}  // namespace terra
