#pragma once
// The core on real widgets, started as the program starts it but with a small 3D picture, for
// the widget tests that drive whole panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/startup.h"
#include "platform/qt/qt_ui.h"
#include "test_paths.h"

namespace terra::qt::test {

struct EditorOnWidgets {
  Application app;
  QtUi ui;

  explicit EditorOnWidgets(PanelLookup lookup = &FindPanel) : ui(app, lookup) {}
  // Starts the core inside a call into it, then opens what the command line would name.
  void startCore(const std::vector<std::string>& args = {}) {
    StartOptions o;
    o.programFolder = terra::test::BinaryPath("bin/");
    o.deviceWidth = 64;
    o.deviceHeight = 48;
    ui.runCore([&] {
      EXPECT_TRUE(StartUp(app, ui, o));
      if (!args.empty()) StartEditor(app, args);
    });
  }
};

}  // namespace terra::qt::test
