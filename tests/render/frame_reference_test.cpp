// Whole frames of the demo pack against Mesa's llvmpipe: each frame's device calls are recorded,
// replayed into the reference and into a fresh software device, and the pictures compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "app/project_files.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "render/frame_renderer.h"
#include "device/reference/gl_reference.h"
#include "device/reference/replay.h"
#include "device/soft_device/call_log.h"
#include "picture_compare.h"
#include "test_paths.h"

namespace terra::test {
namespace {

constexpr uint32_t kBackground = 0x787878;

std::vector<uint32_t> BackBuffer(Device& d) {
  std::vector<uint32_t> out;
  scenes::SoftBackend(&d).ReadPixels(out);
  return out;
}

TEST(FramesAgainstLlvmpipe, EveryDemoScene) {
  std::string error;
  auto gl = reference::GlReference::Create(kViewWidth, kViewHeight, 0, &error);
  if (!gl) GTEST_SKIP() << "EGL surfaceless OpenGL cannot be created on this machine: " << error;
  ASSERT_NE(gl->Renderer().find("llvmpipe"), std::string::npos) << gl->Renderer();

  HeadlessUi ui;
  ManualClock clock;
  Application app;
  StartOptions options;
  options.programFolder = BinaryPath("bin/");
  options.clock = &clock;
  options.deviceThreads = 0;
  StartUp(app, ui, options);
  ASSERT_FALSE(LoadPack(app, SourcePath("examples/demo.tsc"), ui).has_value());
  const int sceneCount = app.project->sceneCount;
  ASSERT_GE(sceneCount, 3);
  const std::string folder = TempFolder("frame_reference");

  struct Look {
    const char* name;
    int quad, final;
  };
  const Look looks[] = {{"one view, aids", 0, 0}, {"one view, final", 0, 1}, {"four views, aids", 1, 0},
                        {"four views, final", 1, 1}};
  // Frames with what the reference cannot draw (scene 4's bump environment) are left out; the rest
  // must hold a fair picture between them.
  int compared = 0, drawn = 0;
  for (int scene = 0; scene < sceneCount; ++scene)
    for (const Look& look : looks) {
      const std::string name = "scene " + std::to_string(scene) + ", " + look.name;
      SCOPED_TRACE(name);
      app.editor.currentScene = static_cast<uint8_t>(scene);
      app.editor.view.quadView = look.quad;
      app.editor.view.hideLights = look.final;
      CallLog log;
      app.device->SetCallLog(&log);
      DrawView(*app.renderer);
      app.device->SetCallLog(nullptr);
      const std::vector<uint32_t> ours = BackBuffer(*app.device);

      // The log holds the whole frame: a fresh device drawing it gives the same bits.
      {
        DevicePtr fresh(CreateDevice({kViewWidth, kViewHeight, 0}));
        scenes::SoftBackend b(fresh.get());
        reference::ReplayTextures t;
        reference::Replay(log, b, t);
        std::vector<uint32_t> again;
        b.ReadPixels(again);
        size_t first = 0, count = 0;
        for (size_t i = 0; i < ours.size(); ++i)
          if (again[i] != ours[i]) {
            if (count++ == 0) first = i;
          }
        EXPECT_EQ(count, 0u) << "the replay into a fresh device differs from the frame, first at (" << first % kViewWidth
                             << ", " << first / kViewWidth << "): " << std::hex << again[first] << " vs " << ours[first];
      }

      const std::vector<std::string> reasons = reference::InexpressibleStates(log, *gl);
      if (!reasons.empty()) {
        std::string all;
        for (const std::string& r : reasons) all += (all.empty() ? "" : ", ") + r;
        std::cout << name << ": left out, the reference cannot draw " << all << "\n";
        continue;
      }
      gl->ResetState();
      reference::ReplayTextures t;
      reference::Replay(log, *gl, t);
      std::vector<uint32_t> theirs;
      gl->ReadPixels(theirs);
      const PictureAgreement a = Compare(ours, theirs, kViewWidth, kViewHeight, kBackground);
      std::printf("%s: %zu draws, %.3f %% within 3 levels, max %d, mean %.3f, %d off edges, %d drawn\n",
                  name.c_str(), log.Draws(), 100 * a.share, a.maxDifference, a.meanDifference, a.offEdge, a.drawn);
      drawn += a.drawn;
      EXPECT_TRUE(a.Agrees()) << 100 * a.share << " % within 3 levels, " << a.offEdge << " off edges";
      const std::string stem = folder + "/scene" + std::to_string(scene) + "_" + std::to_string(look.quad) +
                               std::to_string(look.final);
      SavePicture(stem + "_ours.png", ours, kViewWidth, kViewHeight);
      SavePicture(stem + "_llvmpipe.png", theirs, kViewWidth, kViewHeight);
      {
        // Where they differ by more than 3 levels: blue on an edge, red away from every edge.
        std::vector<uint32_t> mask(ours.size(), 0);
        for (int y = 0; y < kViewHeight; ++y)
          for (int x = 0; x < kViewWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kViewWidth + x;
            if (ChannelDistance(ours[i] & 0xFFFFFF, theirs[i] & 0xFFFFFF) > 3)
              mask[i] = OnEdge(ours, theirs, kViewWidth, kViewHeight, x, y) ? 0x0000FF : 0xFF0000;
          }
        SavePicture(stem + "_diff.png", mask, kViewWidth, kViewHeight);
      }
      ++compared;
    }
  std::cout << compared << " frames compared, pictures in " << folder << "\n";
  // Only the scene made for what the reference cannot draw may be left out.
  EXPECT_GE(compared, (sceneCount - 1) * 4) << "frames were left out";
  EXPECT_GT(drawn, 20000) << "the frames must draw something to compare";
}

}  // namespace
}  // namespace terra::test
