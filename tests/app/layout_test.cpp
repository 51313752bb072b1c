// Layout schemes, the window switches, the window autofocus and the recent-packs list, driven as
// the editor's windows drive them.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "layout_fixture.h"
#include "platform/window_arrangement.h"

namespace terra {
namespace {

using test::StartedEditor;

// The order is shared by kSlotOf and by the saved, flag and height arrays in the tests below; a
// window moved here has to move in those as well.
constexpr WindowId kSevenWindows[] = {WindowId::TextureView, WindowId::TexturePanel, WindowId::View3D,
                                      WindowId::ObjectsPanel, WindowId::MaterialPanel,
                                      WindowId::ModifiersPanel, WindowId::TrackerPanel};
// Slots index both rects and keepOpen of a scheme. hiddenWindows is numbered differently: the
// objects panel is slot 5 there but flag 1.
constexpr int kSlotOf[] = {0, 1, 4, 5, 6, 7, 11};  // rectangle slots of kSevenWindows

// Indices count from 0 and file names from 1, so index 2 is winpos3.twp.
std::string SchemeFile(const StartedEditor& e, int index) {
  return e.state + "winpos" + std::to_string(index + 1) + ".twp";
}

// A scheme whose windows are all open, shifted by `shift` so that each scheme is told apart.
LayoutScheme OpenScheme(int shift) {
  // With shift 2 the 3D view (i = 2, slot 4) gets x = 20 + 300 and y = 10 + 40, that is {320, 50,
  // 620, 450}. The windows overlap, which does not matter to the tests that load these schemes.
  LayoutScheme s;
  for (int i = 0; i < 7; ++i) {
    const int32_t x = 10 * shift + 150 * i, y = 5 * shift + 20 * i;
    s.rects[kSlotOf[i]] = {x, y, x + 300, y + 400};
  }
  // These slots belong to the texture, objects, material and modifiers panels, the ones that can
  // roll up.
  for (int slot : {1, 5, 6, 7}) s.keepOpen[slot] = 1;
  s.openedWindows = 1;
  return s;
}

void Write(const StartedEditor& e, int index, const LayoutScheme& s) {
  test::WriteFile(SchemeFile(e, index), EncodeScheme(s));
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(LayoutSchemes, FunctionKeysAndTabLoadTheirSchemes) {
  StartedEditor e(test::TempFolder("state"));
  // The files have to exist before StartEditor, which applies the first one and would otherwise
  // write default schemes in their place.
  for (int i = 0; i < kSchemeCount; ++i) Write(e, i, OpenScheme(i));
  LayoutScheme third = OpenScheme(2);
  third.autofocusOff = 1;
  third.hiddenWindows[1] = 1;  // objects panel
  Write(e, 2, third);
  StartEditor(e.app, {});
  EXPECT_EQ(e.Rect(WindowId::View3D), OpenScheme(0).rects[4]) << "start-up applies winpos1.twp";

  e.Key(WindowId::Main, key::F3);
  EXPECT_EQ(e.layout().schemeIndex, 2);
  EXPECT_EQ(e.Rect(WindowId::View3D), third.rects[4]);
  EXPECT_EQ(e.Rect(WindowId::TrackerPanel), third.rects[11]);
  // The two autofocus entries act as a pair, as do opened and zoomed: the scheme's flag decides
  // which one of each carries the check.
  EXPECT_TRUE(e.ui.MenuCheck(kResetAutofocusCommand));
  EXPECT_FALSE(e.ui.MenuCheck(kSetAutofocusCommand));
  EXPECT_TRUE(e.ui.MenuCheck(kOpenedWindowsCommand));
  EXPECT_FALSE(e.ui.MenuCheck(kZoomedWindowsCommand));
  EXPECT_FALSE(e.Shown(WindowId::ObjectsPanel));
  // 32826 and 32827 are the switches of the objects and modifiers panels. Only the first was
  // hidden by the scheme, so only its check is gone.
  EXPECT_FALSE(e.ui.MenuCheck(32826));
  EXPECT_TRUE(e.Shown(WindowId::ModifiersPanel));
  EXPECT_TRUE(e.ui.MenuCheck(32827));
  EXPECT_EQ(e.ui.focused, WindowId::Main);

  e.Key(WindowId::View3D, key::F5);  // the 3D view passes F1–F5 on
  EXPECT_EQ(e.layout().schemeIndex, 4);
  e.Key(WindowId::Main, key::Tab);
  EXPECT_EQ(e.layout().schemeIndex, 0) << "Tab from scheme 5 goes to scheme 1";
  EXPECT_EQ(e.Rect(WindowId::View3D), OpenScheme(0).rects[4]);
  EXPECT_TRUE(e.Shown(WindowId::ObjectsPanel));
  // The index is 0 at this point; five presses go through each scheme once and end on 0 again.
  for (int want : {1, 2, 3, 4, 0}) {
    e.Key(WindowId::Main, key::Tab);
    EXPECT_EQ(e.layout().schemeIndex, want);
  }
  e.Key(WindowId::Main, key::Tab, kShift);
  EXPECT_EQ(e.layout().schemeIndex, 4) << "Shift+Tab goes back";
  // False means the key was not taken: there is no sixth scheme, and Tab with Ctrl is not a scheme
  // key.
  EXPECT_FALSE(LayoutKey(e.app, {key::F6}));
  EXPECT_FALSE(LayoutKey(e.app, {key::Tab, kCtrl}));
}

TEST(LayoutSchemes, SaveThenLoadReproducesThePlaces) {
  StartedEditor e(test::TempFolder("state"));
  StartEditor(e.app, {});  // the default schemes
  // Slot 5 is the objects panel. Its rectangle is kept to show later that saving leaves the loaded
  // scheme untouched.
  const ScreenRect objectsFull = e.layout().windowRects[5];
  ASSERT_GT(objectsFull.Width(), 0);
  ScreenRect saved[7];
  for (int i = 0; i < 7; ++i) {
    const ScreenRect r = e.Rect(kSevenWindows[i]);
    // Each window gets its own offset, and right and bottom grow by a further 11 and 5, so swapped
    // windows, mixed-up edges or a lost size change would all show. The first window moves by 7
    // and 3.
    saved[i] = {r.left + 7 * (i + 1), r.top + 3 * (i + 1), r.right + 7 * (i + 1) + 11, r.bottom + 3 * (i + 1) + 5};
    e.ui.SetWindowRect(kSevenWindows[i], saved[i]);
  }
  // The panels that roll up are stored at their full sizes from the loaded scheme.
  for (int i : {1, 3, 4, 5}) {
    // The expectation for these four takes its corner from the moved window but its size from the
    // scheme in memory, so the 11 by 5 enlargement is dropped for them.
    const ScreenRect& full = e.layout().windowRects[kSlotOf[i]];
    saved[i].right = saved[i].left + full.Width();
    saved[i].bottom = saved[i].top + full.Height();
  }
  ASSERT_TRUE(RunCommand(e.app, kSaveSchemeCommand));
  EXPECT_EQ(test::ReadFile(SchemeFile(e, 0)).size(), kSchemeBytes);
  EXPECT_EQ(e.layout().windowRects[5], objectsFull) << "the places in memory wait for a load";

  // The windows are moved away first; without this the load could do nothing and the comparison
  // would still hold.
  for (WindowId w : kSevenWindows) e.ui.SetWindowRect(w, {0, 0, 50, 50});
  ASSERT_TRUE(RunCommand(e.app, kLoadSchemeCommand));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const ScreenRect r = e.Rect(kSevenWindows[i]);
    EXPECT_EQ(r.left, saved[i].left);
    EXPECT_EQ(r.top, saved[i].top);
    EXPECT_EQ(r, saved[i]);
  }
}

TEST(LayoutSchemes, ZoomedPanelsRollUpWhenThePointerLeaves) {
  StartedEditor e(test::TempFolder("state"));
  LayoutScheme s = OpenScheme(0);
  // Zoomed mode: a panel whose keepOpen is 0 is shown rolled up until the pointer enters it. The
  // material panel is the one kept open here.
  s.openedWindows = 0;
  s.rects[5] = {1000, 0, 1320, 400};   // objects
  s.rects[6] = {1000, 500, 1300, 800}; // material
  s.rects[1] = {600, 500, 900, 900};   // texture panel
  s.keepOpen[5] = 0;
  s.keepOpen[7] = 0;
  s.keepOpen[1] = 0;
  s.keepOpen[6] = 1;
  Write(e, 0, s);
  StartEditor(e.app, {});
  // Rolling up keeps the top left corner and cuts the height, to 100 for the objects panel and to
  // 75 for the texture panel (500 + 75 = 575). The modifiers panel shrinks in both directions.
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), (ScreenRect{1000, 0, 1320, 100}));
  EXPECT_EQ(e.Rect(WindowId::TexturePanel), (ScreenRect{600, 500, 900, 575}));
  EXPECT_EQ(e.Rect(WindowId::ModifiersPanel).Width(), 86);
  EXPECT_EQ(e.Rect(WindowId::ModifiersPanel).Height(), 237);
  EXPECT_EQ(e.Rect(WindowId::MaterialPanel), s.rects[6]);

