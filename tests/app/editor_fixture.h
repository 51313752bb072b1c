#pragma once
// The editor started headless, driven through the front end's entry points (app/editor.h) as a
// person would drive it, with short names for what the tests read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/editor.h"
#include "app/startup.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra::test {

struct Editor {
  HeadlessUi ui;
  Application app;
  Project& project = *app.project;
  EditorState& editor = app.editor;

  explicit Editor(const std::vector<std::string>& args = {}, Clock* clock = nullptr) {
    StartOptions o;
    o.programFolder = BinaryPath("bin/");
    o.withDevice = false;
    o.clock = clock;
    StartUp(app, ui, o);
    StartEditor(app, args);
  }

  void Command(int command) { EXPECT_TRUE(RunCommand(app, command)) << command; }
  void Key(WindowId w, int key, uint8_t modifiers = 0) { WindowKey(app, w, {key, modifiers}, true); }
  void Type(WindowId w, int control, const std::string& text) {
    ui.SetText(w, control, text);
    PanelControl(app, w, control, ControlEvent::Edited);
  }
  void Choose(WindowId w, int control, int index) {
    ui.SelectItem(w, control, index);
    PanelControl(app, w, control, ControlEvent::Selected);
  }
  void Slide(WindowId w, int control, int position) {
    ui.SetPosition(w, control, position);
    PanelControl(app, w, control, ControlEvent::Moved);
  }
  void Click(WindowId w, int control) { PanelControl(app, w, control, ControlEvent::Clicked); }

  int Scene() const { return app.editor.currentScene; }
  int Count() const { return app.project->objectCount[Scene()]; }
  int Selected() const { return app.editor.currentObject[Scene()]; }
  ObjectRecord& Object(int i) { return project.scenes.objects[Scene()][i]; }
  ModifierStack& Stack(int i) { return project.scenes.stacks[Scene()][i]; }

  // Puts objects of these types into the current scene (through the creation commands' action on
  // an empty scene and after the selection), the last one selected.
  void Fill(std::vector<int> types);

  // The Scenes menu as texts, with "*" after the checked entry.
  std::vector<std::string> ScenesMenu() const {
    std::vector<std::string> out;
    for (const MenuEntry& m : ui.MenuEntries(MenuId::Scenes))
      out.push_back(m.text + (m.checked ? "*" : ""));
    return out;
  }
  std::string Text(WindowId w, int control) const { return ui.Text(w, control); }
};

}  // namespace terra::test
