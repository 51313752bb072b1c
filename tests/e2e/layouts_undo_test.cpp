// The editor on a virtual display: F1–F5 put the real windows where the schemes say (read back
// through "Save scheme", which stores the places the windows have), and an object created from
// the Objects menu is undone and redone with the keyboard (read back through "Save pack"). Every
// step goes through the keyboard and the pointer only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/layout.h"
#include "persist/pack.h"
#include "platform/ui_resources.h"
#include "test_paths.h"
#include "x_session.h"

namespace terra::e2e {
namespace {

using test::ReadFile;

constexpr int kScreenW = 1600, kScreenH = 1000;

// Polls until the condition holds; false when it did not within the bound (which only keeps a
// broken run from hanging the suite).
bool WaitFor(const std::function<bool()>& condition, int boundMs = 60'000) {
  for (int waited = 0; waited < boundMs; waited += 20) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A save renames a new file over the old one.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The keys that choose an entry of the command menu: Alt puts the focus on the menu bar, Right
// walks to the popup, Down opens it with its first entry active, Down walks over the entries
// (separators are skipped), Right opens a submenu, Return chooses.
std::vector<std::string> MenuKeys(const std::vector<std::string>& path) {
  std::vector<std::string> keys = {"alt"};
  const std::vector<MenuItemTemplate>* items = &FindMenu(109)->items;
  for (size_t depth = 0; depth < path.size(); ++depth) {
    int index = 0;
    const MenuItemTemplate* found = nullptr;
    for (const MenuItemTemplate& it : *items) {
      if (it.kind == MenuItemTemplate::Kind::Separator) continue;
      if (it.text == path[depth]) {
        found = &it;
        break;
      }
      ++index;
    }
    EXPECT_NE(found, nullptr) << path[depth];
    if (!found) return {};
    for (int i = 0; i < index; ++i) keys.push_back(depth == 0 ? "Right" : "Down");
    if (found->kind == MenuItemTemplate::Kind::Popup) {
      keys.push_back(depth == 0 ? "Down" : "Right");
      items = &found->children;
    } else {
      keys.push_back("Return");
    }
  }
  return keys;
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
  for (const char* tool : {"Xvfb", "xdotool"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << "needs " << tool << " (scripts/setup.sh installs it)";
  const std::string folder = test::TempFolder("x");
  XServer x(kScreenW, kScreenH);
  ASSERT_TRUE(x.ok());
  const std::string state = folder + "state/", work = MakePack(folder + "work.tsc", 2);
  const std::string log = folder + "editor.log";
  Environment env;
  env["DISPLAY"] = x.display();
  env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  env["HOME"] = folder;
  env["QT_QPA_PLATFORM"] = "xcb";
  env["TERRAMOLDER_NO_REGISTER"] = "1";
  env["TERRAMOLDER_STATE_DIR"] = state;
  env["XDG_RUNTIME_DIR"] = folder + "runtime";
  std::filesystem::create_directories(folder + "runtime");
  std::filesystem::permissions(folder + "runtime", std::filesystem::perms::owner_all);
  auto xdo = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunProgram(args, env);
  };
  // The pointer to a point, then a step further, so that the window under it sees it arrive.
  auto hover = [&](int px, int py) {
    xdo({"mousemove", std::to_string(px), std::to_string(py)});
    Pause(150);
    xdo({"mousemove", std::to_string(px + 2), std::to_string(py + 2)});
    Pause(250);
  };
  auto keys = [&](const std::vector<std::string>& ks) {
    for (const std::string& k : ks) {
      xdo({"key", k});
      Pause(150);
    }
  };

  Child editor({test::BinaryPath("bin/terramolder"), work}, env, log);
  ASSERT_TRUE(editor.started());
  ASSERT_TRUE(WaitFor([&] { return xdo({"search", "--onlyvisible", "--name", "work.tsc"}) == 0; }))
      << ReadFile(log);
  const auto schemeFile = [&](int n) { return state + "winpos" + std::to_string(n) + ".twp"; };
  ASSERT_TRUE(WaitFor([&] { return InodeOf(schemeFile(5)) != 0; })) << ReadFile(log);
  Pause(500);  // the first layout settles

  // The first start wrote the five schemes over the work area; the work area lies below the menu
  // bar, whose height is about half of what the window keeps besides it (menu and status bar).
  LayoutScheme defaults[6];
  for (int n = 1; n <= 5; ++n) defaults[n] = ReadScheme(schemeFile(n));
  const int workHeight = defaults[4].rects[11].bottom;  // scheme 4's tracker is as high as the area
  const int top = (kScreenH - workHeight) / 2;
  // A point inside the material editor of scheme n (inside its rolled-up strip too).
  auto hoverMaterial = [&](int n) {
    const ScreenRect& r = defaults[n].rects[6];
    hover(r.left + r.Width() / 2, top + r.top + 35);
  };

  int shown = 1;
  for (int n : {3, 5, 2, 4, 1}) {
    SCOPED_TRACE(testing::Message() << "F" << n);
    // The last key is pressed in the 3D view, which passes F1–F5 on; the others in a panel,
    // whose keys nobody takes reach the main window.
    if (n == 1) {
      const ScreenRect& v = defaults[shown].rects[4];
      hover(v.left + v.Width() / 2, top + v.top + v.Height() / 2);
    } else {
      hoverMaterial(shown);
    }
    keys({"F" + std::to_string(n)});
    shown = n;
    // View ▸ Save scheme stores the places the windows have now as scheme n.
    hoverMaterial(n);
    const ino_t before = InodeOf(schemeFile(n));
    keys(MenuKeys({"View", "Save scheme"}));
    ASSERT_TRUE(WaitFor([&] { return InodeOf(schemeFile(n)) != before; }, 20'000)) << ReadFile(log);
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
    keys(MenuKeys({"File", "Save pack"}));
    EXPECT_TRUE(WaitFor([&] { return InodeOf(work) != before; }, 20'000)) << ReadFile(log);
    return ObjectsIn(work);
  };
  hoverMaterial(1);
  keys(MenuKeys({"Objects", "Create object", "sphere"}));
  EXPECT_EQ(savePack(), 3) << "the sphere was created";
  const ScreenRect& view = defaults[1].rects[4];
  const auto inView = [&] { hover(view.left + view.Width() / 2, top + view.top + view.Height() / 2); };
  struct Step {
    const char* keys;
    int objects;
  };
  for (const Step& s : {Step{"ctrl+z", 2}, Step{"ctrl+y", 3}, Step{"ctrl+z", 2}, Step{"ctrl+shift+z", 3}}) {
    SCOPED_TRACE(s.keys);
    inView();
    keys({s.keys});
    EXPECT_EQ(savePack(), s.objects);
  }
}

}  // namespace
}  // namespace terra::e2e
