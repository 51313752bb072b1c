#pragma once
// The editing session: what the windows and commands share beyond the project itself (the
// selection, the current camera, the view mode, the pack's path, the undo counter), and the large
// blocks the process works in. Nothing here is saved in a pack.
#include <algorithm>
#include <cstdint>
#include <string>

#include "model/project.h"
#include "platform/page_block.h"
#include "render/frame_renderer.h"
#include "texgen/texture_program.h"

namespace terra {

constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;
// The pack's path: long enough for any path the system can open (PATH_MAX), since a path cut to
// fit would name another file for "Save pack" to write.
constexpr int kPackPathBytes = 4096;

struct EditorState {
  uint8_t currentScene = 0;
  uint8_t currentObject[kMaxScenes] = {};
  int32_t currentModifier = 0;
  uint8_t currentMaterial = 0;
  int32_t currentCameraSlot = 0;
  double camera[kCameraFields] = TERRA_START_CAMERA;  // eye x, y, z; aim x, y, z; roll; zoom
  int32_t textureMaterialAutofocus = 0;
  int32_t viewMode = 0;  // 0 normal, 1 up view, 2 bottom view
  ViewToggles view;      // the 3D view's layout, projection, fill, final look, isolation, grid
  char packPath[kPackPathBytes] = {};  // the pack last loaded or saved
  int32_t packNamed = 0;
  int32_t undoCounter = 0;
  // Edits since the last load or save; the title marks them and closing asks before losing them.
  int32_t unsavedChanges = 0;
};

// The blocks allocated once at start-up. The large ones are anonymous mappings: their pages cost
// nothing until touched.
struct Workspace {
  // The frame renderer's capture, taken over by RenderScene: a picture of the largest slot size,
  // which is more than the view holds.
  static constexpr size_t kViewPixelsBytes =
      std::max(size_t{kViewWidth} * kViewHeight, kCapturePixels) * 4;

  PageBlock viewPixels;
  PageBlock layerStack;     // base 4 MiB into the block
  PageBlock scratchBuffer;  // base 4 MiB into the block
  uint8_t fontBitmap[kFontBytes] = {};

  std::string programFolder;  // folder of the executable, ending in '/'
  int viewWidth = kViewWidth;
  int viewHeight = kViewHeight;
};

}  // namespace terra
