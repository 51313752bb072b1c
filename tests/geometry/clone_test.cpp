// Clone expansion: placements, the added modifiers, the random types and the bounds.
#include <gtest/gtest.h>

#include "geometry/clones.h"
#include "geometry/geometry_fixture.h"

namespace terra::test {
namespace {

// Works in scene 0. The count given to Expand includes the master, so three copies of slot 0 need
// Expand(4).
class CloneTest : public GeometryTest {
 protected:
  void Master(int slot, uint8_t type, uint8_t count, int16_t coeff1, int16_t coeff2 = 0) {
    tables->clones[0][slot] = CloneRecord{type, count, coeff1, coeff2};
  }
  void Expand(int objectCount) { ExpandClonesIn(*tables, 0, objectCount); }
};

TEST_F(CloneTest, LinearCopiesTenUnitsApart) {
  Obj(0).x = 64;
  Obj(0).y = 5;
  Master(0, 3, 3, 640);
  Expand(4);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Copy k lies k steps from the master, not from the origin: 704, 1344 and 1984.
    EXPECT_EQ(Obj(k).x, 64 + 640 * k);
    EXPECT_EQ(Obj(k).y, 5);
    EXPECT_EQ(Obj(k).type, Obj(0).type);
  }
}

TEST_F(CloneTest, Placements) {
  struct Case {
    const char* name;
    uint8_t type;
    int16_t coeff1;
    int16_t x, y, z;  // of copy 1 of 2, master at (100, 200, 300)
  };
  // Copy 1 of 2: w = 120 degrees, results truncated (200 - 64 sin 120 = 144.6); type 8 uses
  // w' = 180 degrees.
  const Case cases[] = {
      {"type 1 ring in x, y", 1, 64, 100 + 96, 144, 300},
      {"type 2 ring in z, y", 2, 64, 100, 144, 300 + 96},
      {"type 4 along y", 4, -10, 100, 190, 300},
      {"type 5 along z", 5, 7, 100, 200, 307},
      {"type 8 circle around the master", 8, 64, 164, 200, 300},
  };
  // In the ring cases the offset is 64 - 64 cos w: 64 + 32 = 96 at 120 degrees, while type 8 at
  // 180 degrees would give 128 and instead adds 64 to the master's x.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj(0).x = 100;
    Obj(0).y = 200;
    Obj(0).z = 300;
    Master(0, c.type, 2, c.coeff1);
    Expand(3);
    EXPECT_EQ(Obj(1).x, c.x);
    EXPECT_EQ(Obj(1).y, c.y);
    EXPECT_EQ(Obj(1).z, c.z);
  }
}

