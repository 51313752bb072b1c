// The real editor under a virtual X server, used as a person would: open the demo pack from the
// command line, switch a panel off and on in the Windows menu, add a scene, create an object,
// save the pack under a new name through the save dialog. Then the saved file is read back and
// the screen is looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "geometry/clones.h"
#include "persist/pack.h"
#include "platform/diagnostics.h"
#include "platform/window_arrangement.h"
#include "editor_session.h"
#include "test_paths.h"

namespace terra::e2e {
namespace {

using namespace std::chrono_literals;

// The distinct colours of a rectangle of a screenshot.
size_t Colours(const std::vector<uint8_t>& rgba, int width, const ScreenRect& r) {
  std::set<uint32_t> seen;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return seen.size();
}

// A stored layout scheme (winpos1.twp, 224 bytes), as a person who used the editor before has:
// the default places, every panel kept open, no window autofocus.
std::string StoredScheme(const ScreenRect& work) {
  const auto places = DefaultArrangement(work);
  const std::pair<WindowId, int> slots[] = {{WindowId::TextureView, 0},  {WindowId::TexturePanel, 1},
                                            {WindowId::View3D, 4},       {WindowId::ObjectsPanel, 5},
                                            {WindowId::MaterialPanel, 6}, {WindowId::ModifiersPanel, 7},
                                            {WindowId::TrackerPanel, 11}};
  int32_t rects[12][4] = {};
  for (const auto& [w, slot] : slots) {
    const ScreenRect& r = places[int(w)];
    rects[slot][0] = r.left, rects[slot][1] = r.top, rects[slot][2] = r.right, rects[slot][3] = r.bottom;
  }
  std::string bytes;
  auto put = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) bytes += char((uint32_t(v) >> (8 * k)) & 0xFF);
  };
  for (const auto& r : rects)
    for (int32_t v : r) put(v);
  bytes += std::string(12, '\1');  // keep open
  bytes += std::string(12, '\0');  // none hidden
  put(1);                          // window autofocus off
  put(1);                          // "Opened windows"
  return bytes;
}

TEST(Editor, OpenPanelAddSceneCreateObjectAndSaveUnderANewName) {
  if (const std::string tool = MissingTool(); !tool.empty())
    GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  ASSERT_FALSE(FindProgram("import").empty()) << "ImageMagick's import takes the screenshots";

  const std::string folder = test::TempFolder("session");
  const std::string demo = test::SourcePath("examples/demo.tsc");
  const std::string pack = folder + "e2e.tsc";
  std::filesystem::copy_file(demo, pack);
  const std::unique_ptr<Project> original = NewProject(), reread = NewProject();
  const Project& before = *original;
  Diagnostics warnings;
  ASSERT_FALSE(ReadPackFile(demo, false, *original, warnings));

  EditorSession s(folder);
  ASSERT_TRUE(s.serverUp()) << "Xvfb did not start";
  // The work area is the screen less the menu bar and the status bar: less than 1000 high.
  const ScreenRect work{0, 0, EditorSession::kWidth, EditorSession::kHeight - 70};
  test::WriteFile(s.stateFile("winpos1.twp"), StoredScheme(work));
  ASSERT_TRUE(s.start({pack}));
  // The window is up once it shows the pack's path as its title.
  const std::string main = s.waitForWindow(pack);
  ASSERT_FALSE(main.empty()) << "no editor window titled " << pack << "\n" << s.log();
  ASSERT_TRUE(s.focus(main));
  std::this_thread::sleep_for(500ms);  // the window takes the focus before the first key

  // The objects panel stands in the middle column at the top; with the panel switched off the
  // work area's bare background shows there.
  ScreenRect objects = DefaultArrangement(work)[int(WindowId::ObjectsPanel)];
  objects = {objects.left + 20, objects.top + 80, objects.right - 20, objects.bottom - 80};
  std::vector<uint8_t> shown, hidden, last;
  ASSERT_TRUE(s.screenshot(folder + "1-start.png", shown));
  s.choose({"Windows", "Objects"});
  ASSERT_TRUE(s.screenshot(folder + "2-objects-off.png", hidden));
  s.choose({"Windows", "Objects"});
  ASSERT_TRUE(s.screenshot(folder + "3-objects-on.png", last));
  EXPECT_GT(Colours(shown, EditorSession::kWidth, objects), 8u);
  EXPECT_LE(Colours(hidden, EditorSession::kWidth, objects), 2u);
  EXPECT_GT(Colours(last, EditorSession::kWidth, objects), 8u);

  s.choose({"Scenes", "Add"});
  s.choose({"Objects", "Create object", "cube"});
  const size_t before_dialog = s.windows().size();
  s.choose({"File", "Save pack as…"});
  ASSERT_TRUE(s.waitFor([&] { return s.windows().size() > before_dialog; })) << "no save dialog\n" << s.log();
  const std::string saved = folder + "saved-as";  // the command appends ".tsc"
  s.type(saved);
  s.keys({"Return"});
  ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(saved + ".tsc") && s.title(main) == saved + ".tsc"; }))
      << "the pack was not saved as " << saved << ".tsc\n" << s.log();
  ASSERT_TRUE(s.screenshot(folder + "4-saved.png", last));
  ASSERT_TRUE(s.running()) << s.log();
  s.stop();

  // What the person did is in the file: one scene more, holding the new scene's sphere and the
  // cube; everything the demo had is still there; the opened pack itself was not touched.
  const Project& after = *reread;
  ASSERT_FALSE(ReadPackFile(saved + ".tsc", false, *reread, warnings)) << "the saved pack does not load";
  ASSERT_EQ(after.sceneCount, before.sceneCount + 1);
  const int scene = before.sceneCount;
  ASSERT_EQ(after.objectCount[scene], 2);
  EXPECT_EQ(after.scenes.objects[scene][0].type, 0);  // the new scene's sphere
  EXPECT_EQ(after.scenes.objects[scene][0].sizeX, 64);
  EXPECT_EQ(after.scenes.objects[scene][1].type, 8);  // the cube
  // Saving blanks only the current scene's generated clone copies; the others are written as the
  // last drawing left them. Both sides are compared with their copies made again.
  for (int sc = 0; sc < after.sceneCount; ++sc) {
    ExpandClonesIn(original->scenes, sc, original->objectCount[sc]);
    ExpandClonesIn(reread->scenes, sc, reread->objectCount[sc]);
  }
  for (int sc = 0; sc < before.sceneCount; ++sc) {
    SCOPED_TRACE(sc);
    ASSERT_EQ(after.objectCount[sc], before.objectCount[sc]);
    for (int o = 0; o < before.objectCount[sc]; ++o)
      EXPECT_TRUE(after.scenes.objects[sc][o] == before.scenes.objects[sc][o]) << "object " << o;
  }
  EXPECT_TRUE(after.materials == before.materials);
  EXPECT_EQ(test::ReadFile(pack), test::ReadFile(demo));
}

