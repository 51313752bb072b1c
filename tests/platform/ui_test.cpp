/*
 * Checks the text tables behind menus and panels and the headless window state that stands in for
 * a real UI. The compiled-in tables are looked up by number and caption, while short texts passed
 * straight to ParseMenus and ParsePanel cover the layout and the exact error messages. The
 * HeadlessUi tests then set menu entries, controls, an image and file answers and read them back
 * through the same object. Each test builds its own HeadlessUi, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/ui_resources.h"

namespace terra {
namespace {

TEST(UiResources, CompiledInTablesParse) {
  const MenuTemplate* menu = FindMenu(109);
  ASSERT_NE(menu, nullptr);
  const MenuItemTemplate* create = FindPopup(109, {"Objects", "Create object"});
  ASSERT_NE(create, nullptr);
  // The count is asserted, not just expected, because the lines below index up to entry 27.
  ASSERT_EQ(create->children.size(), 28u);
  EXPECT_EQ(create->children[0].command, 32787);
  EXPECT_EQ(create->children[27].text, "marker");
  for (const PanelTemplate& p : Panels()) EXPECT_FALSE(p.title.empty()) << p.number;
}

TEST(UiResources, MalformedTablesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines are counted from 1. The unended menu has no line in its message: its single end closes
  // the popup, and the menu is still open when the text runs out.
  const Case menus[] = {
      {"item 1 \"x\"\n", "line 1: an entry outside any menu"},
      {"menu 5\n  popup \"A\"\n  end\n", "a menu or popup is not ended"},
      {"menu 5\n  item x \"y\"\nend\n", "line 2: a command number expected"},
      {"menu 5\n  item 3 \"open\nend\n", "line 2: a quote is not closed"},
      {"menu 5\n  item 3 \"a\" bold\nend\n", "line 2: unknown option bold"},
  };
  for (const Case& c : menus) {
    std::vector<MenuTemplate> out;
    std::string error;
    EXPECT_FALSE(ParseMenus(c.text, out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  const Case panels[] = {
      {"title \"T\"\nedit 5\n", "line 2: a control before the first row"},
      {"row\nknob 5\n", "line 2: \"<kind> <id> [\"label\"] [options]\" expected"},
      {"row\nedit 5 width=abc\n", "line 2: bad option width=abc"},
      {"row\nedit 5\nrow\nslider 5\n", "line 4: control 5 appears twice"},
  };
  for (const Case& c : panels) {
    PanelTemplate out;
    std::string error;
    EXPECT_FALSE(ParsePanel(1, c.text, out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(UiResources, PanelRowsAndOptions) {
  PanelTemplate p;
  std::string error;
  // Each row line opens a new row and the controls after it join that row, so the label and the
  // number share row 0 and the slider is alone in row 1.
  ASSERT_TRUE(ParsePanel(7, "title \"Objects\"\nrow\nlabel -1 \"size:\"\nnumber 1007 width=6\n"
                            "row\nslider 1080 min=0 max=255 tip=\"Rough adjustment\"\n",
                         p, error))
      << error;
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(p.rows[0][0].label, "size:");
  EXPECT_EQ(p.rows[0][1].width, 6);
  EXPECT_EQ(p.rows[1][0].maximum, 255);
  EXPECT_EQ(p.rows[1][0].tip, "Rough adjustment");
}

TEST(HeadlessUi, MenusStartFromTheCommandMenu) {
  HeadlessUi ui;
  auto scenes = ui.MenuEntries(MenuId::Scenes);
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[2].text, "0");
  EXPECT_TRUE(scenes[2].checked);
  EXPECT_TRUE(ui.MenuCheck(32820));
  // One entry is added at the end and one is taken out by its command number, so the count stays 3
  // and the last text becomes "1".
  ui.AppendMenuEntry(MenuId::Scenes, 32955, "1");
  ui.RemoveMenuEntry(32954);
  // The list is fetched again after the changes, so the check does not depend on the one taken
  // earlier.
  scenes = ui.MenuEntries(MenuId::Scenes);
  EXPECT_EQ(scenes.back().text, "1");
  EXPECT_EQ(scenes.size(), 3u);
}

TEST(HeadlessUi, ControlsKeepWhatTheyAreGiven) {
  HeadlessUi ui;
  ui.SetItems(WindowId::TrackerPanel, 1172, {"a", "b"});
  ui.SelectItem(WindowId::TrackerPanel, 1172, 5);  // outside: no selection
  EXPECT_EQ(ui.SelectedItem(WindowId::TrackerPanel, 1172), -1);
  ui.SelectItem(WindowId::TrackerPanel, 1172, 1);
  EXPECT_EQ(ui.SelectedItem(WindowId::TrackerPanel, 1172), 1);
  ui.SetRange(WindowId::MaterialPanel, 1029, 0, 64);
  // Positions are held within the range set before: 300 in 0 to 64 becomes 64. An item index
  // outside the list is not clamped but clears the selection to -1.
  ui.SetPosition(WindowId::MaterialPanel, 1029, 300);
  EXPECT_EQ(ui.Position(WindowId::MaterialPanel, 1029), 64);
  const uint32_t pixels[] = {1, 2, 0, 3, 4, 0};  // 2 × 2, stride 3
  // The stride counts pixels, not bytes. Row 1 starts at index 3, and the padding at indexes 2 and
  // 5 is dropped, so the stored image is the four pixels 1, 2, 3, 4.
  ui.SetImage(WindowId::View3D, 0, {pixels, 2, 2, 3});
  EXPECT_EQ(ui.Window(WindowId::View3D).image, (std::vector<uint32_t>{1, 2, 3, 4}));
  // Answers are used up as dialogs open: the first call takes the one path, and the second finds
  // none left and returns nullopt.
  ui.fileAnswers.push_back("/tmp/a.tsc");
  EXPECT_EQ(ui.OpenFileDialog({"Terramolder complex pack", "*.tsc"}), "/tmp/a.tsc");
  EXPECT_EQ(ui.OpenFileDialog({"Terramolder complex pack", "*.tsc"}), std::nullopt);
}

}  // namespace
}  // namespace terra