  // Entering a rolled-up panel opens it to its scheme rectangle and gives it the focus. It rolls
  // up again when another window takes over, for which a move is enough.
  e.Pointer(WindowId::ObjectsPanel);
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), s.rects[5]);
  EXPECT_EQ(e.layout().focusWindow, kFocusObjectsPanel);
  EXPECT_EQ(e.ui.focused, WindowId::ObjectsPanel);
  e.Pointer(WindowId::View3D, PointerAction::Move);
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), (ScreenRect{1000, 0, 1320, 100}));
  EXPECT_EQ(e.ui.focused, WindowId::View3D);
  e.Pointer(WindowId::MaterialPanel);
  e.Pointer(WindowId::Main);
  EXPECT_EQ(e.Rect(WindowId::MaterialPanel), s.rects[6]) << "keep-open never rolls up";
  EXPECT_EQ(e.ui.focused, WindowId::Main);

  // Autofocus off: the pointer hands nothing over.
  ASSERT_TRUE(RunCommand(e.app, kResetAutofocusCommand));
  EXPECT_TRUE(e.ui.MenuCheck(kResetAutofocusCommand));
  // The focus was on the main window before this, so both the height of 100 and the unchanged
  // focus show that the entry was ignored.
  e.Pointer(WindowId::ObjectsPanel);
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel).Height(), 100);
  EXPECT_EQ(e.ui.focused, WindowId::Main);

  // Opened windows: everything at full size, and nothing rolls up any more.
  ASSERT_TRUE(RunCommand(e.app, kSetAutofocusCommand));
  // Autofocus was switched back on just before this. With it off, the pointer visits below would
  // hand nothing over and could not show that opened windows stay open.
  ASSERT_TRUE(RunCommand(e.app, kOpenedWindowsCommand));
  EXPECT_TRUE(e.ui.MenuCheck(kOpenedWindowsCommand));
  EXPECT_FALSE(e.ui.MenuCheck(kZoomedWindowsCommand));
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), s.rects[5]);
  e.Pointer(WindowId::TexturePanel);
  e.Pointer(WindowId::View3D);
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), s.rects[5]);
  EXPECT_EQ(e.Rect(WindowId::TexturePanel), s.rects[1]);

  // The switch to zoomed mode does not resize by itself; the height changes only when the main
  // window takes the pointer.
  ASSERT_TRUE(RunCommand(e.app, kZoomedWindowsCommand));
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel), s.rects[5]) << "zoomed: rolls up at the next handoff";
  e.Pointer(WindowId::Main);
  EXPECT_EQ(e.Rect(WindowId::ObjectsPanel).Height(), 100);
}

