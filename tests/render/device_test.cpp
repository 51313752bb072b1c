// Exact behaviour of the software device: clears, depth, blending, the pick colour, fill rule,
// culling, lighting terms, locks, copies, presentation and determinism across thread counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/device_ops.h"
#include "device/reference/scenes.h"

namespace terra {
namespace {

// Draws small, mostly screen-space shapes on a fresh software device, then locks the render target
// and compares single pixels with values worked out by hand. The usual order is to create the
// device, set up screen space, clear, change the states under test, draw and read back.
// Table-driven tests create a new device for each case, so no state leaks from one case into the
// next. The texture and surface tests also check reference counts, refused calls and version
// numbers. The last test compares whole pictures at a larger size.
constexpr int kW = 64, kH = 48;

DevicePtr SmallDevice(int threads = 1) { return DevicePtr(CreateDevice({kW, kH, threads})); }

// Locks the whole target for one pixel and gives back both the lock and the surface reference, so
// calls can follow each other freely. A failed lock yields 0, which looks the same as a target
// cleared to 0.
uint32_t Pixel(Device& d, int x, int y) {
  DeviceSurface* s = nullptr;
  EXPECT_TRUE(d.GetRenderTarget(0, &s));
  LockedRect r;
  uint32_t v = 0;
  if (s->LockRect(&r, nullptr, kLockDiscard)) {
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * r.pitch + 4 * x, 4);
    s->UnlockRect();
  }
  s->Release();
  return v;
}

// Screen-space drawing: identity projection, unlit vertex colours, no textures, no culling.
void ScreenSetup(Device& d) {
  // Only the projection is set: At's positions land on their pixels because the world and view
  // transforms stay as a new device has them.
  d.SetTransform(TransformState::Projection, IdentityMatrix());
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::CullMode, kCullNone);
  d.SetFVF(kFvfMeshVertex);
}

// Inverts the viewport mapping, so a vertex can be given in pixels: (16, 12) becomes x = 32/64 - 1
// = -0.5 and y = 1 - 24/48 = 0.5, with y flipped because screen rows run downwards. This holds
// only for a full kW by kH viewport. The normal points at the viewer for the lit tests, and
// texture coordinates start at zero.
MeshVertex At(float sx, float sy, float z, uint32_t colour) {
  MeshVertex v{};
  v.x = 2 * sx / kW - 1;
  v.y = 1 - 2 * sy / kH;
  v.z = z;
  v.nz = -1;
  v.diffuse = colour;
  return v;
}

// A rectangle in pixel coordinates (pixel centres on integers).
void Rectangle(Device& d, float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  // Both triangles run clockwise on screen and share the diagonal from top right to bottom left.
  // The right and bottom edges are exclusive under the top-left rule, so x from 44 to 54 fills
  // columns 44 to 53.
  MeshVertex v[6] = {At(x0, y0, z, colour), At(x1, y0, z, colour), At(x0, y1, z, colour),
                     At(x1, y0, z, colour), At(x1, y1, z, colour), At(x0, y1, z, colour)};
  d.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(MeshVertex));
}

void ClearAll(Device& d, uint32_t colour) {
  // Clear is confined to the viewport, so the full one is set first. It stays set for the draws
  // that follow.
  d.SetViewport({0, 0, kW, kH, 0, 1});
  d.Clear(0, nullptr, kClearTarget | kClearZBuffer, colour, 1.0f, 0);
}

// A screen-space device cleared to `background`, lighting on with the material's colours, no
// global ambient and flat shading: what a lit pixel shows is the lights' doing.
DevicePtr LitDevice(uint32_t background) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  ClearAll(*d, background);
  // Has to come after ScreenSetup, which turns lighting off.
  d->SetRenderState(RenderState::Lighting, 1);
  d->SetRenderState(RenderState::Ambient, 0);
  // Takes the diffuse colour from the material, so the white vertex colours passed by the tests do
  // not enter the result.
  d->SetRenderState(RenderState::DiffuseMaterialSource, kMcsMaterial);
  // Flat shading gives the whole triangle the colour of its first vertex, so a test can work out
  // the light at that vertex and read a pixel elsewhere.
  d->SetRenderState(RenderState::ShadeMode, kShadeFlat);
  return d;
}

TEST(DeviceClear, TouchesOnlyTheViewport) {
  DevicePtr d = SmallDevice();
  ClearAll(*d, 0xFF112233);
  d->SetViewport({10, 5, 20, 10, 0, 1});
  d->Clear(0, nullptr, kClearTarget, 0x00445566, 1.0f, 0);
  // The viewport covers columns 10 to 29 and rows 5 to 14. These two pixels are its opposite
  // corners, and the next three lie one step outside its left, right and bottom sides.
  EXPECT_EQ(Pixel(*d, 10, 5), 0x00445566u);
  EXPECT_EQ(Pixel(*d, 29, 14), 0x00445566u);
  EXPECT_EQ(Pixel(*d, 9, 5), 0xFF112233u);
  EXPECT_EQ(Pixel(*d, 30, 14), 0xFF112233u);
  EXPECT_EQ(Pixel(*d, 10, 15), 0xFF112233u);
  // Rectangles are not part of the contract: such a clear changes nothing.
  Rect r{0, 0, 4, 4};
  d->Clear(1, &r, kClearTarget, 0, 1.0f, 0);
  EXPECT_EQ(Pixel(*d, 1, 1), 0xFF112233u);
}

