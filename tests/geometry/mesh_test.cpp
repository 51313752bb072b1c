// Grid sizes, normals, placement, the special primitives, height maps and the loft types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/geometry_fixture.h"
#include "device/device_ops.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"

namespace terra::test {
namespace {

// Each cell gives two triangles with three vertices of their own: 32 x 32 x 2 = 2048 triangles and
// 6144 vertices. Box types do this for six faces, hence 36 vertices and 12 triangles per cell. A
// torus rounds its rows down to an even number, so a single row leaves 0 and no mesh.
TEST_F(GeometryTest, VertexAndTriangleCounts) {
  struct Case {
    const char* name;
    uint8_t type, gridU, gridV;
    int vertices, triangles;
  };
  const Case cases[] = {
      {"sphere 32 x 32", kTypeSphere, 32, 32, 6144, 2048},
      {"cube 32 x 32", kTypeCube, 32, 32, 36864, 12288},
      {"flat 10 x 3", kTypeFlat, 10, 3, 180, 60},
      {"torus with two rows", kTypeTorus, 16, 2, 192, 64},
      {"largest cube builds whole", kTypeCube, 255, 255, 255 * 255 * 36, 255 * 255 * 12},
      {"no columns", kTypeSphere, 0, 32, 0, 0},
      {"no rows", kTypeTube, 32, 0, 0, 0},
      {"cube without columns", kTypeCube, 0, 5, 0, 0},
      {"torus with one row", kTypeTorus, 16, 1, 0, 0},
      {"landscape on torus with one row", kTypeLandscapeOnTorus, 16, 1, 0, 0},
      {"clear z-buffer has no mesh", kTypeClearZBuffer, 32, 32, 0, 0},
      {"render scene has no mesh", kTypeRenderScene, 32, 32, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj(0) = CreationRecord(c.type, 0);
    Obj(0).gridU = c.gridU;
    Obj(0).gridV = c.gridV;
    Obj(0).z = 300;
    Build(0);
    EXPECT_EQ(builder.vertexCount, c.vertices);
    EXPECT_EQ(builder.triangleCount, c.triangles);
    EXPECT_TRUE(AllFinite());
  }
}

// 255 is the most a grid byte can hold, so this is the build that needs the most vertices of a
// cube.
TEST_F(GeometryTest, LargestCubeFillsItsLastFace) {
  Obj(0) = CreationRecord(kTypeCube, 0);
  Obj(0).gridU = Obj(0).gridV = 255;
  Build(0);
  // The last vertex written is P(255, 254) of face 5, whose grid the builder still holds.
  const MeshVertex& last = builder.vertices[builder.vertexCount - 1];
  const GridVertex& g = G(255, 254);
  // Vertices are the grid's doubles narrowed to float, so the same cast allows an exact
  // comparison.
  EXPECT_EQ(last.x, static_cast<float>(g.px));
  EXPECT_EQ(last.y, static_cast<float>(g.py));
  EXPECT_EQ(last.z, static_cast<float>(g.pz));
  // Face 5 is the plane y = -size (alpha 270: y = -b, scaled by -1/180).
  EXPECT_NEAR(g.pz, 1.0, 1e-12);
}

TEST_F(GeometryTest, TriangulationOrder) {
  Obj(0) = CreationRecord(kTypeFlat, 0);
  Obj(0).gridU = 2;
  Obj(0).gridV = 2;
  Build(0);
  // Cell (1, 0): P(1,0), P(1,1), P(2,0); P(1,1), P(2,1), P(2,0).
  const int at[6][2] = {{1, 0}, {1, 1}, {2, 0}, {1, 1}, {2, 1}, {2, 0}};
  for (int i = 0; i < 6; ++i) {
    // Cells run row by row with six vertices each. With two columns, cell (1, 0) is the third, so
    // its vertices start at 12.
    const MeshVertex& v = builder.vertices[6 * 2 + i];
    const GridVertex& g = G(at[i][0], at[i][1]);
    EXPECT_EQ(v.x, static_cast<float>(g.px));
    EXPECT_EQ(v.z, static_cast<float>(g.pz));
    EXPECT_EQ(v.v, static_cast<float>(g.v));
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
  }
}

TEST_F(GeometryTest, SphereRowZeroIsOnePointWithRealNormals) {
  Obj(0) = CreationRecord(kTypeSphere, 0);
  Build(0);
  for (int c = 0; c <= 32; ++c) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(G(0, c).px, G(0, 0).px, 1e-12);
    EXPECT_NEAR(G(0, c).pz, G(0, 0).pz, 1e-12);
    // The points of row 0 coincide, so edges along that row have no length; a normal built from
    // them alone would be zero.
    const double len = std::hypot(G(0, c).nx, G(0, c).ny, G(0, c).nz);
    EXPECT_NEAR(len, 1.0, 1e-12);
  }
}

TEST_F(GeometryTest, LastColumnTakesTheFirstColumnsNormal) {
  // A paraboloid sheet: its last column is not where its first is, and its normals vary.
  Obj(0) = CreationRecord(kTypeLandscape, 0);
  Obj(0).gridU = 6;
  Obj(0).gridV = 4;
  AddModifier(0, kModErchInBottle, 0, 0, 0, 32767, 64);
  Build(0);
  for (int r = 0; r <= 4; ++r) {
    SCOPED_TRACE(r);
    // The positions must differ, or equal normals in the first and last column would prove
    // nothing.
    EXPECT_NE(G(r, 6).px, G(r, 0).px);
    EXPECT_EQ(G(r, 6).nx, G(r, 0).nx);
    EXPECT_EQ(G(r, 6).ny, G(r, 0).ny);
    EXPECT_EQ(G(r, 6).nz, G(r, 0).nz);
  }
  // The normals do vary across the sheet, so the equalities above are not just those of a flat
  // surface.
  EXPECT_NE(G(2, 1).nx, G(2, 3).nx);
}

TEST_F(GeometryTest, NormalModes) {
  Obj(0) = CreationRecord(kTypeSphere, 0);
  Obj(0).gridU = Obj(0).gridV = 8;
  Build(0);
  // A copy, not a reference: the builds below overwrite the grid.
  const GridVertex reference = G(3, 2);
  struct Case {
    const char* name;
    uint8_t mode;
    double factor;
  };
  const Case cases[] = {{"nrml: -1", 0, 1},  {"nrml: 0", 1, 0},  {"nrml: 1", 2, -1},
                        {"nrml: -1*", 3, 1}, {"nrml: 1*", 4, -1}, {"nrml:unv", 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj(0).normalMode = c.mode;
    Build(0);
    // Only the sign or a factor of 0 separates the modes, so the values are compared exactly. In
    // this grid modes 3 and 5 match mode 0, and mode 4 matches mode 2.
    EXPECT_EQ(G(3, 2).nx, reference.nx * c.factor);
    EXPECT_EQ(G(3, 2).ny, reference.ny * c.factor);
    EXPECT_EQ(G(3, 2).nz, reference.nz * c.factor);
    if (c.factor == 0) {
      for (int i = 0; i < builder.vertexCount; ++i)
        ASSERT_TRUE(builder.vertices[i].nx == 0 && builder.vertices[i].ny == 0 &&
                    builder.vertices[i].nz == 0);
    }
  }
}

TEST_F(GeometryTest, PlacementZoomAndViewModes) {
  Obj(0) = CreationRecord(kTypeFlat, 0);
  Obj(0).gridU = Obj(0).gridV = 2;
  Obj(0).x = 128;
  Obj(0).y = -64;
  Obj(0).z = 640;
  // Eye and aim move together along x, so the rotation stays the identity and only the shift by
  // one unit is added.
  env.camera[kCamEyeX] = 64;
  env.camera[kCamAimX] = 64;
  env.camera[kCamZoom] = 2;
  env.rotation = SetupCamera(env.camera);
  struct Case {
    const char* name;
    int viewMode;
    double x, y, z;  // the expected (x', y', z') of grid point (0, 0): world (1, -1, 0) + place
  };
  // P(0,0) of the flat is (sx, -sy, 0)/64 = (1, -1, 0); placed: (1 + 2 - 1, -1 - 1, 10) x 2.
  const Case cases[] = {{"normal", 0, 4, -4, 20}, {"up view", 1, 4, -20, -4}, {"bottom view", 2, 4, 20, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view modes turn the finished point (4, -4, 20): up view gives (x, -z, y) = (4, -20, -4),
    // bottom view gives (x, z, -y) = (4, 20, 4).
    env.viewMode = c.viewMode;
    Build(0);
    EXPECT_NEAR(G(0, 0).px, c.x, 1e-12);
    EXPECT_NEAR(G(0, 0).pz, c.y, 1e-12);  // stored order x', z', y'
    EXPECT_NEAR(G(0, 0).py, c.z, 1e-12);
  }
}

TEST_F(GeometryTest, ProstprocessorIgnoresTheCamera) {
  Obj(0) = CreationRecord(kTypeProstprocessor, 0);
  Obj(0).gridU = Obj(0).gridV = 4;
  // The eye, aim and zoom set here would move, turn and enlarge any ordinary object; this one must
  // still span exactly -1 to 1 on both axes.
  env.camera[kCamEyeX] = 500;
  env.camera[kCamAimY] = 300;
  env.camera[kCamZoom] = 3;
  env.rotation = SetupCamera(env.camera);
  Build(0);
  EXPECT_DOUBLE_EQ(G(0, 0).px, -1);
  EXPECT_DOUBLE_EQ(G(0, 4).px, 1);
  EXPECT_DOUBLE_EQ(G(0, 2).px, 0);
  EXPECT_DOUBLE_EQ(G(0, 0).pz, -1);
  EXPECT_DOUBLE_EQ(G(4, 0).pz, 1);
  EXPECT_DOUBLE_EQ(G(4, 4).py, 0);
  // Its position moves it in the same units: x/64 and y/64.
  Obj(0).x = 32;
  Obj(0).y = -64;
  Build(0);
  // The left edge moves from -1 by 32 / 64 to -0.5, and the y-part of row 0 from -1 by -64 / 64 to
  // -2.
  EXPECT_DOUBLE_EQ(G(0, 0).px, -0.5);
  EXPECT_DOUBLE_EQ(G(0, 0).pz, -2);
}

TEST_F(GeometryTest, SpriteKeepsItsShapeFacingTheCamera) {
  Obj(0) = CreationRecord(kTypeSprite, 0);
  Obj(0).gridU = Obj(0).gridV = 2;
  Obj(0).z = 640;
  env.camera[kCamAimX] = 100;  // any rotation
  env.camera[kCamAimY] = 40;
  env.rotation = SetupCamera(env.camera);
  Build(0);
  // The corners differ from the centre by the unrotated flat offsets.
  EXPECT_NEAR(G(0, 0).px - G(1, 1).px, 1, 1e-12);
  EXPECT_NEAR(G(0, 0).pz - G(1, 1).pz, -1, 1e-12);
  EXPECT_NEAR(G(0, 0).py - G(1, 1).py, 0, 1e-12);
}

TEST_F(GeometryTest, TorusRingAngleCountsAnEvenNumberOfRows) {
  Obj(0) = CreationRecord(kTypeTorus, 0);
  Obj(0).gridU = 8;
  struct Case {
    const char* name;
    uint8_t rows;
    int lastRowMatches;
  };
  const Case cases[] = {{"even rows close on row 0", 4, 0}, {"odd rows overshoot to row 1", 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj(0).gridV = c.rows;
    Build(0);
    for (int col = 0; col <= 8; ++col) {
      // Five rows use the ring step of four, 90 degrees, so row 5 stands at 450 degrees, which is
      // row 1 again. With four rows, row 4 closes on row 0.
      EXPECT_NEAR(G(c.rows, col).px, G(c.lastRowMatches, col).px, 1e-9);
      EXPECT_NEAR(G(c.rows, col).py, G(c.lastRowMatches, col).py, 1e-9);
      EXPECT_NEAR(G(c.rows, col).pz, G(c.lastRowMatches, col).pz, 1e-9);
    }
    EXPECT_TRUE(AllFinite());
  }
}

TEST_F(GeometryTest, TimeSpeedLastsOneObject) {
  Obj(0) = CreationRecord(kTypeSphere, 0);
  AddModifier(0, kModTimeSpeed, 0, 0, 0, 512, 0);
  Obj(1) = CreationRecord(kTypeSphere, 0);
  Build(0);
  EXPECT_EQ(builder.timeSpeed, 512);
  Build(1);
  // The same builder built object 0 just before; object 1 has no such modifier, so the speed must
  // be back at 256 rather than carried over.
  EXPECT_EQ(builder.timeSpeed, 256);
}

TEST_F(GeometryTest, TextureRotationPicksOneFaceOfABox) {
  Obj(0) = CreationRecord(kTypeCube, 0);
  Obj(0).gridU = Obj(0).gridV = 2;
  // p2 holds the face in steps of 64, so 128 is face 2; p1 holds the angle with 256 to a full
  // turn, so 64 is a quarter.
  AddModifier(0, kModTexRotate, 0, 0, 0, 2 * 64, 64);  // 90 degrees on face 2
  Build(0);
  // Four cells of six vertices make 24 per face. Faces lie one after another, so vertex 1 of face
  // 2 is at index 49.
  const int perFace = 2 * 2 * 6;
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    // Vertex 1 is P(0, 1): u = 0.5, v = 0; rotated by 90 degrees it becomes (0, 0.5).
    const MeshVertex& v = builder.vertices[face * perFace + 1];
    if (face == 2) {
      EXPECT_NEAR(v.u, 0, 1e-7);
      EXPECT_NEAR(v.v, 0.5, 1e-7);
    } else {
      EXPECT_EQ(v.u, 0.5f);
      EXPECT_EQ(v.v, 0.0f);
    }
  }
  // Other types rotate every point.
  Obj(0).type = kTypeFlat;
  Build(0);
  // The flat keeps the modifier made for face 2, and its points are turned all the same.
  EXPECT_NEAR(builder.vertices[1].u, 0, 1e-7);
  EXPECT_NEAR(builder.vertices[1].v, 0.5, 1e-7);
}

// For loft types the stack is a list of ring keys: entry r belongs to row r, mx shifts the ring in
// 64ths of a unit and p2 scales its radius with 256 as one. Here x is (2 * 64 + 64) / 64 = 3.
TEST_F(GeometryTest, LoftScalesAndPlacesRings) {
  Obj(0) = CreationRecord(kTypeTubeWithLoft, 0);
  Obj(0).gridU = 4;
  Obj(0).gridV = 2;
  AddModifier(0, kModEmpty, 64, 0, 0, 512, 0);  // ring 0: twice the radius, 1 unit along x
  Build(0);
  // Column 1 (phi 90): tube point (sx, 0, -sz) -> (2 sx + 64, 0, -sz) / 64.
  EXPECT_NEAR(G(0, 1).px, 3, 1e-12);
  EXPECT_NEAR(G(0, 1).py, -1, 1e-12);
  // Row 1 has no key: the plain tube.
  EXPECT_NEAR(G(1, 1).px, 1, 1e-12);
}

TEST_F(GeometryTest, LoftTiltPersistsBetweenBuilds) {
  // Object 0 computes a tilt on its middle row; object 1 has one row, so its last row (row 1)
  // takes the tilt last computed, by object 0.
  for (int slot : {0, 1}) {
    Obj(slot) = CreationRecord(kTypeTubeWithLoft2, 0);
    Obj(slot).gridU = 4;
    AddModifier(slot, kModEmpty, 0, 0, 0, 256, 0);
    // From key to key the ring centres move by 64 in both y and z, so the middle row of object 0
    // gets a tilt of atan2(64, 64), 45 degrees.
    AddModifier(slot, kModEmpty, 0, 64, 64, 256, 0);
    AddModifier(slot, kModEmpty, 0, 128, 128, 256, 0);
  }
  Obj(0).gridV = 2;
  Obj(1).gridV = 1;
  // The order of the three builds matters, because the tilt lives in the builder and a new build
  // does not clear it. Object 1 is built once before any tilt exists and once after object 0 has
  // left one; its height drops from 2 to about 1.707.
  Build(1);
  const double untilted = G(1, 0).pz;  // y-part v cos(0) + 64
  Build(0);
  EXPECT_NEAR(builder.loftTilt, std::atan2(64, 64), 1e-12);
  Build(1);
  const double tilted = G(1, 0).pz;
  EXPECT_NEAR(untilted, (64 + 64) / 64.0, 1e-12);
  EXPECT_NEAR(tilted, (64 * std::cos(builder.loftTilt) + 64) / 64.0, 1e-12);
}

// Height maps read the displacement slot's device texture through a lock.
class HeightMapTest : public GeometryTest {
 protected:
  void SetUp() override {
    DeviceOptions options;
    options.width = 16;
    options.height = 16;
    options.threads = 1;
    device.reset(CreateDevice(options));
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->CreateTexture(32, 32, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture));
    LockedRect lr;
    ASSERT_TRUE(texture->LockRect(0, &lr, nullptr, 0));
    // Only the blue byte varies from texel to texel. Red holds a constant, so a build that read
    // the wrong channel would give wrong heights. Rows are stepped by the pitch, which may exceed
    // 32 texels.
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + r * lr.pitch)[c] =
            0xFF000000u | 0x00AB0000u | Texel(r, c);
    texture->UnlockRect(0);
    textures->texture[5] = texture;
    slots[5].size = 32;
    env.slots = slots.get();
    env.textures = textures.get();
    env.displacement.user = this;
    // A lambda without captures, so it can serve as a plain function pointer; the fixture comes
    // back through user. Material 3 alone has a map, and a slot of -1 stands for none.
    env.displacement.get = [](const void* user, int material, int32_t* slot, int32_t* depth) {
      const auto* self = static_cast<const HeightMapTest*>(user);
      *slot = material == 3 ? self->mapSlot : -1;
      *depth = 256;
    };
  }
  void TearDown() override {
    textures->texture[5] = nullptr;  // released here, not by the table
    // TearDown also runs when SetUp stopped at a failed assertion, so the texture may still be
    // null. It is released while the device member is still alive.
    if (texture) texture->Release();
  }
  // For example Texel(5, 7) = 35 + 21 + 1 = 57. The mask keeps the value within the blue byte.
  static uint32_t Texel(int r, int c) { return static_cast<uint32_t>(r * 7 + c * 3 + 1) & 0xFF; }

  DevicePtr device;
  DeviceTexture* texture = nullptr;
  std::unique_ptr<SlotTextures> textures = std::make_unique<SlotTextures>();
  std::unique_ptr<TextureSlot[]> slots = std::make_unique<TextureSlot[]>(kTextureSlotCount);
  int32_t mapSlot = 5;
};

TEST_F(HeightMapTest, LandscapeReadsBlueClosesAndWraps) {
  Obj(0) = CreationRecord(kTypeLandscape, 0);
  Obj(0).material = 3;
  Obj(0).gridU = Obj(0).gridV = 40;  // finer than the 32 x 32 map
  Build(0);
  ASSERT_TRUE(AllFinite());
  // y = -(sx depth h) / 16384 = -h with sx 64 and depth 256; stored as the third component / 64.
  struct Case {
    const char* name;
    int row, column, texRow, texColumn;
  };
  // Wrapping and closing are told apart by the last row: row 40 wrapped by 32 would read row 8,
  // with texel 72 at column 5, but it has to read row 0, with 16, so that the surface meets
  // itself.
  const Case cases[] = {
      {"origin", 0, 0, 0, 0},           {"inside", 5, 7, 5, 7},
      {"wraps past the map", 35, 2, 3, 2}, {"last row reads row 0", 40, 5, 0, 5},
      {"last column reads column 0", 12, 40, 12, 0}, {"corner", 40, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "inside" point, for one, lies at -57 / 64.
    EXPECT_DOUBLE_EQ(G(c.row, c.column).pz, -static_cast<double>(Texel(c.texRow, c.texColumn)) / 64);
  }
  // The texture is free again after the build.
  LockedRect lr;
  // A second lock succeeds only if the build has given back its own.
  EXPECT_TRUE(texture->LockRect(0, &lr, nullptr, 0));
  texture->UnlockRect(0);
}

TEST_F(HeightMapTest, NoHeightWithoutAReadableMap) {
  struct Case {
    const char* name;
    int32_t slotType;
    int32_t slot;
    uint8_t material;
  };
  // Each case spoils a single condition and leaves the others as they are in the height map test
  // that does find heights.
  const Case cases[] = {{"render-target slot", 1, 5, 3},
                        {"slot outside the table", 0, 254, 3},
                        {"slot without a texture", 0, 6, 3},
                        {"material without a map", 0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every round, so the slot type 1 of the first case does not reach the later ones.
    slots[5].type = c.slotType;
    mapSlot = c.slot;
    Obj(0) = CreationRecord(kTypeLandscape, 0);
    Obj(0).material = c.material;
    Obj(0).gridU = Obj(0).gridV = 8;
    Build(0);
    for (int r = 0; r <= 8; ++r)
      for (int col = 0; col <= 8; ++col) ASSERT_EQ(G(r, col).pz, 0);
  }
}

TEST_F(HeightMapTest, BoxFacesLiftByTheSameTexels) {
  Obj(0) = CreationRecord(kTypeLandscapeOnCubePlus, 0);
  Obj(0).material = 3;
  Obj(0).gridU = Obj(0).gridV = 4;
  Obj(0).z = 2000;
  Build(0);
  EXPECT_EQ(builder.vertexCount, 4 * 4 * 36);
  // Face 5 (the last built) lies across y at b / 180 with b = 180 + depth h / 4.
  const double h = Texel(1, 2);
  // Texel(1, 2) is 14, so b = 180 + 256 * 14 / 4 = 1076 and the point lies at about 5.98.
  EXPECT_NEAR(G(1, 2).pz, (180 + 256 * h / 4) / 180, 1e-9);
}

}  // namespace
}  // namespace terra::test

namespace terra::test {
namespace {

TEST_F(GeometryTest, RowThreadsGiveTheSameBits) {
  // Types, stacks and links of every kind the point loop meets; big enough grids to be split.
  for (int i = 0; i < 40; ++i) {
    ObjectRecord& o = Obj(i);
    o = CreationRecord(static_cast<uint8_t>(i % kObjectTypeCount), 0);
    // The grids grow with i up to 215 by 141, which still fits the bytes they are stored in.
    o.gridU = static_cast<uint8_t>(20 + i * 5);
    o.gridV = static_cast<uint8_t>(24 + i * 3);
    o.x = static_cast<int16_t>(i * 50 - 900);
    o.z = static_cast<int16_t>(900 + i * 10);
    o.normalMode = static_cast<uint8_t>(i % 6);
    for (int k = 0; k < 8; ++k)
      AddModifier(i, static_cast<uint8_t>((i * 7 + k * 9) % 64), static_cast<int16_t>(k * 13 - 40),
                  static_cast<int16_t>(k * 5), static_cast<int16_t>(-k * 7),
                  static_cast<int16_t>(120 + k * 25), static_cast<int16_t>(16 + k * 11));
    // Every third object is linked to the one two places on, wrapping at 40, with control kinds 1
    // and 2 taking turns.
    if (i % 3 == 0) {
      o.controlKind = static_cast<uint8_t>(1 + i % 2);
      o.controlObject = static_cast<uint8_t>((i + 2) % 40);
    }
  }
  env.animTime = 2.25;
  MeshBuilder threaded;
  threaded.SetThreads(4);
  ASSERT_EQ(threaded.Threads(), 4);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(ObjectTypeLabel(Obj(i).type));
    // Both builders meet the objects in the same order. That matters because a loft tilt left by
    // one object can enter the mesh of a later one.
    BuildObjectMeshAt(builder, *tables, 0, i, env);
    BuildObjectMeshAt(threaded, *tables, 0, i, env);
    // An assertion that ends the test, since memcmp below reads this many vertices from both
    // buffers.
    ASSERT_EQ(builder.vertexCount, threaded.vertexCount);
    EXPECT_EQ(builder.timeSpeed, threaded.timeSpeed);
    EXPECT_EQ(builder.loftTilt, threaded.loftTilt);
    // Comparing bytes is stricter than comparing floats: 0 and -0 differ here, and identical NaN
    // patterns count as equal.
    EXPECT_EQ(0, std::memcmp(builder.vertices.get(), threaded.vertices.get(),
                             sizeof(MeshVertex) * builder.vertexCount));
  }
}

}  // namespace
}  // namespace terra::test