TEST(LayoutSchemes, AMissingOrShortSchemeLeavesTheWindowsWhereTheyAre) {
  struct Case {
    const char* name;
    int bytes;  // -1: no file, -2: a folder of that name
  };
  // Each case has its own state folder and its own editor, so one damaged scheme cannot affect the
  // next.
  for (const Case& c : {Case{"missing", -1}, Case{"short", 223}, Case{"a folder", -2}}) {
    SCOPED_TRACE(c.name);
    StartedEditor e(test::TempFolder(std::string("state-") + c.name));
    StartEditor(e.app, {});
    const std::string file = SchemeFile(e, 1);
    // The file is removed after StartEditor because start-up writes the schemes that are missing.
    // In the folder case the name must be free before the directory can be created.
    std::filesystem::remove(file);
    if (c.bytes >= 0) test::WriteFile(file, std::string(size_t(c.bytes), '\x7f'));
    if (c.bytes == -2) std::filesystem::create_directory(file);
    // This rectangle belongs to no scheme, so a fallback to default places would be noticed as
    // well as a half-read file.
    e.ui.SetWindowRect(WindowId::View3D, {1, 2, 3, 4});
    ScreenRect before[7];
    for (int i = 0; i < 7; ++i) before[i] = e.Rect(kSevenWindows[i]);
    e.Key(WindowId::Main, key::F2);
    // The index moves to the chosen scheme even though nothing could be loaded from it.
    EXPECT_EQ(e.layout().schemeIndex, 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e.Rect(kSevenWindows[i]), before[i]) << i;
    EXPECT_NE(e.ui.statusText.find("winpos2.twp"), std::string::npos) << e.ui.statusText;
  }
}