TEST(DeviceDepth, Rules) {
  struct Case {
    const char* name;
    float firstZ, secondZ;
    uint32_t firstWrite, secondEnable;
    uint32_t want;
  };
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
  const Case cases[] = {
      {"nearer second wins", 0.5f, 0.3f, 1, 1, green},
      {"farther second is hidden", 0.3f, 0.5f, 1, 1, red},
      {"equal depth passes less-or-equal", 0.5f, 0.5f, 1, 1, green},
      {"no depth write lets a farther one over", 0.3f, 0.5f, 0, 1, green},
      {"depth test off draws over", 0.3f, 0.5f, 1, 0, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePtr d = SmallDevice();
    ScreenSetup(*d);
    ClearAll(*d, 0);
    d->SetRenderState(RenderState::ZWriteEnable, c.firstWrite);
    Rectangle(*d, 8, 8, 40, 40, c.firstZ, red);
    // Restored before the second draw, so that firstWrite affects the first rectangle alone.
    d->SetRenderState(RenderState::ZWriteEnable, 1);
    d->SetRenderState(RenderState::ZEnable, c.secondEnable);
    Rectangle(*d, 16, 16, 48, 44, c.secondZ, green);
    // (20, 20) lies in both rectangles, while (10, 10) lies only in the first and shows that it
    // was drawn at all.
    EXPECT_EQ(Pixel(*d, 20, 20), c.want);
    EXPECT_EQ(Pixel(*d, 10, 10), red);
  }
}

TEST(DeviceBlend, OperationsOnKnownColours) {
  struct Case {
    const char* name;
    uint32_t op, src, dst;
    uint32_t wantRgb;
  };
  // destination (96, 64, 32), source (48, 80, 112) with alpha 128
  const Case cases[] = {
      {"add one one", kBlendOpAdd, kBlendOne, kBlendOne, 0x909090},
      {"subtract: source minus destination", kBlendOpSubtract, kBlendOne, kBlendOne, 0x001050},
      {"reverse subtract: destination minus source", kBlendOpRevSubtract, kBlendOne, kBlendOne, 0x300000},
      {"min ignores the factors", kBlendOpMin, kBlendZero, kBlendZero, 0x304020},
      {"max ignores the factors", kBlendOpMax, kBlendZero, kBlendZero, 0x605070},
      {"source alpha over", kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, 0x484848},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePtr d = SmallDevice();
    ScreenSetup(*d);
    ClearAll(*d, 0x00604020);
    // The vertex alpha reaches the blender through stage 0's alpha.
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::BlendOp, c.op);
    d->SetRenderState(RenderState::SrcBlend, c.src);
    d->SetRenderState(RenderState::DestBlend, c.dst);
    Rectangle(*d, 0, 0, kW, kH, 0.5f, 0x80305070);
    // Only the colour channels are compared; the alpha left by the blend is masked off.
    EXPECT_EQ(Pixel(*d, 30, 20) & 0xFFFFFF, c.wantRgb);
  }
}

TEST(DeviceBlend, AlphaTestDropsFragmentsAndTheirDepth) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  ClearAll(*d, 0);
  d->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
  d->SetRenderState(RenderState::AlphaTestEnable, 1);
  d->SetRenderState(RenderState::AlphaRef, 1);
  d->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
  Rectangle(*d, 0, 0, 32, kH, 0.2f, 0x00FF0000);  // alpha 0: rejected, writes no depth
  Rectangle(*d, 32, 0, kW, kH, 0.2f, 0x01FF0000);  // alpha 1: kept
  d->SetRenderState(RenderState::AlphaTestEnable, 0);
  // Lies behind both earlier rectangles, so it can show only where no depth was written. On the
  // left the depth is still the cleared 1.0 and blue passes; on the right 0.6 fails against 0.2.
  Rectangle(*d, 0, 0, kW, kH, 0.6f, 0xFF0000FF);
  EXPECT_EQ(Pixel(*d, 10, 10), 0xFF0000FFu);
  EXPECT_EQ(Pixel(*d, 40, 10), 0x01FF0000u);
}

// Picking draws object i with material ambient i/255 under white ambient light and reads blue.
TEST(DevicePick, AmbientColourGivesTheObjectNumber) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  d->SetRenderState(RenderState::Lighting, 1);
  d->SetRenderState(RenderState::Ambient, 0xFFFFFF);
  d->SetRenderState(RenderState::ShadeMode, kShadeFlat);
  d->SetRenderState(RenderState::SpecularEnable, 0);
  d->SetTexture(0, nullptr);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // White background: if the rectangle were not drawn, the pixel would read 255 and fail for
    // each number but 255 itself.
    ClearAll(*d, 0xFFFFFF);
    DeviceMaterial m;
    // The level must survive the trip through floats: i/255 times white ambient, scaled back to a
    // byte, has to give exactly i. No light is enabled, so the global ambient is the only light on
    // the material.
    const float level = static_cast<float>(i) / 255.0f;
    m.ambient = {level, level, level, 0};
    d->SetMaterial(m);
    Rectangle(*d, 4, 4, 60, 44, 0.5f, 0xFFFFFFFF);
    const uint32_t p = Pixel(*d, 30, 20);
    ASSERT_EQ(p & 0xFF, static_cast<uint32_t>(i));
    ASSERT_EQ((p >> 8) & 0xFF, static_cast<uint32_t>(i));
  }
}

