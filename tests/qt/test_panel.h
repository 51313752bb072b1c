#pragma once
// A panel template of every control kind, standing in for the objects panel (142) in the tests
// of the generic builder, so they do not depend on what the real templates hold.
#include <gtest/gtest.h>

#include "platform/ui_resources.h"

namespace terra::qt::test {

inline const PanelTemplate& TestPanel() {
  static const PanelTemplate layout = [] {
    PanelTemplate p;
    std::string error;
    const bool ok = ParsePanel(142,
                               "title \"Test objects\"\n"
                               "row\n"
                               "  label -1 \"x:\"\n"
                               "  number 11 width=6 tip=\"position x\"\n"
                               "  edit 12 \"start\"\n"
                               "row\n"
                               "  button 13 \"Go\"\n"
                               "  check 14 \"On\"\n"
                               "row\n"
                               "  list 15 height=80\n"
                               "  combo 16\n"
                               "row\n"
                               "  slider 17 \"Level\" min=0 max=255\n"
                               "  swatch 18\n"
                               "row\n"
                               "  image 19 height=40\n"
                               "  label 20 \"status\"\n",
                               p, error);
    EXPECT_TRUE(ok) << error;
    return p;
  }();
  return layout;
}

// The test template for the objects panel; no template for the others (they are placeholders).
inline const PanelTemplate* TestLookup(int number) { return number == 142 ? &TestPanel() : nullptr; }

}  // namespace terra::qt::test
