#pragma once
// The process-wide editing state and the workspace blocks. EditorState is a plain shared record:
// every module may read and change the selection it holds (the pack reader sets the scene count,
// the renderer reads the view mode), so this header depends on nothing but the platform.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/page_block.h"

namespace terra {

constexpr int kMaxScenes = 64;
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;

struct EditorState {
  uint8_t currentScene = 0;
  uint8_t sceneCount = 1;
  uint8_t currentObject[kMaxScenes] = {};
  uint8_t objectCount[kMaxScenes] = {};
  int32_t currentModifier = 0;
  uint8_t currentMaterial = 0;
  int32_t currentCameraSlot = 0;
  // eye x, y, z; aim x, y, z (1/64 units); roll (radians); zoom
  double camera[8] = {0, 0, 0, 0, 0, 100, 0, 1};
  int32_t textureMaterialAutofocus = 0;
  int32_t viewMode = 0;  // 0 normal, 1 up view, 2 bottom view
  char* packPath = nullptr;  // the workspace's 100-byte packPath block
  int32_t packNamed = 0;
  char fontFile[100] = "micra.wbmp";
  int32_t undoCounter = 0;
};

// The blocks allocated once at start-up. The large ones are anonymous mappings: their pages cost
// nothing until touched.
struct Workspace {
  static constexpr size_t kViewPixelsBytes = size_t{kViewWidth} * kViewHeight * 4;
  static constexpr size_t kReadBufferBytes = 1'000'000;
  static constexpr size_t kFontBitmapBytes = 1285;

  PageBlock viewPixels;
  PageBlock layerStack;     // base 4 MiB into the block
  PageBlock scratchBuffer;  // base 4 MiB into the block
  char numberText[1000] = {};
  char auxText[1000] = {};
  char packPath[100] = {};
  PageBlock readBuffer;
  std::array<uint8_t, kFontBitmapBytes> fontBitmap{};

  std::string programFolder;  // folder of the executable, ending in '/'
  int viewWidth = kViewWidth;
  int viewHeight = kViewHeight;
};

}  // namespace terra