// Consecutive draws of the very same vertex bytes under a new material and a new projection,
// with no lock or flush between them: each draw must light and place the vertices by its own
// state, whatever was computed for the same bytes before and however many threads set up.
TEST(DeviceVertexReuse, SameBytesInTheNextDrawFollowTheNewState) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    DevicePtr d = SmallDevice(threads);
    ScreenSetup(*d);
    d->SetRenderState(RenderState::Lighting, 1);
    d->SetRenderState(RenderState::Ambient, 0xFFFFFF);
    d->SetRenderState(RenderState::SpecularEnable, 0);
    d->SetTexture(0, nullptr);
    ClearAll(*d, 0);
    // Filled once and never changed, so the three draws differ only in device state.
    MeshVertex v[6] = {At(4, 4, 0.5f, 0xFFFFFFFF),  At(30, 4, 0.5f, 0xFFFFFFFF), At(4, 44, 0.5f, 0xFFFFFFFF),
                       At(30, 4, 0.5f, 0xFFFFFFFF), At(30, 44, 0.5f, 0xFFFFFFFF), At(4, 44, 0.5f, 0xFFFFFFFF)};
    const uint32_t levels[3] = {40, 120, 200};
    for (int i = 0; i < 3; ++i) {
      Matrix shift = IdentityMatrix();
      // The translation sits in the fourth row, as vectors multiply from the left. Clip space is 2
      // units wide over 64 pixels, so 0.5 moves the picture by 16.
      shift.m[3][0] = 0.5f * static_cast<float>(i);  // 16 pixels further right each draw
      d->SetTransform(TransformState::Projection, shift);
      DeviceMaterial m;
      const float level = static_cast<float>(levels[i]) / 255.0f;
      m.ambient = {level, level, level, 0};
      d->SetMaterial(m);
      d->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(MeshVertex));
    }
    const struct {
      int x;
      uint32_t blue;
    } expect[] = {{10, 40}, {24, 120}, {40, 200}, {56, 200}, {62, 0}};
    // The draws cover columns 4 to 29, 20 to 45 and 36 to 61. All have depth 0.5 and equal depth
    // passes, so the later one wins where they overlap: 24 shows the second level and 40 the
    // third, while 62 stays clear.
    for (const auto& e : expect) {
      SCOPED_TRACE(e.x);
      EXPECT_EQ(Pixel(*d, e.x, 20) & 0xFF, e.blue);
    }
  }
}

TEST(DeviceRaster, TopLeftRuleCoversEveryPixelOnce) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  ClearAll(*d, 0);
  // With the depth test off and both blend factors one, each time a pixel is covered adds 1 to its
  // blue byte, so the picture becomes a count of coverage.
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::SrcBlend, kBlendOne);
  d->SetRenderState(RenderState::DestBlend, kBlendOne);
  // A fan of eight triangles around a sub-pixel centre, and a rectangle on pixel centres.
  const float cx = 20.3f, cy = 20.6f;
  // The first point is repeated at the end, so the eighth triangle can use ring[i + 1] to close
  // the fan.
  const float ring[9][2] = {{4, 4}, {20.3f, 2}, {37.5f, 4}, {38, 20.6f}, {37.5f, 38}, {20.3f, 39}, {4, 38}, {3, 20.6f}, {4, 4}};
  std::vector<MeshVertex> fan;
  for (int i = 0; i < 8; ++i) {
    fan.push_back(At(cx, cy, 0.5f, 0x010101));
    fan.push_back(At(ring[i][0], ring[i][1], 0.5f, 0x010101));
    fan.push_back(At(ring[i + 1][0], ring[i + 1][1], 0.5f, 0x010101));
  }
  d->DrawPrimitiveUP(PrimitiveType::TriangleList, 8, fan.data(), sizeof(MeshVertex));
  Rectangle(*d, 44, 10, 54, 20, 0.5f, 0x010101);
  int twice = 0, rectangle = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t b = Pixel(*d, x, y) & 0xFF;
      // A count above 1 means two triangles both claimed a pixel on a shared edge. The fan ends at
      // x = 38 and the rectangle starts at 44, so column 40 separates the two.
      if (b > 1) ++twice;
      if (x >= 40 && b == 1) ++rectangle;
    }
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(Pixel(*d, 20, 20) & 0xFF, 1u);  // the fan's centre is covered
  EXPECT_EQ(rectangle, 100);                // columns 44..53, rows 10..19
  EXPECT_EQ(Pixel(*d, 44, 10) & 0xFF, 1u);
  EXPECT_EQ(Pixel(*d, 54, 10) & 0xFF, 0u);
  EXPECT_EQ(Pixel(*d, 44, 20) & 0xFF, 0u);
}