TEST(LayoutSchemes, PlacesFromAFileAreBroughtIntoTheWorkArea) {
  struct Case {
    const char* name;
    ScreenRect file, want;  // the 3D view's; want {0,0,0,0}: the place it had
  };
  const ScreenRect area{0, 0, 1600, 1000};
  // A window keeps its size if that fits and is shifted just far enough: 400 wide at 5000 goes to
  // 1600 - 400 = 1200. Reaching past the edge is allowed when enough stays visible: with its
  // corner at 1500, 900 the window is left alone, but with its top at 990 only 10 rows remain and
  // it moves up to 1000 - 300 = 700. The whole number range has a width that does not fit in 32
  // bits.
  const Case cases[] = {
      {"right of the area", {5000, 100, 5400, 400}, {1200, 100, 1600, 400}},
      {"title above the area", {100, -500, 500, -100}, {100, 0, 500, 400}},
      {"below the area", {100, 990, 500, 1290}, {100, 700, 500, 1000}},
      {"left of the area", {-900, 10, -10, 300}, {0, 10, 890, 300}},
      {"the whole number range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1600, 1000}},
      {"partly off but reachable", {1500, 900, 1900, 1200}, {1500, 900, 1900, 1200}},
      {"no area", {500, 500, 500, 900}, {}},
      {"inverted", {500, 500, 100, 100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartedEditor e(test::TempFolder("state"));
    // The work area has to be set before StartEditor, since the scheme is fitted to it while being
    // applied.
    e.ui.workArea = area;
    LayoutScheme s = OpenScheme(0);
    s.rects[4] = c.file;
    s.hiddenWindows[1] = 2;  // any flag but 0 hides, and one switch shows the window again
    Write(e, 0, s);
    // Taken before the scheme is applied: an empty or inverted rectangle in the file must leave
    // the view at this place.
    const ScreenRect had = e.Rect(WindowId::View3D);
    StartEditor(e.app, {});
    EXPECT_EQ(e.Rect(WindowId::View3D), c.want == ScreenRect{} ? had : c.want);
    EXPECT_FALSE(e.Shown(WindowId::ObjectsPanel));
    ASSERT_TRUE(RunCommand(e.app, 32826));
    EXPECT_TRUE(e.Shown(WindowId::ObjectsPanel));
  }
}

TEST(LayoutSchemes, FirstStartWritesFiveTidySchemes) {
  StartedEditor e(test::TempFolder("state"));
  const std::string mine = EncodeScheme(OpenScheme(3));
  // Written before the start, so that start-up finds scheme 4 present and has only the other four
  // to create.
  test::WriteFile(SchemeFile(e, 3), mine);
  StartEditor(e.app, {});
  EXPECT_EQ(test::ReadFile(SchemeFile(e, 3)), mine) << "a scheme of the user's is kept";
  for (int i = 0; i < kSchemeCount; ++i)
    if (i != 3) {
      EXPECT_EQ(test::ReadFile(SchemeFile(e, i)), EncodeScheme(DefaultScheme(i, e.ui.workArea))) << i;
    }

  // From here the default schemes are checked as plain data for three sizes of work area; the
  // running editor is not involved.
  for (const ScreenRect area : {ScreenRect{0, 0, 1600, 1000}, ScreenRect{0, 0, 1280, 800},
                                ScreenRect{0, 0, 3800, 2100}}) {
    for (int i = 0; i < kSchemeCount; ++i) {
      SCOPED_TRACE(testing::Message() << area.right << "x" << area.bottom << " scheme " << i + 1);
      const LayoutScheme s = DefaultScheme(i, area);
      // What a user sees: every shown window inside the area and none over another (in the
      // rolled-up schemes, no strip over another or over the 3D view).
      // The sample generator, which schemes do not place, where the first arrangement puts it.
      std::vector<ScreenRect> seen = {DefaultArrangement(area)[int(WindowId::SamplePanel)]};
      for (int k = 0; k < 7; ++k) {
        // Flag numbers of hiddenWindows in the order of kSevenWindows. They are not the rectangle
        // slots: the modifiers panel is flag 2 but slot 7.
        const int flag[] = {5, 4, 0, 1, 6, 2, 8};
        if (s.hiddenWindows[flag[k]]) continue;
        ScreenRect r = s.rects[kSlotOf[k]];
        EXPECT_GT(r.Width(), 80) << k;
        EXPECT_GT(r.Height(), 60) << k;
        // The full rectangle must fit the area even for a panel that starts rolled up, so this
        // comes before the height is cut.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.right && r.bottom <= area.bottom) << k;
        const int height[] = {0, 75, 0, 100, 50, 237, 0};  // rolled up; 0: never rolls up
        // A panel that would be rolled up is reduced to the strip the user sees before overlaps
        // are tested, so full-size rectangles may overlap in zoomed schemes.
        if (!s.openedWindows && s.keepOpen[kSlotOf[k]] == 0 && height[k] > 0) {
          r.bottom = r.top + height[k];
          if (kSevenWindows[k] == WindowId::ModifiersPanel) r.right = r.left + 86;
        }
        // Each window is compared with those already placed and then joins them, which tests every
        // pair once.
        for (const ScreenRect& other : seen) EXPECT_FALSE(Overlap(r, other)) << k;
        seen.push_back(r);
      }
    }
  }
}

TEST(LayoutSwitches, EachWindowIsShownAndHiddenByItsEntry) {
  struct Case {
    int command;
    WindowId window;
    int flag;
  };
  // The menu command, the window it switches and that window's flag in hiddenWindows. The tests
  // above use some of these command numbers directly.
  const Case cases[] = {{32820, WindowId::View3D, 0},         {32826, WindowId::ObjectsPanel, 1},
                        {32827, WindowId::ModifiersPanel, 2}, {32828, WindowId::TexturePanel, 4},
                        {32822, WindowId::TextureView, 5},    {32823, WindowId::MaterialPanel, 6},
                        {32829, WindowId::TrackerPanel, 8},   {33030, WindowId::SamplePanel, 9}};
  StartedEditor e(test::TempFolder("state"));
  StartEditor(e.app, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The default scheme shows all of these windows, so the first run of a command hides and the
    // second shows.
    ASSERT_TRUE(e.Shown(c.window));
    ASSERT_TRUE(e.ui.MenuCheck(c.command));
    ASSERT_TRUE(RunCommand(e.app, c.command));
    EXPECT_FALSE(e.Shown(c.window));
    EXPECT_FALSE(e.ui.MenuCheck(c.command));
    EXPECT_EQ(e.layout().hiddenWindows[c.flag], 1);
    ASSERT_TRUE(RunCommand(e.app, c.command));
    EXPECT_TRUE(e.Shown(c.window));
    EXPECT_TRUE(e.ui.MenuCheck(c.command));
    EXPECT_EQ(e.layout().hiddenWindows[c.flag], 0);
  }
  // 32777 is the command that loads a pack, used by LoadThroughDialog below.
  EXPECT_FALSE(RunLayoutCommand(e.app, 32777)) << "not a layout command";

  // A scheme stores which windows are hidden; the sample panel is not placed by schemes.
  ASSERT_TRUE(RunCommand(e.app, 32826));
  ASSERT_TRUE(RunCommand(e.app, 33030));
  ASSERT_TRUE(RunCommand(e.app, kSaveSchemeCommand));
  EXPECT_FALSE(e.Shown(WindowId::ObjectsPanel)) << "hidden again after the save";
  // Both panels are shown again so that the load has something to change. Only the objects panel
  // goes back to hidden; if schemes covered the sample panel, it would be hidden here too.
  ASSERT_TRUE(RunCommand(e.app, 32826));
  ASSERT_TRUE(RunCommand(e.app, 33030));
  ASSERT_TRUE(RunCommand(e.app, kLoadSchemeCommand));
  EXPECT_FALSE(e.Shown(WindowId::ObjectsPanel));
  EXPECT_FALSE(e.ui.MenuCheck(32826));
  EXPECT_TRUE(e.Shown(WindowId::SamplePanel));
  EXPECT_TRUE(e.ui.MenuCheck(33030));
  EXPECT_EQ(e.layout().hiddenWindows[9], 0);
}

// ---- recent packs --------------------------------------------------------------------------------

std::vector<std::string> RecentMenu(const HeadlessUi& ui) {
  std::vector<std::string> out;
  for (const MenuEntry& m : ui.MenuEntries(MenuId::File))
    if (m.command >= kFirstRecentCommand && m.command < kFirstRecentCommand + kRecentEntries) {
      // The position in the list is the command minus kFirstRecentCommand, so a gap or a swap in
      // the menu would open the wrong pack.
      EXPECT_EQ(m.command, kFirstRecentCommand + int(out.size())) << "entries in order";
      out.push_back(m.text);
    }
  return out;
}

std::string RecentImage(std::vector<std::string> entries, char count) {
  std::string image(kRecentFileBytes, '\0');
  // Each entry has 100 bytes, padded with zeros, so the third starts at 200. A text of exactly 100
  // characters fills its place and leaves no zero to end it.
  for (size_t i = 0; i < entries.size(); ++i) image.replace(i * 100, entries[i].size(), entries[i]);
  // The number of entries is stored as a character, '3' rather than 3, right after the four
  // places.
  image[400] = count;
  return image;
}

// "Load pack…" with the path chosen in its dialog.
void LoadThroughDialog(StartedEditor& e, const std::string& path) {
  // The answer is queued before the command runs because the headless dialog takes its path from
  // this list.
  e.ui.fileAnswers.push_back(path);
  ASSERT_TRUE(RunCommand(e.app, 32777));
  // A fatal assertion leaves only this helper; the calling test goes on with its next line.
  ASSERT_STREQ(e.editor().packPath, path.c_str());
}

TEST(RecentPacks, ThreeLoadsListTheNewestFirstAndEntriesTradePlaces) {
  StartedEditor e(test::TempFolder("state"));
  const test::ShortFolder packs;
  const std::string& dir = packs.path;
  // The packs hold 1, 2 and 3 objects, so the object count tells which one is open.
  const std::string a = test::MakePack(dir + "A.tsc", 1), b = test::MakePack(dir + "B.tsc", 2),
                    c = test::MakePack(dir + "C.tsc", 3);
  StartEditor(e.app, {});
  EXPECT_TRUE(RecentMenu(e.ui).empty());
  for (const std::string& p : {a, b, c}) LoadThroughDialog(e, p);
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{c, b, a}));
  const std::string rf = test::ReadFile(e.state + "rf.tmp");
  ASSERT_EQ(rf.size(), kRecentFileBytes);
  EXPECT_EQ(rf.back(), '3');
  EXPECT_EQ(rf, RecentImage({c, b, a}, '3'));

  ASSERT_TRUE(RunCommand(e.app, kFirstRecentCommand + 2));  // entry 3: A
  EXPECT_EQ(e.project().objectCount[0], 1) << "A is open";
  EXPECT_STREQ(e.editor().packPath, a.c_str());
  // The chosen entry trades places with the first: {c, b, a} becomes {a, b, c}. Moving it to the
  // front and shifting the others would give {a, c, b}.
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(test::ReadFile(e.state + "rf.tmp"), RecentImage({a, b, c}, '3'));

  // Entry 1 opens its pack and changes nothing: the file is not even written.
  std::filesystem::remove(e.state + "rf.tmp");
  // A count no pack here has. Its return to 1 shows that the pack was really read again although
  // it was already open.
  e.project().objectCount[0] = 9;
  ASSERT_TRUE(RunCommand(e.app, kFirstRecentCommand));
  EXPECT_EQ(e.project().objectCount[0], 1);
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{a, b, c}));
  EXPECT_FALSE(std::filesystem::exists(e.state + "rf.tmp"));

  // A pack chosen in the dialog that is already listed takes its entry's place, not a second one.
  LoadThroughDialog(e, c);
  // The list was {a, b, c}, so c trades places with a just as if it had been picked from the menu,
  // and the count stays 3.
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{c, b, a}));
  EXPECT_EQ(e.layout().recentCount, 3);

  // The next start reads the list back.
  StartedEditor again(e.state);
  StartEditor(again.app, {});
  EXPECT_EQ(RecentMenu(again.ui), (std::vector<std::string>{c, b, a}));
}

