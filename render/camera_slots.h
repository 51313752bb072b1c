#pragma once
// Stored cameras. A camera is eight reals (geometry/camera.h CameraField): eye x, y, z and aim
// x, y, z in 1/64 units, roll in radians, zoom. The editor's current camera lives in
// EditorState::camera; these are the 256 slots the 3D view writes and the timeline cuts and
// slides between.
#include "geometry/camera.h"

namespace terra {

constexpr int kCameraSlotCount = 256;
// Packs and the export store slots 0..253.
constexpr int kStoredCameraSlotCount = 254;

struct CameraSlots {
  double slots[kCameraSlotCount][kCameraFields] = {};
};

}  // namespace terra
