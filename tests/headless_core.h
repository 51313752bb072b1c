#pragma once
// The composition root started on the headless Ui with a clock the test sets, as the renderer's
// and the player's tests drive it; header-only, so each test program that includes it has it.
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "render/frame_renderer.h"
#include "test_paths.h"

namespace terra::test {

struct HeadlessCore {
  HeadlessUi ui;
  ManualClock clock;
  Application app;
  Project& p = *app.project;
  EditorState& e = app.editor;
  FrameRenderer& r = *app.renderer;

  // Without a device, frames are not drawn.
  explicit HeadlessCore(bool withDevice = true) {
    StartOptions o;
    o.programFolder = BinaryPath("bin/");
    o.clock = &clock;
    o.withDevice = withDevice;
    StartUp(app, ui, o);
  }
  // An object of that type made as the editor makes it, at (x, y, z) of the scene, which is
  // counted in when it was beyond the last.
  ObjectRecord& Add(int scene, uint8_t type, int16_t x = 0, int16_t y = 0, int16_t z = 0) {
    if (p.sceneCount <= scene) p.sceneCount = static_cast<uint8_t>(scene + 1);
    ObjectRecord& o = p.scenes.objects[scene][p.objectCount[scene]++];
    o = CreationRecord(type, 0);
    o.x = x;
    o.y = y;
    o.z = z;
    return o;
  }
};

}  // namespace terra::test