TEST(RecentPacks, TheListFileIsOutsideInput) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  const std::string cut(100, 'x');
  // Unusable entries are dropped and the later ones close up: {"a", cut, "c"} gives {"a", "c"}. A
  // count above four is held at four, one that is no digit gives an empty list, and bytes after
  // the image are ignored. A file even one byte short is rejected whole.
  const Case cases[] = {
      {"short", RecentImage({"a.tsc"}, '1').substr(0, 400), {}},
      {"count above four", RecentImage({"a", "b", "c", "d"}, '9'), {"a", "b", "c", "d"}},
      {"an entry without its zero", RecentImage({"a", cut, "c"}, '3'), {"a", "c"}},
      {"an empty entry", RecentImage({"", "b"}, '2'), {"b"}},
      {"a count that is no digit", RecentImage({"a"}, 'x'), {}},
      {"entries past the count", RecentImage({"a", "b"}, '1'), {"a"}},
      {"longer than the list", RecentImage({"a"}, '1') + "trailing", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartedEditor e(test::TempFolder("state"));
    test::WriteFile(e.state + "rf.tmp", c.bytes);
    StartEditor(e.app, {});
    EXPECT_EQ(RecentMenu(e.ui), c.want);
    // The count in memory follows the entries that were accepted, not the character in the file.
    EXPECT_EQ(e.layout().recentCount, int(c.want.size()));
  }
  // Four entries stay four.
  StartedEditor e(test::TempFolder("state"));
  test::WriteFile(e.state + "rf.tmp", RecentImage({"a", "b", "c", "d"}, '9'));
  StartEditor(e.app, {});
  const test::ShortFolder packs;
  LoadThroughDialog(e, test::MakePack(packs.path + "new.tsc", 1));
  // The list is full, so the new pack pushes one entry out instead of growing the list.
  EXPECT_EQ(RecentMenu(e.ui).size(), 4u);
  EXPECT_EQ(test::ReadFile(e.state + "rf.tmp").back(), '4');
}