TEST(DeviceRaster, CullModesJudgeScreenWinding) {
  struct Case {
    const char* name;
    uint32_t cull;
    bool clockwise, drawn;
  };
  const Case cases[] = {{"none keeps clockwise", kCullNone, true, true},
                        {"none keeps counter-clockwise", kCullNone, false, true},
                        {"ccw keeps clockwise", kCullCcw, true, true},
                        {"ccw removes counter-clockwise", kCullCcw, false, false},
                        {"cw removes clockwise", kCullCw, true, false},
                        {"cw keeps counter-clockwise", kCullCw, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePtr d = SmallDevice();
    ScreenSetup(*d);
    ClearAll(*d, 0);
    d->SetRenderState(RenderState::CullMode, c.cull);
    MeshVertex a = At(8, 8, 0.5f, 0xFFFFFFFF), b = At(40, 8, 0.5f, 0xFFFFFFFF), e = At(8, 40, 0.5f, 0xFFFFFFFF);
    // Swapping the last two corners reverses the winding but keeps the same area, so (12, 12) is
    // inside the triangle in either order.
    MeshVertex v[3] = {a, c.clockwise ? b : e, c.clockwise ? e : b};  // a, b, e runs clockwise on screen
    d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(MeshVertex));
    EXPECT_EQ(Pixel(*d, 12, 12) == 0xFFFFFFFFu, c.drawn);
  }
}

TEST(DeviceRaster, NearAndFarPlanesClip) {
  DevicePtr d(CreateDevice({kW, kH, 1}));
  // Uses a perspective projection instead of ScreenSetup, because clipping behind the eye needs a
  // depth-dependent divide.
  d->SetTransform(TransformState::Projection, scenes::Perspective());
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetRenderState(RenderState::CullMode, kCullNone);
  ClearAll(*d, 0);
  // A floor running from behind the eye to beyond the far plane (at about 400).
  MeshVertex v[6] = {scenes::Vertex(-1, -1, -5, 0, 1, 0, 0, 0), scenes::Vertex(1, -1, -5, 0, 1, 0, 0, 0),
                     scenes::Vertex(-1, -1, 800, 0, 1, 0, 0, 0), scenes::Vertex(1, -1, -5, 0, 1, 0, 0, 0),
                     scenes::Vertex(1, -1, 800, 0, 1, 0, 0, 0), scenes::Vertex(-1, -1, 800, 0, 1, 0, 0, 0)};
  d->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(MeshVertex));
  EXPECT_EQ(Pixel(*d, kW / 2, kH - 1), 0xFFFFFFFFu);  // near part, cut at the near plane
  // The floor lies below the eye, so its picture stays under the horizon at the middle row however
  // far it runs.
  EXPECT_EQ(Pixel(*d, kW / 2, kH / 2 - 2), 0u);       // above the horizon: nothing
  // Wholly behind the eye: nothing at all.
  ClearAll(*d, 0);
  MeshVertex behind[3] = {scenes::Vertex(-1, -1, -3, 0, 0, -1, 0, 0), scenes::Vertex(1, 1, -3, 0, 0, -1, 0, 0),
                          scenes::Vertex(1, -1, -2, 0, 0, -1, 0, 0)};
  d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, behind, sizeof(MeshVertex));
  // Counts the whole picture instead of one pixel: dividing by a negative depth mirrors a point,
  // so an unclipped triangle could turn up anywhere.
  int lit = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) lit += Pixel(*d, x, y) != 0;
  EXPECT_EQ(lit, 0);
}

TEST(DeviceLighting, AttenuationRangeAndAmbient) {
  struct Case {
    const char* name;
    float distance, range, a0, a1, a2, lightDiffuse, lightAmbient;
    uint32_t want;
  };
  // Material diffuse and ambient white; the lit vertex faces the light, N.L = 1.
  const Case cases[] = {
      {"constant attenuation", 2, 10, 2, 0, 0, 0.8f, 0, 102},
      {"linear in distance", 4, 10, 0, 0.5f, 0, 0.8f, 0, 102},
      {"quadratic in distance", 4, 10, 0, 0, 0.125f, 0.8f, 0, 102},
      {"a light's ambient counts within its range", 2, 3, 1, 0, 0, 0, 0.4f, 102},
      {"beyond the range nothing, not even ambient", 4, 3, 1, 0, 0, 0.8f, 0.4f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The background has blue 255, so a triangle that is missing cannot pass for the unlit case,
    // which expects 0.
    DevicePtr d = LitDevice(0xFF00FF);
    DeviceMaterial m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    d->SetMaterial(m);
    MeshVertex first = At(20, 20, 0.5f, 0xFFFFFFFF);
    DeviceLight l;
    l.type = LightType::Point;
    // Straight in front of the first vertex at the given distance. Flat shading carries that
    // vertex's light to the pixel read at (24, 24).
    l.position = {first.x, first.y, 0.5f - c.distance};
    l.diffuse = {c.lightDiffuse, c.lightDiffuse, c.lightDiffuse, 0};
    l.ambient = {c.lightAmbient, c.lightAmbient, c.lightAmbient, 0};
    l.range = c.range;
    l.attenuation0 = c.a0;
    l.attenuation1 = c.a1;
    l.attenuation2 = c.a2;
    d->SetLight(0, l);
    d->LightEnable(0, true);
    MeshVertex v[3] = {first, At(40, 20, 0.5f, 0xFFFFFFFF), At(20, 40, 0.5f, 0xFFFFFFFF)};
    d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(MeshVertex));
    EXPECT_EQ(Pixel(*d, 24, 24) & 0xFF, c.want);
  }
}

