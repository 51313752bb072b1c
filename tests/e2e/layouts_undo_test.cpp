// The editor on a virtual display: F1–F5 put the real windows where the schemes say (read back
// through "Save scheme", which stores the places the windows have), and an object created from
// the Objects menu is undone and redone with the keyboard (read back through "Save pack"). Every
// step goes through the keyboard and the pointer only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/layout.h"
#include "editor_session.h"
#include "persist/pack.h"
#include "test_paths.h"

namespace terra::e2e {
namespace {

using test::ReadFile;

constexpr int kScreenH = EditorSession::kHeight;

// A save renames a new file over the old one.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

LayoutScheme ReadScheme(const std::string& path) {
  LayoutScheme s;
  EXPECT_TRUE(DecodeScheme(ReadFile(path), s)) << path;
  return s;
}

int ObjectsIn(const std::string& pack) {
  auto p = NewProject();
  Diagnostics warnings;
  if (auto refused = ReadPackFile(pack, false, *p, warnings)) {
    ADD_FAILURE() << refused->message;
    return -1;
  }
  return p->objectCount[0];
}

// A pack of `objects` spheres in scene 0.
std::string MakePack(const std::string& path, int objects) {
  auto p = NewProject();
  p->objectCount[0] = static_cast<uint8_t>(objects);
  EXPECT_EQ(WritePack(*p, -1, path), "");
  return path;
}

struct Placed {
  const char* name;
  int slot, hiddenFlag;
};
constexpr Placed kPlaced[] = {{"texture view", 0, 5}, {"texture editor", 1, 4}, {"3D view", 4, 0},
                              {"objects", 5, 1},      {"material editor", 6, 6}, {"modifiers", 7, 2},
                              {"tracker", 11, 8}};

TEST(EditorOnX, FunctionKeysPlaceTheWindowsAndKeysUndoAndRedoACreation) {
  if (const std::string tool = MissingTool(); !tool.empty())
    GTEST_SKIP() << "needs " << tool << " (scripts/setup.sh installs it)";
  const std::string folder = test::TempFolder("x");
  EditorSession s(folder);
  ASSERT_TRUE(s.serverUp());
  s.keyDelayMs = 150;  // a function key relays the windows: the next key waits for that
  const std::string work = MakePack(folder + "work.tsc", 2);

  ASSERT_TRUE(s.start({work}));
  ASSERT_TRUE(s.waitFor([&] { return s.xdo({"search", "--onlyvisible", "--name", "work.tsc"}) == 0; })) << s.log();
  const auto schemeFile = [&](int n) { return s.stateFile("winpos" + std::to_string(n) + ".twp"); };
  ASSERT_TRUE(s.waitFor([&] { return InodeOf(schemeFile(5)) != 0; })) << s.log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first layout settles

  // The first start wrote the five schemes over the work area; the work area lies below the menu
  // bar, whose height is about half of what the window keeps besides it (menu and status bar).
  LayoutScheme defaults[6];
  for (int n = 1; n <= 5; ++n) defaults[n] = ReadScheme(schemeFile(n));
  const int workHeight = defaults[4].rects[11].bottom;  // scheme 4's tracker is as high as the area
  const int top = (kScreenH - workHeight) / 2;
  // A point inside the material editor of scheme n (inside its rolled-up strip too).
  auto hoverMaterial = [&](int n) {
    const ScreenRect& r = defaults[n].rects[6];
    s.hover(r.left + r.Width() / 2, top + r.top + 35);
  };

  int shown = 1;
  for (int n : {3, 5, 2, 4, 1}) {
    SCOPED_TRACE(testing::Message() << "F" << n);
    // The last key is pressed in the 3D view, which passes F1–F5 on; the others in a panel,
    // whose keys nobody takes reach the main window.
    if (n == 1) {
      const ScreenRect& v = defaults[shown].rects[4];
      s.hover(v.left + v.Width() / 2, top + v.top + v.Height() / 2);
    } else {
      hoverMaterial(shown);
    }
    s.keys({"F" + std::to_string(n)});
    shown = n;
    // View ▸ Save scheme stores the places the windows have now as scheme n.
    hoverMaterial(n);
    const ino_t before = InodeOf(schemeFile(n));
    s.choose({"View", "Save scheme"});
    ASSERT_TRUE(s.waitFor([&] { return InodeOf(schemeFile(n)) != before; }, std::chrono::seconds(20))) << s.log();
    const LayoutScheme saved = ReadScheme(schemeFile(n));
    for (const Placed& w : kPlaced) {
      SCOPED_TRACE(w.name);
      if (defaults[n].hiddenWindows[w.hiddenFlag]) continue;
      EXPECT_EQ(saved.rects[w.slot].left, defaults[n].rects[w.slot].left);
      EXPECT_EQ(saved.rects[w.slot].top, defaults[n].rects[w.slot].top);
    }
    // The 3D view has the scheme's width; its height follows its picture's 4:3 aspect under the
    // style's title bar, which the scheme could only estimate.
    EXPECT_EQ(saved.rects[4].right, defaults[n].rects[4].right);
    EXPECT_NEAR(saved.rects[4].bottom, defaults[n].rects[4].bottom, 12);
  }

  // Objects ▸ Create object ▸ sphere, then File ▸ Save pack, from the keyboard.
  const auto savePack = [&] {
    const ino_t before = InodeOf(work);
    s.choose({"File", "Save pack"});
    EXPECT_TRUE(s.waitFor([&] { return InodeOf(work) != before; }, std::chrono::seconds(20))) << s.log();
    return ObjectsIn(work);
  };
  hoverMaterial(1);
  s.choose({"Objects", "Create object", "sphere"});
  EXPECT_EQ(savePack(), 3) << "the sphere was created";
  const ScreenRect& view = defaults[1].rects[4];
  const auto inView = [&] { s.hover(view.left + view.Width() / 2, top + view.top + view.Height() / 2); };
  struct Step {
    const char* keys;
    int objects;
  };
  for (const Step& step : {Step{"ctrl+z", 2}, Step{"ctrl+y", 3}, Step{"ctrl+z", 2}, Step{"ctrl+shift+z", 3}}) {
    SCOPED_TRACE(step.keys);
    inView();
    s.keys({step.keys});
    EXPECT_EQ(savePack(), step.objects);
  }
}

}  // namespace
}  // namespace terra::e2e
