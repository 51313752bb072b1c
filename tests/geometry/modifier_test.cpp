// Modifier kinds, selection, animation and the control chain, run over single points and grids.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry_fixture.h"
#include "geometry/modifiers.h"

namespace terra::test {
namespace {

class ModifierTest : public GeometryTest {
 protected:
  ModifierPoint Run(int object, double x, double y, double z, double t = 0) {
    ModifierContext ctx;
    ctx.tables = tables.get();
    ctx.builtObject = object;
    ctx.animTime = t;
    ctx.timeSpeed = &timeSpeed;
    ModifierPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.selection = &selection;
    selection = 1;
    ApplyControlChain(ctx, p);
    return p;
  }
  int32_t timeSpeed = 256;
  uint8_t selection = 1;
};

TEST_F(ModifierTest, WithinKindsDoNothingWithZeroRadius) {
  const uint8_t kinds[] = {kModBreath,  kModTwistX,  kModTwistZ, kModBendY,   kModRotateX,
                           kModRotateZ, kModZoom,    kModExtract, kModSinBendX, kModErchInBottle};
  for (uint8_t kind : kinds) {
    SCOPED_TRACE(ModifierKindLabel(kind));
    Stack(0) = {};
    AddModifier(0, kind, 10, 20, 30, 0, 64);
    const ModifierPoint p = Run(0, 0.25, -0.5, 0.75);
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.y, -0.5);
    EXPECT_EQ(p.z, 0.75);
  }
}

TEST_F(ModifierTest, ZeroRadiusLimiterAndNew) {
  AddModifier(0, kModLimiter, 64, -128, 32, 0, 0);
  ModifierPoint p = Run(0, 5, 6, 7);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -2);
  EXPECT_EQ(p.z, 0.5);
  // "new" with r = 0 deselects the point, so the move after it does nothing.
  Stack(0) = {};
  AddModifier(0, kModSelectNew, 0, 0, 0, 0, 0);
  AddModifier(0, kModMove, 64, 0, 0, 0, 0);
  p = Run(0, 0, 0, 0);
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(p.x, 0);
}