TEST(RecentPacks, TheCommandLinePackComesFirstAndNothingIsLost) {
  StartedEditor e(test::TempFolder("state"));
  const test::ShortFolder packs;
  const std::string& dir = packs.path;
  const std::string x = test::MakePack(dir + "x.tsc", 1), y = test::MakePack(dir + "y.tsc", 1);
  const std::string cmd = test::MakePack(dir + "with blanks in it.tsc", 4);
  test::WriteFile(e.state + "rf.tmp", RecentImage({x, y}, '2'));
  StartEditor(e.app, {});
  ASSERT_TRUE(OpenPackFromCommandLine(e.app, cmd));
  EXPECT_EQ(e.project().objectCount[0], 4);
  // A pack not yet listed goes to the front and shifts the others down, unlike a listed one, which
  // trades places.
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{cmd, x, y}));
  EXPECT_EQ(test::ReadFile(e.state + "rf.tmp"), RecentImage({cmd, x, y}, '3'));

  // A path longer than an entry's 100 bytes opens but is not listed: cut, it would open another
  // file.
  const std::string longPath = test::MakePack(test::TempFolder(std::string(60, 'l')) + "long.tsc", 2);
  // Guards the test itself: with its closing zero an entry has room for 99 characters, so a
  // shorter path would not reach the case meant here.
  ASSERT_GE(longPath.size(), 100u);
  ASSERT_TRUE(OpenPackFromCommandLine(e.app, longPath));
  EXPECT_EQ(e.project().objectCount[0], 2);
  EXPECT_STREQ(e.editor().packPath, longPath.c_str());
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{cmd, x, y}));
  // Puts a listed pack back as the open one, so the failed open below has a known path to leave
  // unchanged.
  ASSERT_TRUE(OpenPackFromCommandLine(e.app, cmd));

  // A pack that cannot be read: the message, and nothing else changes.
  e.ui.shown.clear();
  EXPECT_FALSE(OpenPackFromCommandLine(e.app, dir + "none.tsc"));
  // Exactly one message, counted from the list cleared just before.
  ASSERT_EQ(e.ui.shown.size(), 1u);
  EXPECT_NE(e.ui.shown[0].text.find("none.tsc"), std::string::npos);
  EXPECT_STREQ(e.editor().packPath, cmd.c_str());
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{cmd, x, y}));
}