// Lights are placed in world space: the view transform carries them into camera space with the
// vertices, so a scene turned by the view lights as the same scene given in camera space.
TEST(DeviceLighting, TheViewTransformCarriesLightsIntoCameraSpace) {
  // The quarter turn (x, y, z) -> (x, z, -y) and its inverse.
  Matrix turn{};
  // With row vectors, m[2][1] feeds z into y and m[1][2] feeds -y into z. back undoes it: (x, y,
  // z) becomes (x, -z, y), which turn maps to (x, y, z) again.
  turn.m[0][0] = 1, turn.m[2][1] = 1, turn.m[1][2] = -1, turn.m[3][3] = 1;
  auto back = [](float x, float y, float z) { return Vector3{x, -z, y}; };
  for (LightType type : {LightType::Point, LightType::Directional}) {
    SCOPED_TRACE(type == LightType::Point ? "point" : "directional");
    uint32_t seen[2];
    for (int turned = 0; turned < 2; ++turned) {
      DevicePtr d = LitDevice(0);
      DeviceMaterial m;
      m.diffuse = {1, 1, 1, 1};
      d->SetMaterial(m);
      // A triangle facing the viewer, lit from above and in front at 45 degrees.
      MeshVertex v[3] = {At(20, 20, 0.5f, 0xFFFFFFFF), At(40, 20, 0.5f, 0xFFFFFFFF), At(20, 40, 0.5f, 0xFFFFFFFF)};
      DeviceLight l;
      l.type = type;
      l.diffuse = {1, 1, 1, 0};
      l.range = 100;
      l.attenuation0 = 1;
      // The light stands 2 above and 2 in front of the first vertex, so N.L = 2 / sqrt(8) = 0.707
      // and the pixel reads about 180. The direction below gives the same angle for the
      // directional light.
      l.position = {v[0].x, v[0].y + 2, 0.5f - 2};
      l.direction = {0, -1, 1};
      // Moves the triangle and the light back by the inverse turn, so the view transform restores
      // the first scene. If the light were left out of the view transform, it would end up behind
      // the surface and the triangle would be dark.
      if (turned) {
        d->SetTransform(TransformState::View, turn);
        for (MeshVertex& w : v) {
          const Vector3 p = back(w.x, w.y, w.z), n = back(w.nx, w.ny, w.nz);
          w.x = p.x, w.y = p.y, w.z = p.z, w.nx = n.x, w.ny = n.y, w.nz = n.z;
        }
        l.position = back(l.position.x, l.position.y, l.position.z);
        l.direction = back(l.direction.x, l.direction.y, l.direction.z);
      }
      d->SetLight(0, l);
      d->LightEnable(0, true);
      d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(MeshVertex));
      seen[turned] = Pixel(*d, 24, 24) & 0xFF;
    }
    EXPECT_GT(seen[0], 150u);
    // One level of slack allows for rounding in the extra transform.
    EXPECT_NEAR(static_cast<int>(seen[1]), static_cast<int>(seen[0]), 1);
  }
}

TEST(DeviceTextures, NullTextureReadsOpaqueWhite) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  ClearAll(*d, 0);
  d->SetTexture(0, nullptr);
  // Adding the vertex colour to white saturates at white. A texture that read as black would leave
  // 0x204060 instead, and the vertex alpha of 0 shows that the opaque alpha comes from the
  // texture.
  d->SetTextureStageState(0, TextureStageState::ColorOp, kTopAdd);
  d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
  Rectangle(*d, 0, 0, kW, kH, 0.5f, 0x00204060);
  EXPECT_EQ(Pixel(*d, 5, 5), 0xFFFFFFFFu);
}