// The 3D view with the mouse and keys: pick an object with Space and a click, drag it with Shift,
// turn the view with Ctrl, write the camera into its slot and save; the saved pack holds the new
// place and camera. The editor logs how long each input took to reach the screen.
TEST(Editor, PickDragAndTurnInThe3DView) {
  if (const std::string tool = MissingTool(); !tool.empty())
    GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";

  // The demo pack with one object more in scene 0: a small sphere around the camera, drawn from
  // inside, so that it is what lies under the pointer wherever the pointer is.
  const std::string folder = test::TempFolder("view3d");
  const std::string pack = folder + "view3d.tsc";
  const std::unique_ptr<Project> made = NewProject(), reread = NewProject();
  Diagnostics warnings;
  ASSERT_FALSE(ReadPackFile(test::SourcePath("examples/demo.tsc"), false, *made, warnings));
  Project& p = *made;
  const int lens = p.objectCount[0];
  ASSERT_LT(lens, kMaxObjects);
  const double* eye = p.cameras.slots[0];
  ObjectRecord& o = p.scenes.objects[0][lens];
  o = CreationRecord(kTypeSphere, 0);
  o.x = int16_t(eye[kCamEyeX]), o.y = int16_t(eye[kCamEyeY]), o.z = int16_t(eye[kCamEyeZ]);
  o.sizeX = o.sizeY = o.sizeZ = 40;  // just beyond the near plane
  o.normalMode = 1;                  // no culling
  p.scenes.stacks[0][lens] = ModifierStack{};
  p.scenes.clones[0][lens] = CloneRecord{};
  p.objectCount[0] = uint8_t(lens + 1);
  ASSERT_EQ(WritePack(p, 0, pack), "");
  const ObjectRecord placed = o;
  const ObjectRecord first = p.scenes.objects[0][0];

  EditorSession s(folder);
  ASSERT_TRUE(s.serverUp()) << "Xvfb did not start";
  const ScreenRect work{0, 0, EditorSession::kWidth, EditorSession::kHeight - 70};
  const std::string frameLog = folder + "frames.log";
  s.extra["TERRAMOLDER_FRAME_LOG"] = frameLog;
  test::WriteFile(s.stateFile("winpos1.twp"), StoredScheme(work));
  ASSERT_TRUE(s.start({pack}));
  const std::string main = s.waitForWindow(pack);
  ASSERT_FALSE(main.empty()) << "no editor window titled " << pack << "\n" << s.log();
  ASSERT_TRUE(s.focus(main));
  std::this_thread::sleep_for(500ms);

  // A point of the 3D view's picture: its window stands at the top left of the work area, which
  // begins under the menu bar.
  const ScreenRect view = DefaultArrangement(work)[int(WindowId::View3D)];
  const int x = view.left + view.Width() / 2, y = view.top + 140;
  auto xdo = [&](const std::vector<std::string>& argv) {
    EXPECT_EQ(s.xdo(argv), 0);
    std::this_thread::sleep_for(60ms);
  };
  auto glide = [&](int fromX, int fromY, int toX, int toY) {  // the pointer in 10 steps
    for (int i = 1; i <= 10; ++i)
      xdo({"mousemove", std::to_string(fromX + (toX - fromX) * i / 10), std::to_string(fromY + (toY - fromY) * i / 10)});
  };
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  xdo({"click", "1"});  // the keyboard to the view
  std::this_thread::sleep_for(300ms);
  xdo({"keydown", "space"});
  xdo({"click", "1"});  // the pick
  xdo({"keyup", "space"});
  std::this_thread::sleep_for(200ms);
  // Shift and the left button: 60 to the right, 40 down.
  xdo({"keydown", "shift"});
  xdo({"mousedown", "1"});
  glide(x, y, x + 60, y + 40);
  xdo({"mouseup", "1"});
  xdo({"keyup", "shift"});
  // Ctrl: 100 to the right turns the view.
  glide(x + 60, y + 40, x, y);
  xdo({"keydown", "ctrl"});
  glide(x, y, x + 100, y);
  xdo({"keyup", "ctrl"});
  xdo({"key", "m"});  // the camera into its slot
  const std::string written = test::ReadFile(pack);
  xdo({"key", "ctrl+s"});
  ASSERT_TRUE(s.waitFor([&] { return test::ReadFile(pack) != written; })) << "the pack was not saved\n" << s.log();
  // Four views draw four frames for each change: the arrows move the camera there.
  const size_t oneView = test::ReadFile(frameLog).size();
  xdo({"click", "1"});  // saving gave the keyboard to the main window
  xdo({"key", "F6"});
  for (int i = 0; i < 10; ++i) xdo({"key", "Left"});
  xdo({"key", "F6"});
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(s.running()) << s.log();
  s.stop();

  ASSERT_FALSE(ReadPackFile(pack, false, *reread, warnings)) << "the saved pack does not load";
  const Project& after = *reread;
  ASSERT_EQ(after.objectCount[0], lens + 1);
  // The picked object moved with the pointer, one unit a pixel: right is -x, down is -y.
  const ObjectRecord& moved = after.scenes.objects[0][lens];
  EXPECT_NEAR(moved.x, placed.x - 60, 1);
  EXPECT_NEAR(moved.y, placed.y - 40, 1);
  EXPECT_EQ(moved.z, placed.z);
  EXPECT_TRUE(after.scenes.objects[0][0] == first);  // the object selected before the pick stayed
  // The turn: 100 pixels are 100 x 1024 / (the picture's width) degrees, the picture standing
  // with its aspect inside the window less its frame and caption.
  const double* cam = after.cameras.slots[0];
  double angle = std::atan2(cam[kCamAimX] - cam[kCamEyeX], cam[kCamAimZ] - cam[kCamEyeZ]) * 180 / M_PI;
  if (angle < 0) angle += 360;
  EXPECT_GE(angle, 100.0 * 1024 / view.Width() - 1);
  EXPECT_LE(angle, 100.0 * 1024 / std::min(view.Width() - 24, (view.Height() - 60) * 4 / 3) + 1);
  // 100 units from the eye, as far as the pack's whole numbers keep it.
  EXPECT_NEAR(std::hypot(cam[kCamAimX] - cam[kCamEyeX], cam[kCamAimZ] - cam[kCamEyeZ]), 100, 1.5);

  // What the input took to reach the screen, as the editor measured it, in one view and in four.
  const std::string logged = test::ReadFile(frameLog);
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"one view", logged.substr(0, oneView)},
                                   {"four views", logged.substr(oneView)}}) {
    std::istringstream log(text);
    std::vector<double> latency, frame, mesh, device;
    std::string word;
    while (log >> word) {
      if (word != "input-to-frame") continue;
      double l, f, m, d;
      std::string w1, w2, w3;
      log >> l >> w1 >> f >> w2 >> m >> w3 >> d;
      latency.push_back(l), frame.push_back(f), mesh.push_back(m), device.push_back(d);
    }
    ASSERT_FALSE(latency.empty()) << name << ": no frame followed an input\n" << s.log();
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("%s: input to frame on screen over %zu frames: median %.1f ms, max %.1f ms; frame %.1f ms "
                "(mesh %.1f ms, device %.1f ms)\n",
                name.c_str(), latency.size(), median(latency), *std::max_element(latency.begin(), latency.end()),
                median(frame), median(mesh), median(device));
  }
}

}  // namespace
}  // namespace terra::e2e
