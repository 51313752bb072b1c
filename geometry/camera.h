#pragma once
// The camera record and the view rotation derived from it. Both the mesh builder (which
// transforms every grid point into camera space) and the frame renderer use them, so they live
// here below the renderer.
#include <cstdint>

#include "model/camera_slots.h"  // CameraField

namespace terra {

// cos and sin of yaw, pitch and roll, as SetupCamera derives them.
struct ViewRotation {
  double cYaw = 1, sYaw = 0;
  double cPitch = 1, sPitch = 0;
  double cRoll = 1, sRoll = 0;
};

// yaw = atan2(A, B), pitch = atan2(sqrt(A^2 + B^2), F), roll = atan2(-sin yaw, cos yaw cos pitch)
// + the camera's roll, with (A, B, F) = eye - aim.
ViewRotation SetupCamera(const double camera[kCameraFields]);

// The rotation of one point into camera space; returns (x', y', z') in that order.
struct CameraPoint {
  double x, y, z;
};
inline CameraPoint RotateToCamera(const ViewRotation& r, double x, double y, double z) {
  double a = r.cYaw * x - r.sYaw * y;
  double b = r.sYaw * x + r.cYaw * y;
  double c = r.cPitch * b - r.sPitch * z;
  return {r.cRoll * a - r.sRoll * c, r.sRoll * a + r.cRoll * c, r.sPitch * b + r.cPitch * z};
}

}  // namespace terra