// Material type 10: stage 1 offsets stage 2's coordinates by its texel (red du, green dv,
// read unsigned) through the bump matrix; stage 2 then samples the moved coordinate.
TEST(DeviceTextures, BumpEnvironmentMapMovesTheNextStagesCoordinates) {
  struct Case {
    const char* name;
    float m00, m10;
    uint32_t bumpTexel;
    uint32_t wantColumn;
  };
  // The pixel read has u = 3/64 = 0.047, which is column 0 of 4. Full red adds 0.25, giving 0.297
  // and column 1; full green through m10 adds 0.5, giving 0.547 and column 2.
  const Case cases[] = {{"identity matrix, no offset", 1, 0, 0xFF000000, 0},
                        {"red moves along u", 0.25f, 0, 0xFFFF0000, 1},
                        {"green through m10 moves along u", 0, 0.5f, 0xFF00FF00, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePtr d = SmallDevice();
    ScreenSetup(*d);
    ClearAll(*d, 0);
    DeviceTexture* bump = nullptr;
    DeviceTexture* stripes = nullptr;
    ASSERT_TRUE(d->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &bump));
    ASSERT_TRUE(d->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &stripes));
    LockedRect r;
    ASSERT_TRUE(bump->LockRect(0, &r, nullptr, 0));
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(r.bits)[i] = c.bumpTexel;
    bump->UnlockRect(0);
    ASSERT_TRUE(stripes->LockRect(0, &r, nullptr, 0));
    // Blue is 0x40 times the column and does not depend on the row, so the offset that m11 gives
    // to v in the green case cannot change the result.
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(r.bits)[i] = 0xFF000000u | (0x40u * (i % 4));
    stripes->UnlockRect(0);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, bump);
    d->SetTexture(2, stripes);
    // Point sampling keeps neighbouring columns from mixing, so the byte read names exactly one
    // column.
    for (uint32_t s = 0; s < 3; ++s) {
      d->SetSamplerState(s, SamplerState::MagFilter, kFilterPoint);
      d->SetSamplerState(s, SamplerState::MinFilter, kFilterPoint);
    }
    d->SetTextureStageState(1, TextureStageState::ColorOp, kTopBumpEnvMap);
    d->SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
    d->SetTextureStageState(1, TextureStageState::BumpEnvMat00, FloatState(c.m00));
    d->SetTextureStageState(1, TextureStageState::BumpEnvMat01, FloatState(0));
    d->SetTextureStageState(1, TextureStageState::BumpEnvMat10, FloatState(c.m10));
    d->SetTextureStageState(1, TextureStageState::BumpEnvMat11, FloatState(1));
    d->SetTextureStageState(2, TextureStageState::ColorOp, kTopModulate);
    d->SetTextureStageState(2, TextureStageState::ColorArg1, kTaTexture);
    d->SetTextureStageState(2, TextureStageState::ColorArg2, kTaDiffuse);
    d->SetTextureStageState(2, TextureStageState::TexCoordIndex, 0);
    // One triangle twice the size of the screen covers all of it without an inner edge.
    MeshVertex v[3] = {At(0, 0, 0.5f, ~0u), At(128, 0, 0.5f, ~0u), At(0, 96, 0.5f, ~0u)};
    v[1].u = 2;  // u runs 0..1 over pixels 0..64
    v[2].v = 2;
    d->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(MeshVertex));
    EXPECT_EQ(Pixel(*d, 3, 3) & 0xFF, 0x40u * c.wantColumn);  // u = 0.05 before the offset
    // Unbinds both textures before the test gives up its own references.
    d->SetTexture(1, nullptr);
    d->SetTexture(2, nullptr);
    bump->Release();
    stripes->Release();
  }
}

TEST(DeviceTextures, LockPitchAndPointSamplingOneToOne) {
  DevicePtr d = SmallDevice();
  DeviceTexture* t = nullptr;
  ASSERT_TRUE(d->CreateTexture(32, 32, 0, 0, Format::A8R8G8B8, Pool::Managed, &t));
  // Zero levels asks for the full chain: 32, 16, 8, 4, 2 and 1 make six.
  EXPECT_EQ(t->levels, 6u);
  LockedRect r;
  ASSERT_TRUE(t->LockRect(0, &r, nullptr, kLockDiscard));
  EXPECT_EQ(r.pitch, 32 * 4);
  // The refused lock must also leave r as it was, since the loop below writes through it.
  EXPECT_FALSE(t->LockRect(0, &r, nullptr, kLockDiscard)) << "a locked level cannot be locked again";
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch)[x] = 0xFF000000u | (y << 8) | x;
  EXPECT_TRUE(t->UnlockRect(0));
  EXPECT_FALSE(t->LockRect(1, &r, nullptr, 0)) << "only level 0 is kept in memory";

  ScreenSetup(*d);
  ClearAll(*d, 0);
  d->SetTexture(0, t);
  d->SetSamplerState(0, SamplerState::MagFilter, kFilterPoint);
  d->SetSamplerState(0, SamplerState::MinFilter, kFilterPoint);
  d->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  // Texel centres on pixel centres: the quad runs from pixel 7.5 to 39.5.
  MeshVertex v[6] = {At(7.5f, 7.5f, 0.5f, ~0u), At(39.5f, 7.5f, 0.5f, ~0u), At(7.5f, 39.5f, 0.5f, ~0u),
                     At(39.5f, 7.5f, 0.5f, ~0u), At(39.5f, 39.5f, 0.5f, ~0u), At(7.5f, 39.5f, 0.5f, ~0u)};
  const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 6; ++i) {
    v[i].u = uv[i][0];
    v[i].v = uv[i][1];
  }
  d->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(MeshVertex));
  EXPECT_EQ(Pixel(*d, 8, 8) & 0xFFFF, 0x0000u);
  // Each texel holds its row in green and its column in blue, so texel (5, 9) reads 0x0905.
  EXPECT_EQ(Pixel(*d, 8 + 5, 8 + 9) & 0xFFFF, 0x0905u);
  EXPECT_EQ(Pixel(*d, 8 + 31, 8 + 31) & 0xFFFF, 0x1F1Fu);
  d->SetTexture(0, nullptr);
  // Unbinding does not free the texture; the reference held by the test still counts as one live
  // texture until its Release.
  EXPECT_EQ(d->LiveTextureCount(), 1);
  t->Release();
  EXPECT_EQ(d->LiveTextureCount(), 0);
}