TEST(RecentPacks, AnEntryThatCannotBeOpenedChangesNothing) {
  StartedEditor e(test::TempFolder("state"));
  const test::ShortFolder packs;
  const std::string& dir = packs.path;
  const std::string a = test::MakePack(dir + "a.tsc", 2);
  // The second entry names a pack that is never created. The list is read without checking that
  // its files exist, so the failure comes only when the entry is chosen.
  test::WriteFile(e.state + "rf.tmp", RecentImage({a, dir + "gone.tsc"}, '2'));
  StartEditor(e.app, {});
  // Opens a real pack first, so that there is an open path and an object count for the failed
  // entry to leave alone.
  ASSERT_TRUE(RunCommand(e.app, kFirstRecentCommand));
  ASSERT_TRUE(RunCommand(e.app, kFirstRecentCommand + 1));
  ASSERT_EQ(e.ui.shown.size(), 1u);
  EXPECT_NE(e.ui.shown[0].text.find("gone.tsc"), std::string::npos);
  EXPECT_STREQ(e.editor().packPath, a.c_str()) << "Save pack still writes to the pack that is open";
  EXPECT_EQ(e.project().objectCount[0], 2);
  // The entry that failed neither trades places nor leaves the list.
  EXPECT_EQ(RecentMenu(e.ui), (std::vector<std::string>{a, dir + "gone.tsc"}));
  // Only two entries are listed, yet the fourth command still counts as handled. The message count
  // below stays at 1, so it does not report an error either.
  EXPECT_TRUE(RunCommand(e.app, kFirstRecentCommand + 3)) << "an entry not listed does nothing";
  EXPECT_EQ(e.ui.shown.size(), 1u);
}

}  // namespace
}  // namespace terra