TEST_F(ModifierTest, Breath) {
  struct Case {
    const char* name;
    int16_t p2, p1;
    double x, y, z;  // expected from the point (1, 0, 0) around centre 0
  };
  // r = 4, dist 1: target = d * 4 / 1.05; r = -4: w = 1/64, target = w p.
  const double f = 4 / 1.05;
  const Case cases[] = {
      {"k 0.5 reaches the target", 256, 32, f, 0, 0},
      {"k 0 does nothing", 256, 0, 1, 0, 0},
      {"k 0.25 goes half way", 256, 16, 0.5 + 0.5 * f, 0, 0},
      {"negative radius pulls towards the centre", -256, 32, 1.0 / 64, 0, 0},
      {"outside the sphere", 32, 32, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack(0) = {};
    AddModifier(0, kModBreath, 0, 0, 0, c.p2, c.p1);
    const ModifierPoint p = Run(0, 1, 0, 0);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
    EXPECT_NEAR(p.z, c.z, 1e-12);
  }
}

TEST_F(ModifierTest, SelectionDecidesWhatLaterModifiersTouch) {
  struct Case {
    const char* name;
    uint8_t kinds[3];
    int16_t p2;
    bool moved;
  };
  const Case cases[] = {
      {"remove", {kModSelectRemove, kModEmpty, kModEmpty}, 0, false},
      {"remove then select all", {kModSelectRemove, kModSelectAll, kModEmpty}, 0, true},
      {"remove then invert", {kModSelectRemove, kModSelectInvert, kModEmpty}, 0, true},
      {"remove then add within", {kModSelectRemove, kModSelectAdd, kModEmpty}, 640, true},
      {"remove then add outside", {kModSelectRemove, kModSelectAdd, kModEmpty}, 32, false},
      {"subtract within", {kModSelectSubtract, kModEmpty, kModEmpty}, 640, false},
      {"new within", {kModSelectNew, kModEmpty, kModEmpty}, 640, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack(0) = {};
    for (uint8_t kind : c.kinds) AddModifier(0, kind, 0, 0, 0, c.p2, 0);
    AddModifier(0, kModMove, 0, 64, 0, 0, 0);
    const ModifierPoint p = Run(0, 1, 0, 0);
    EXPECT_EQ(p.y, c.moved ? 1 : 0);
  }
}

TEST_F(ModifierTest, NoiseKeepsOddRowsAndColumns) {
  Obj(0) = CreationRecord(kTypeFlat, 0);
  Obj(0).gridU = Obj(0).gridV = 5;
  AddModifier(0, kModSelectNoise, 0, 0, 0, 0, 0);
  AddModifier(0, kModMove, 0, 0, 64, 0, 0);  // z + 1, stored second
  Build(0);
  for (int r = 0; r <= 5; ++r)
    for (int c = 0; c <= 5; ++c) {
      SCOPED_TRACE(testing::Message() << r << ", " << c);
      EXPECT_EQ(G(r, c).py, (r % 2 == 1 && c % 2 == 1) ? 1 : 0);
    }
}

TEST_F(ModifierTest, AnimationAnimatesLaterModifiersOfTheSameStackOnly) {
  // Object 0: speed 256 on cx, amplitude 64 (one unit) in sin mode, then a move by (1, 0, 0).
  AddModifier(0, kModMove, 64, 0, 0, 0, 0);  // before the animation: not animated
  AddModifier(0, kModAnimaSpeed, 256, 0, 0, 0, 0);
  AddModifier(0, kModAnimaSin, 64, 0, 0, 0, 0);
  AddModifier(0, kModMove, 64, 0, 0, 0, 0);
  AddModifier(1, kModMove, 64, 0, 0, 0, 0);
  const double t = 0.7;
  EXPECT_DOUBLE_EQ(Run(0, 0, 0, 0, t).x, 1 + (1 + std::sin(t) * 64 / 64));
  // The same stack run again, and another object's stack, start from a still state.
  EXPECT_DOUBLE_EQ(Run(1, 0, 0, 0, t).x, 1);
  // A control link runs the control object's stack with its own (still) animation state.
  Obj(1).controlKind = 1;
  Obj(1).controlObject = 0;
  EXPECT_DOUBLE_EQ(Run(1, 0, 0, 0, t).x, 1 + 1 + (1 + std::sin(t)));
}

TEST_F(ModifierTest, AnimationModes) {
  struct Case {
    const char* name;
    uint8_t kind;
    double expected;  // cx after animation, t = 2, speed 128, phase 64 (90 degrees), A 128
  };
  const double t = 2;
  const double arg = t * 128 / 256 + 64 * 1.40625 * 0.017453292519943295;
  const double saw = std::fmod(std::trunc(t * 128 * 64 + 64 * 256), 65536.0);
  const Case cases[] = {
      {"sin", kModAnimaSin, std::sin(arg) * 128 / 64},
      {"abssin", kModAnimaAbsSin, std::fabs(std::sin(arg) / 64) * 128},
      {"cycle", kModAnimaCycle, saw * 128 / 2097152.0 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack(0) = {};
    AddModifier(0, kModAnimaSpeed, 128, 0, 0, 0, 0);
    AddModifier(0, kModAnimaPhase, 64, 0, 0, 0, 0);
    AddModifier(0, c.kind, 128, 0, 0, 0, 0);
    AddModifier(0, kModMove, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(Run(0, 0, 0, 0, t).x, c.expected);
  }
}

TEST_F(ModifierTest, ControlChain) {
  struct Link {
    int object, kind, target;
  };
  struct Case {
    const char* name;
    Link links[3];
    double x, y;  // where the origin ends
  };
  // Every object moves the point by (1, 0, 0); objects 0..2 stand at x = 10, 20, 30 units.
  const Case cases[] = {
      {"no link", {{0, 0, 1}, {1, 0, 0}, {2, 0, 0}}, 1, 0},
      {"local link", {{0, 1, 1}, {1, 0, 0}, {2, 0, 0}}, 2, 0},
      {"local chain of three", {{0, 1, 1}, {1, 1, 2}, {2, 0, 0}}, 3, 0},
      {"loop back to the built object ends", {{0, 1, 1}, {1, 1, 0}, {2, 0, 0}}, 2, 0},
      {"loop between control objects ends", {{0, 1, 1}, {1, 1, 2}, {2, 1, 1}}, 3, 0},
      {"link to itself", {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}, 1, 0},
      // Global: the control object's position moves the point after its stack.
      {"global link", {{0, 2, 1}, {1, 0, 0}, {2, 0, 0}}, 2 + 20, 0},
      {"global then local keeps the flag", {{0, 2, 1}, {1, 1, 2}, {2, 0, 0}}, 3 + 20 + 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      Obj(i).x = static_cast<int16_t>(640 * (i + 1));
      Stack(i) = {};
      AddModifier(i, kModMove, 64, 0, 0, 0, 0);
    }
    for (const Link& l : c.links) {
      Obj(l.object).controlKind = static_cast<uint8_t>(l.kind);
      Obj(l.object).controlObject = static_cast<uint8_t>(l.target);
    }
    const ModifierPoint p = Run(0, 0, 0, 0);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
  }
}

TEST_F(ModifierTest, GlobalLinkWithAnEmptyStackStillMoves) {
  Obj(0).controlKind = 2;
  Obj(0).controlObject = 1;
  Obj(1).x = 128;
  Obj(1).y = 64;
  Obj(1).z = -64;
  const ModifierPoint p = Run(0, 0.5, 0, 0);
  EXPECT_DOUBLE_EQ(p.x, 2.5);
  EXPECT_DOUBLE_EQ(p.y, 1);
  EXPECT_DOUBLE_EQ(p.z, -1);
}

TEST_F(ModifierTest, GlobalLinkWorksAroundTheBuiltObjectsPosition) {
  // A control object's rotation under a global link turns the point about the world origin
  // as placed by the built object's position, then moves it by the control object's position.
  Obj(0).x = 640;  // built object at 10 units along x
  Obj(0).controlKind = 2;
  Obj(0).controlObject = 1;
  AddModifier(1, kModGlobalRotateZ, 0, 0, 0, 0, 64);  // 90 degrees in (x, y)
  const ModifierPoint p = Run(0, 0, 0, 0);
  // (0 + 10, 0) rotated by 90 degrees = (0, 10), less the built object's 10 along x.
  EXPECT_NEAR(p.x, -10, 1e-12);
  EXPECT_NEAR(p.y, 10, 1e-12);
}

TEST_F(ModifierTest, DeformationsAgainstTheirFormulas) {
  struct Case {
    const char* name;
    ModifierRecord m;
    double x, y, z;
  };
  const double k = 0.5;
  const Case cases[] = {
      {"global rotate x by 90", {0, 0, 0, 0, 64, kModGlobalRotateX}, 1, 3, -2},
      {"global rotate y by 90", {0, 0, 0, 0, 64, kModGlobalRotateY}, 3, 2, -1},
      {"global flip z", {0, 0, 0, 0, 0, kModGlobalFlipZ}, 1, 2, -3},
      {"global y", {0, 0, 0, 0, 32, kModGlobalY}, 1, 1, 3},
      {"move", {64, 128, -64, 0, 0, kModMove}, 2, 4, 2},
      {"zoom within", {0, 0, 0, 32767, 8192, kModZoom}, 0.5, 1, 1.5},
      {"skew x", {0, 0, 0, 0, 32, kModSkewX}, 1 + 2 * k * 33 / 65.0, 2, 3},
      {"trapeze y", {0, 0, 0, 64, 32, kModTrapezeY}, 1, 2 * (1 * k * 33 / 65.0 + 1),
       3 * (1 * 1.0 * 33 / 65.0 + 1)},
      {"erch in bottle 2", {0, 64, 0, 0, 64, kModErchInBottle2}, 1, 2 + (1 + 9) / 2.0 / 3, 3},
      {"empty", {64, 64, 64, 64, 64, kModEmpty}, 1, 2, 3},
      {"kind outside the table", {64, 64, 64, 64, 64, 200}, 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack(0) = {};
    Stack(0).modifiers[0] = c.m;
    Stack(0).count = 1;
    const ModifierPoint p = Run(0, 1, 2, 3);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
    EXPECT_NEAR(p.z, c.z, 1e-12);
  }
}

TEST_F(ModifierTest, TwistTurnsAboutTheAxisByTheDistance) {
  // Twist z within r = 2 of the origin: alpha = k sin((r - dist) 80 degrees) radians in (x, y).
  AddModifier(0, kModTwistZ, 0, 0, 0, 128, 64);
  const ModifierPoint p = Run(0, 1, 0, 0);
  const double alpha = std::sin(80 * 0.017453292519943295);
  EXPECT_NEAR(p.x, std::cos(alpha), 1e-12);
  EXPECT_NEAR(p.y, std::sin(alpha), 1e-12);
  EXPECT_EQ(p.z, 0);
}

TEST_F(ModifierTest, StackCountBeyondTheTableIsBounded) {
  Stack(0).count = 200;  // as a damaged file might leave it
  for (auto& m : Stack(0).modifiers) m = ModifierRecord{64, 0, 0, 0, 0, kModMove};
  EXPECT_DOUBLE_EQ(Run(0, 0, 0, 0).x, kMaxModifiers);
}

}  // namespace
}  // namespace terra::test