TEST(DeviceTextures, CreationRefusesWhatItCannotHold) {
  DevicePtr d = SmallDevice();
  struct Case {
    const char* name;
    uint32_t w, h, levels, usage;
    Pool pool;
  };
  const Case cases[] = {{"not square", 32, 64, 0, 0, Pool::Managed},
                        {"empty", 0, 0, 0, 0, Pool::Managed},
                        {"too many levels", 32, 32, 7, 0, Pool::Managed},
                        {"render target must be in the default pool", 32, 32, 0, kUsageRenderTarget, Pool::Managed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null value, so the check below proves that a refused call writes null and
    // does not merely leave the pointer alone.
    DeviceTexture* t = reinterpret_cast<DeviceTexture*>(1);
    EXPECT_FALSE(d->CreateTexture(c.w, c.h, c.levels, c.usage, Format::A8R8G8B8, c.pool, &t));
    EXPECT_EQ(t, nullptr);
  }
  EXPECT_EQ(d->LiveTextureCount(), 0);
}

TEST(DeviceSurfaces, BackBufferLockAndStretchRect) {
  // Square, unlike the usual 64 by 48, because textures must be square and the one-to-one copy
  // needs a texture of the same size.
  DevicePtr d(CreateDevice({64, 64, 1}));
  d->SetViewport({0, 0, 64, 64, 0, 1});
  d->Clear(0, nullptr, kClearTarget, 0xFF000000, 1, 0);
  DeviceSurface* back = nullptr;
  ASSERT_TRUE(d->GetRenderTarget(0, &back));
  EXPECT_FALSE(d->GetRenderTarget(1, &back) && back != nullptr);
  // The call for target 1 may have overwritten back, so it is fetched again. That takes a second
  // reference, which is why back is released twice at the end.
  ASSERT_TRUE(d->GetRenderTarget(0, &back));
  LockedRect r;
  ASSERT_TRUE(back->LockRect(&r, nullptr, kLockDiscard));
  EXPECT_EQ(r.pitch, 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch)[x] = 0xFF000000u | (y << 8) | x;
  EXPECT_FALSE(d->StretchRect(back, nullptr, back, nullptr, kFilterNone)) << "no copy while locked";
  back->UnlockRect();
  const Rect part{10, 20, 12, 22};
  ASSERT_TRUE(back->LockRect(&r, &part, 0));
  // Row 20 is 0x14 and column 10 is 0x0A.
  EXPECT_EQ(*static_cast<uint32_t*>(r.bits), 0xFF00140Au) << "a rectangle lock starts at its corner";
  back->UnlockRect();

  struct Case {
    const char* name;
    uint32_t size;
    int x, y;
    uint32_t want;
  };
  const Case cases[] = {{"same size copies one to one", 64, 17, 33, 0xFF002111u},
                        {"half size takes every other pixel", 32, 5, 7, 0xFF000F0Bu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTexture* t = nullptr;
    ASSERT_TRUE(d->CreateTexture(c.size, c.size, 0, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &t));
    DeviceSurface* level = nullptr;
    ASSERT_TRUE(t->GetSurfaceLevel(0, &level));
    ASSERT_TRUE(d->StretchRect(back, nullptr, level, nullptr, kFilterNone));
    level->Release();
    ASSERT_TRUE(t->LockRect(0, &r, nullptr, 0));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + c.y * r.pitch)[c.x], c.want);
    t->UnlockRect(0);
    t->Release();
  }
  DeviceTexture* managed = nullptr;
  ASSERT_TRUE(d->CreateTexture(64, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, &managed));
  DeviceSurface* level = nullptr;
  // Getting the surface works for a managed texture too; it is the copy into it that is refused.
  ASSERT_TRUE(managed->GetSurfaceLevel(0, &level));
  EXPECT_FALSE(d->StretchRect(back, nullptr, level, nullptr, kFilterNone)) << "only render-target textures";
  level->Release();
  managed->Release();
  back->Release();
  back->Release();
  EXPECT_EQ(d->LiveTextureCount(), 0);
}

