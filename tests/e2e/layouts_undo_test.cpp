// The editor on a virtual display: F1–F5 put the real windows where the schemes say (read back
// through "Save scheme", which stores the places the windows have), and an object created from
// the Objects menu is undone and redone with the keyboard (read back through "Save pack"). Every
// step goes through the keyboard and the pointer only.
#include <gtest/gtest.h>

#include "app/layout.h"
#include "persist/pack.h"
#include "test_paths.h"
#include "x_display.h"

namespace terra {
namespace {

using namespace test;

constexpr int kScreenW = 1600, kScreenH = 1000;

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
  const std::string folder = TempFolder("x");
  XDisplay x(kScreenW, kScreenH, folder + "x.log");
  if (x.xdotool.empty() || FindProgram("Xvfb").empty())
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
  ASSERT_TRUE(x.Ready()) << ReadFile(folder + "x.log");

  const std::string state = folder + "state/", work = MakePack(folder + "work.tsc", 2);
  const std::string log = folder + "editor.log";
  struct Editor {
    pid_t pid;
    ~Editor() { Stop(pid); }
  } editor{Spawn({BinaryPath("bin/terramolder"), work},
                 {"DISPLAY=" + x.name, "QT_QPA_PLATFORM=xcb", "TERRAMOLDER_STATE_DIR=" + state,
                  "TERRAMOLDER_NO_REGISTER=1", "XDG_RUNTIME_DIR=" + folder, "XDG_DATA_HOME=" + folder + "data"},
                 log)};
  ASSERT_GT(editor.pid, 0);
  ASSERT_TRUE(WaitFor([&] { return x.Xdo({"search", "--onlyvisible", "--name", "work.tsc"}) == 0; }))
      << ReadFile(log);
  const auto schemeFile = [&](int n) { return state + "winpos" + std::to_string(n) + ".twp"; };
  ASSERT_TRUE(WaitFor([&] { return InodeOf(schemeFile(5)) != 0; })) << ReadFile(log);
  Pause(500);  // the first layout settles

  // The first start wrote the five schemes over the work area; the work area lies below the menu
  // bar, whose height is about half of what the window keeps besides it (menu and status bar).
  LayoutScheme defaults[6];
  for (int n = 1; n <= 5; ++n) defaults[n] = ReadScheme(schemeFile(n));
  const int workHeight = defaults[5].rects[4].bottom;  // scheme 5's 3D view is the area's height
  const int top = (kScreenH - workHeight) / 2;
  // A point inside the material editor of scheme n (inside its rolled-up strip too).
  auto hoverMaterial = [&](int n) {
    const ScreenRect& r = defaults[n].rects[6];
    x.Hover(r.left + r.Width() / 2, top + r.top + 35);
  };

  int shown = 1;
  for (int n : {3, 5, 2, 4, 1}) {
    SCOPED_TRACE(testing::Message() << "F" << n);
    hoverMaterial(shown);
    x.Keys({"F" + std::to_string(n)});
    shown = n;
    // View ▸ Save scheme stores the places the windows have now as scheme n.
    hoverMaterial(n);
    const ino_t before = InodeOf(schemeFile(n));
    x.Keys({"alt", "Right", "Right", "Right", "Right", "Down", "Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return InodeOf(schemeFile(n)) != before; }, 20'000)) << ReadFile(log);
    const LayoutScheme saved = ReadScheme(schemeFile(n));
    for (const Placed& w : kPlaced) {
      SCOPED_TRACE(w.name);
      if (defaults[n].hiddenWindows[w.hiddenFlag]) continue;
      EXPECT_EQ(saved.rects[w.slot].left, defaults[n].rects[w.slot].left);
      EXPECT_EQ(saved.rects[w.slot].top, defaults[n].rects[w.slot].top);
    }
    EXPECT_EQ(saved.rects[4], defaults[n].rects[4]) << "the 3D view has the scheme's size";
  }

  // Objects ▸ Create object ▸ sphere, then File ▸ Save pack, from the keyboard.
  const auto savePack = [&] {
    const ino_t before = InodeOf(work);
    x.Keys({"alt", "Down", "Down", "Return"});
    EXPECT_TRUE(WaitFor([&] { return InodeOf(work) != before; }, 20'000)) << ReadFile(log);
    return ObjectsIn(work);
  };
  hoverMaterial(1);
  x.Keys({"alt", "Right", "Right", "Right", "Down", "Right", "Return"});
  EXPECT_EQ(savePack(), 3) << "the sphere was created";
  const ScreenRect& view = defaults[1].rects[4];
  const auto inView = [&] { x.Hover(view.left + view.Width() / 2, top + view.top + view.Height() / 2); };
  struct Step {
    const char* keys;
    int objects;
  };
  for (const Step& s : {Step{"ctrl+z", 2}, Step{"ctrl+y", 3}, Step{"ctrl+z", 2}, Step{"ctrl+shift+z", 3}}) {
    SCOPED_TRACE(s.keys);
    inView();
    x.Keys({s.keys});
    EXPECT_EQ(savePack(), s.objects);
  }
}

}  // namespace
}  // namespace terra
