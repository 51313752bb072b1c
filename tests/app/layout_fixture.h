#pragma once
// An editor started headless over a state folder of the test's own, for the layout, recent-pack,
// undo and recovery tests.
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/editor.h"
#include "app/layout.h"
#include "app/undo.h"
#include "persist/pack.h"
#include "persist/text_blocks.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra::test {

struct StartedEditor {
  std::string state;  // the state folder, ending in '/'
  HeadlessUi ui;
  Application app;

  // A fresh state folder named after the test, or the given one (a second start over the same
  // files).
  explicit StartedEditor(const std::string& stateFolder) : state(stateFolder) {
    if (state.back() != '/') state += '/';
    ::setenv("TERRAMOLDER_STATE_DIR", state.c_str(), 1);
    StartOptions o;
    o.programFolder = BinaryPath("bin/");
    o.withDevice = false;
    StartUp(app, ui, o);
  }

  Project& project() { return *app.project; }
  EditorState& editor() { return app.editor; }
  LayoutState& layout() { return *app.layout; }
  ScreenRect Rect(WindowId w) const { return ui.windows[int(w)].rect; }
  bool Shown(WindowId w) const { return ui.windows[int(w)].shown; }
  void Pointer(WindowId w, PointerAction a = PointerAction::Enter) { WindowPointer(app, w, a, {}); }
  void Key(WindowId w, int k, uint8_t modifiers = 0) {
    WindowKey(app, w, {k, modifiers}, true);
    WindowKey(app, w, {k, modifiers}, false);
  }
};

// The geometry of every scene as the pack's geometry block writes it, to compare two states of
// the work by.
inline std::string Geometry(const Project& p) {
  std::string text;
  WriteGeometryBlock(p, -1, text);
  return text;
}

// A folder for packs whose paths fit the editor's 100-character pack path (the build folder's
// are longer); removed with the object.
struct ShortFolder {
  std::string path;
  ShortFolder() {
    char name[] = "/tmp/tm-XXXXXX";
    path = std::string(::mkdtemp(name)) + "/";
  }
  ~ShortFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ShortFolder(const ShortFolder&) = delete;
  ShortFolder& operator=(const ShortFolder&) = delete;
};

// A pack holding `objects` spheres in scene 0 (x = 100 * index), no textures.
inline std::string MakePack(const std::string& path, int objects) {
  auto p = NewProject();
  p->objectCount[0] = static_cast<uint8_t>(objects);
  for (int i = 0; i < objects; ++i) p->scenes.objects[0][i].x = static_cast<int16_t>(100 * i);
  WritePack(*p, -1, path);
  return path;
}

}  // namespace terra::test