// What a kept copy of a picture checks before it trusts itself: the version changes with every
// lock that may write and every copy into the texture, never with a read-only lock, and no two
// textures share one, even when one is made where another was freed.
TEST(DeviceTextures, VersionsChangeWithEveryWrite) {
  DevicePtr d = SmallDevice();
  DeviceTexture* t = nullptr;
  ASSERT_TRUE(d->CreateTexture(16, 16, 0, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &t));
  // Taken again after each write, so each check judges one operation and not the sum of those
  // before it.
  uint64_t v = t->version;
  LockedRect r;
  ASSERT_TRUE(t->LockRect(0, &r, nullptr, kLockReadOnly));
  t->UnlockRect(0);
  EXPECT_EQ(t->version, v) << "read only";
  ASSERT_TRUE(t->LockRect(0, &r, nullptr, 0));
  t->UnlockRect(0);
  EXPECT_NE(t->version, v) << "a lock that may write";
  v = t->version;
  DeviceSurface *back = nullptr, *level = nullptr;
  ASSERT_TRUE(d->GetRenderTarget(0, &back));
  ASSERT_TRUE(t->GetSurfaceLevel(0, &level));
  ASSERT_TRUE(d->StretchRect(back, nullptr, level, nullptr, kFilterNone));
  EXPECT_NE(t->version, v) << "a copy into it";
  v = t->version;
  level->Release();
  back->Release();
  // Frees the old texture before the next is made, so the new one may get the same memory. The old
  // version is kept in v, so the comparison does not touch the freed texture.
  t->Release();
  DeviceTexture* again = nullptr;
  ASSERT_TRUE(d->CreateTexture(16, 16, 0, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &again));
  EXPECT_NE(again->version, v) << "a new texture";
  again->Release();
}

// The device for timing the caller alone: it keeps the state and the log and draws nothing.
TEST(DeviceState, ADeviceThatDrawsNothingKeepsItsStateAndItsPixels) {
  DeviceOptions o{kW, kH, 1};
  o.drawNothing = true;
  DevicePtr d(CreateDevice(o));
  ScreenSetup(*d);
  ClearAll(*d, 0xFF112233);
  Rectangle(*d, 0, 0, 30, 30, 0.5f, 0xFF336699);
  d->Present();
  // Zero, not the clear colour: neither the clear nor the rectangle reaches the target, while
  // states and the present count are still kept.
  EXPECT_EQ(Pixel(*d, 10, 10), 0u);
  EXPECT_EQ(d->GetRenderState(RenderState::Lighting), 0u);
  EXPECT_EQ(d->PresentCount(), 1);
}

TEST(DeviceState, DisplacementOffsetIsStoredOnly) {
  DevicePtr d = SmallDevice();
  ScreenSetup(*d);
  ClearAll(*d, 0);
  Rectangle(*d, 0, 0, 30, 30, 0.5f, 0xFF336699);
  const uint32_t before = Pixel(*d, 10, 10);
  d->SetSamplerState(kDisplacementSampler, SamplerState::DmapOffset, 111);
  // Repeats the same rectangle at the same depth, which passes the depth test, so the pixel really
  // is drawn again with the offset set.
  Rectangle(*d, 0, 0, 30, 30, 0.5f, 0xFF336699);
  EXPECT_EQ(d->GetSamplerState(kDisplacementSampler, SamplerState::DmapOffset), 111u);
  EXPECT_EQ(Pixel(*d, 10, 10), before);
}

TEST(DevicePresent, HandsTheFinishedFrameOver) {
  DevicePtr d = SmallDevice(3);
  struct Seen {
    int calls = 0, width = 0, height = 0, pitch = 0;
    uint32_t corner = 0;
  } seen;
  // The lambda captures nothing and finds its record through the user pointer, so seen has to live
  // until the last Present. It copies what it needs and does not keep the pixel pointer.
  d->SetPresentTarget({&seen, [](void* user, const uint32_t* px, int w, int h, int pitch) {
                         Seen& s = *static_cast<Seen*>(user);
                         ++s.calls;
                         s.width = w;
                         s.height = h;
                         s.pitch = pitch;
                         s.corner = px[0];
                       }});
  ScreenSetup(*d);
  d->BeginScene();
  ClearAll(*d, 0);
  Rectangle(*d, 0, 0, 8, 8, 0.5f, 0xFF123456);
  d->EndScene();
  d->Present();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.width, kW);
  EXPECT_EQ(seen.height, kH);
  // The pitch is in bytes: 64 pixels of 4 bytes make 256.
  EXPECT_EQ(seen.pitch, kW * 4);
  EXPECT_EQ(seen.corner, 0xFF123456u);
  EXPECT_EQ(d->PresentCount(), 1);
}

// The same calls give the same bits whatever the number of threads.
TEST(DeviceDeterminism, ThreadCountDoesNotChangeThePicture) {
  for (const scenes::SceneCase& c : scenes::ComparisonScenes()) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[3];
    const int threads[3] = {1, 2, 7};
    for (int i = 0; i < 3; ++i) {
      DevicePtr d(CreateDevice({1024, 768, threads[i]}));
      // Without this check, a device that settled on fewer threads would compare the same setup
      // with itself and prove nothing.
      ASSERT_EQ(d->ThreadCount(), threads[i]);
      scenes::SoftBackend b(d.get());
      scenes::BeginFrame(b, 1024, 768);
      c.soft(b);
      b.ReadPixels(pictures[i]);
    }
    // Compares every pixel exactly, with no tolerance. Both threaded pictures are held against the
    // single-threaded one.
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_TRUE(pictures[0] == pictures[2]);
  }
}

}  // namespace
}  // namespace terra
