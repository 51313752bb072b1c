#pragma once
// Cameras. A camera is eight reals: eye x, y, z and aim x, y, z in 1/64 units, roll in radians,
// zoom. The editor's current camera lives in the editing session (app/session.h); these are the
// 256 slots the 3D view writes and the timeline cuts and slides between.

namespace terra {

enum CameraField : int {
  kCamEyeX = 0, kCamEyeY, kCamEyeZ,  // eye, 1/64 units
  kCamAimX, kCamAimY, kCamAimZ,      // aim point, 1/64 units
  kCamRoll,                          // radians
  kCamZoom,                          // scales camera-space coordinates
  kCameraFields
};

// The camera at start-up and of every fresh view: at the origin, looking towards (0, 0, 100),
// no roll, zoom 1.
inline constexpr double kStartCamera[kCameraFields] = {0, 0, 0, 0, 0, 100, 0, 1};

// Writes the start camera into the eight reals of a camera, for members that must start with it.
#define TERRA_START_CAMERA                                                                    \
  {                                                                                           \
    kStartCamera[0], kStartCamera[1], kStartCamera[2], kStartCamera[3], kStartCamera[4],      \
        kStartCamera[5], kStartCamera[6], kStartCamera[7]                                     \
  }

struct CameraRecord {
  double values[kCameraFields] = TERRA_START_CAMERA;
};

constexpr int kCameraSlotCount = 256;
// Packs and the export store slots 0..253.
constexpr int kStoredCameraSlotCount = 254;

struct CameraSlots {
  double slots[kCameraSlotCount][kCameraFields] = {};
  bool operator==(const CameraSlots&) const = default;
};

}  // namespace terra