TEST_F(CloneTest, RingCopiesTurnWithAnAddedModifier) {
  AddModifier(0, kModMove, 1, 2, 3, 4, 5);
  Master(0, 0, 3, 640);
  Stack(2).count = 5;  // a copy's longer stack keeps its count
  Expand(4);
  struct Case {
    int slot;
    int16_t x, z, p1;
    int count;
  };
  // w = 90, 180, 270 degrees; p1 = -256 k / 4.
  const Case cases[] = {{1, 640, -640, -64, 2}, {2, 1280, 0, -128, 5}, {3, 640, 640, -192, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(Obj(c.slot).x, c.x);
    EXPECT_EQ(Obj(c.slot).z, c.z);
    // The master's one modifier plus the added one make 2; slot 2 already had 5 and keeps them.
    EXPECT_EQ(Stack(c.slot).count, c.count);
    EXPECT_EQ(Stack(c.slot).modifiers[0].kind, kModMove);
    EXPECT_EQ(Stack(c.slot).modifiers[0].p1, 5);
    // The turn goes right behind the master's modifiers, at index 1, even in slot 2 with its
    // longer stack.
    EXPECT_EQ(Stack(c.slot).modifiers[1].kind, kModGlobalRotateY);
    EXPECT_EQ(Stack(c.slot).modifiers[1].p1, c.p1);
  }
}

TEST_F(CloneTest, ShrinkingCopies) {
  Master(0, 7, 3, 128);
  Expand(4);
  // The sizes halve from copy to copy. Each copy is read on a different axis, so that all three
  // are covered.
  EXPECT_EQ(Obj(1).sizeX, 32);
  EXPECT_EQ(Obj(2).sizeY, 16);
  EXPECT_EQ(Obj(3).sizeZ, 8);
}

TEST_F(CloneTest, RepeatedModifierTails) {
  AddModifier(0, kModMove, 1, 0, 0, 0, 0);
  AddModifier(0, kModMove, 2, 0, 0, 0, 0);
  AddModifier(0, kModMove, 3, 0, 0, 0, 0);
  Master(0, 9, 2, 2);
  Expand(3);
  // The last two modifiers are repeated once more for each further copy: 3 + 2 = 5, then 3 + 4 =
  // 7.
  EXPECT_EQ(Stack(1).count, 5);
  EXPECT_EQ(Stack(2).count, 7);
  const int16_t want[7] = {1, 2, 3, 2, 3, 2, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Stack(2).modifiers[i].mx, want[i]) << i;
}

TEST_F(CloneTest, MirroredCopiesSwapTheirNormals) {
  struct Case {
    uint8_t mode, swapped;
  };
  // Modes 0 and 2 trade places, as do 3 and 4, since a mirrored copy needs the opposite sign; 1
  // and 5 stay.
  const Case cases[] = {{0, 2}, {2, 0}, {3, 4}, {4, 3}, {1, 1}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Obj(0).normalMode = c.mode;
    Master(0, 11, 1, 0);
    Expand(2);
    EXPECT_EQ(Obj(1).normalMode, c.swapped);
    EXPECT_EQ(Stack(1).modifiers[0].kind, kModGlobalFlipY);
    // The same copy is expanded again in each round, yet its count stays 1: the flip is written
    // anew, not piled up.
    EXPECT_EQ(Stack(1).count, 1);
  }
}

// Type 6 hands on the stack alone, so a position and type set in the copy's own record survive.
TEST_F(CloneTest, ModifierOnlyCopiesKeepTheirRecord) {
  Obj(1).x = 999;
  Obj(1).type = kTypeTorus;
  AddModifier(0, kModGlobalFlipX, 0, 0, 0, 0, 0);
  Master(0, 6, 1, 0);
  Expand(2);
  EXPECT_EQ(Obj(1).x, 999);
  EXPECT_EQ(Obj(1).type, kTypeTorus);
  EXPECT_EQ(Stack(1).count, 1);
  EXPECT_EQ(Stack(1).modifiers[0].kind, kModGlobalFlipX);
}

TEST_F(CloneTest, ScatterFollowsTheSeededRuntimeGenerator) {
  // The runtime generator seeded with 1 yields 41, 18467, 6334, ...
  Master(0, 13, 1, 256, 1);
  Expand(2);
  // The offsets are the draws less 16384, here -16343, 2083 and -10050.
  EXPECT_EQ(Obj(1).x, 41 - 16384);
  EXPECT_EQ(Obj(1).y, 18467 - 16384);
  EXPECT_EQ(Obj(1).z, 6334 - 16384);
  // Every expansion reseeds, so the copies stand still from frame to frame.
  Expand(2);
  EXPECT_EQ(Obj(1).x, 41 - 16384);
  // Type 14 draws for x and z only.
  Master(0, 14, 1, 256, 1);
  Expand(2);
  EXPECT_EQ(Obj(1).x, 41 - 16384);
  EXPECT_EQ(Obj(1).y, 0);
  // z gets the second draw, which shows that none was spent on y.
  EXPECT_EQ(Obj(1).z, 18467 - 16384);
}

TEST_F(CloneTest, CopiesStayInsideTheScene) {
  Obj(3).x = 77;
  // Five copies are asked for, but with three objects only slot 2 follows the master; slot 3 must
  // keep its 77.
  Master(1, 3, 5, 640);
  Expand(3);  // the master may write slot 2 only
  EXPECT_EQ(Obj(2).x, 640);
  EXPECT_EQ(Obj(3).x, 77);
  // A master in the last slot of a full scene writes nothing past it.
  Master(254, 3, 10, 640);
  Obj(255).x = 12;
  // With 255 objects slot 254 is the last in use, so slot 255 has to stay as it was.
  Expand(255);
  EXPECT_EQ(Obj(255).x, 12);
}

TEST_F(CloneTest, FullStackGetsNoExtraModifier) {
  // The ring's own turn would be one modifier too many; it is dropped and the last entry stays the
  // master's.
  for (int i = 0; i < kMaxModifiers; ++i) AddModifier(0, kModMove, 1, 0, 0, 0, 0);
  Master(0, 0, 1, 64);
  Expand(2);
  EXPECT_EQ(Stack(1).count, kMaxModifiers);
  EXPECT_EQ(Stack(1).modifiers[kMaxModifiers - 1].kind, kModMove);
}

// Slots expand in rising order. Slot 1 first becomes a copy at x 640, then serves as master of
// slot 2, which takes over that x and adds its own 64 along y. Becoming a copy must therefore not
// wipe slot 1's clone record.
TEST_F(CloneTest, CopiesWithTheirOwnCountExpandInTurn) {
  Master(0, 3, 1, 640);
  Master(1, 4, 1, 64);
  Expand(3);
  EXPECT_EQ(Obj(1).x, 640);
  EXPECT_EQ(Obj(2).x, 640);
  EXPECT_EQ(Obj(2).y, 64);
}

}  // namespace
}  // namespace terra::test
