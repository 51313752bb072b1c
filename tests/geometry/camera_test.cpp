/*
 * Checks that SetupCamera and RotateToCamera together carry the view direction onto the negative
 * z' axis with its length kept, and that roll turns points about that axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/camera.h"

namespace terra::test {
namespace {

TEST(CameraTest, ViewDirectionBecomesMinusZPrime) {
  struct Case {
    const char* name;
    double eye[3], aim[3];
  };
  const Case cases[] = {
      {"start camera", {0, 0, 0}, {0, 0, 100}},
      {"from the side", {0, -500, 0}, {0, 0, 0}},
      {"oblique", {300, -500, 200}, {10, 20, -30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraRecord cam;
    for (int i = 0; i < 3; ++i) {
      cam.values[kCamEyeX + i] = c.eye[i];
      cam.values[kCamAimX + i] = c.aim[i];
    }
    const ViewRotation r = SetupCamera(cam.values);
    const double dx = c.aim[0] - c.eye[0], dy = c.aim[1] - c.eye[1], dz = c.aim[2] - c.eye[2];
    const CameraPoint p = RotateToCamera(r, dx, dy, dz);
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    // The distance to the aim survives the rotation: the start camera's aim lands at (0, 0, -100).
    EXPECT_NEAR(p.z, -std::sqrt(dx * dx + dy * dy + dz * dz), 1e-9);
  }
}

TEST(CameraTest, RollTurnsAboutTheViewAxis) {
  CameraRecord cam;
  cam.values[kCamAimZ] = -100;  // yaw, pitch and roll 0
  ViewRotation r = SetupCamera(cam.values);
  CameraPoint p = RotateToCamera(r, 1, 2, 3);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.z, 3);
  cam.values[kCamRoll] = std::acos(-1.0) / 2;
  r = SetupCamera(cam.values);
  // A quarter turn takes (x, y) to (-y, x) and leaves z, so (1, 2, 3) becomes (-2, 1, 3).
  p = RotateToCamera(r, 1, 2, 3);
  EXPECT_NEAR(p.x, -2, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  EXPECT_NEAR(p.z, 3, 1e-12);
}

}  // namespace
}  // namespace terra::test
