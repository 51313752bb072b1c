/*
 * Turns the eye-to-aim offset into three angles and keeps just their cosines and sines, so
 * RotateToCamera needs no trigonometry per point.
 */
#include "geometry/camera.h"

#include <cmath>

namespace terra {

ViewRotation SetupCamera(const double camera[kCameraFields]) {
  const double a = camera[kCamEyeX] - camera[kCamAimX];
  const double b = camera[kCamEyeY] - camera[kCamAimY];
  const double f = camera[kCamEyeZ] - camera[kCamAimZ];
  // atan2 accepts two zeros, so an eye straight above its aim gets yaw 0.
  const double yaw = std::atan2(a, b);
  const double pitch = std::atan2(std::sqrt(a * a + b * b), f);
  const double roll = std::atan2(-std::sin(yaw), std::cos(yaw) * std::cos(pitch)) + camera[kCamRoll];
  ViewRotation r;
  r.cYaw = std::cos(yaw);
  r.sYaw = std::sin(yaw);
  r.cPitch = std::cos(pitch);
  r.sPitch = std::sin(pitch);
  r.cRoll = std::cos(roll);
  r.sRoll = std::sin(roll);
  return r;
}

}  // namespace terra
