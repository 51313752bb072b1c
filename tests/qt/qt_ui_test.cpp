// The Ui on real widgets: it answers as the headless model does, draws frames when the loop turns
// and never inside a call into the core, and the editor program's command line and screenshot.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <filesystem>
#include <set>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>

#include "platform/image_file.h"
#include "platform/qt/editor_start.h"
#include "platform/qt/qt_ui.h"
#include "platform/window_arrangement.h"
#include "editor_on_widgets.h"
#include "test_panel.h"
#include "test_paths.h"

namespace terra::qt {
namespace {

// One script of setter calls runs on both implementations, and the queries afterwards compare
// their answers. Some answers are also held against fixed values, since two models that share the
// same mistake would still agree with each other.
TEST(QtUi, AnswersAsTheHeadlessModelDoes) {
  Application app;
  QtUi qt(app, &test::TestLookup);
  qt.mainWindow().resize(1000, 700);
  // Showing the window makes Qt create the native window behind it. Without that, windowHandle()
  // further down would be null and the title check could not run.
  qt.mainWindow().show();
  HeadlessUi headless;
  const WindowId o = WindowId::ObjectsPanel;
  // The casts give both pointers the one type that a braced list in a range-for needs, and they
  // send every call through the Ui interface.
  for (Ui* ui : {static_cast<Ui*>(&qt), static_cast<Ui*>(&headless)}) {
    ui->SetText(o, 11, "42");
    ui->SetText(o, 20, "3 objects");
    ui->SetCheck(o, 14, true);
    ui->SetItems(o, 15, {"sphere", "cube", "torus"});
    ui->SelectItem(o, 15, 2);
    ui->SetItems(o, 16, {"0", "1"});
    ui->SelectItem(o, 16, 5);  // outside: none
    ui->SetRange(o, 17, 0, 10);
    // The position lies outside the range just set, so it must come back as the upper end: 20 in
    // 0..10 reads as 10. The range has to be set first for this to be tested.
    ui->SetPosition(o, 17, 20);
    ui->SetControlVisible(o, 19, false);
    ui->SetMenuCheck(32785, true);
    ui->SetMenuCheck(32954, false);
    ui->AppendMenuEntry(MenuId::Scenes, 32955, "1");
    ui->SetMenuCheck(32955, true);
    // Added and taken away again by command number alone, so the compared Scenes lists must still
    // hold 32955 with its mark but no 32956.
    ui->AppendMenuEntry(MenuId::Scenes, 32956, "2");
    ui->RemoveMenuEntry(32956);
    ui->SetWindowTitle(WindowId::View3D, "3d view : angle xz: 0 scene:1 camera:0");
    // Qt reads [*] in a window title as the place for its modified mark and does not display it
    // literally. A path holding these three characters must survive both in the answer and in the
    // native title.
    ui->SetWindowTitle(WindowId::Main, "/packs/[*]demo.tsc");
    ui->ShowWindow(WindowId::ModifiersPanel, false);
    ui->SetWindowRect(WindowId::TrackerPanel, {10, 20, 310, 220});
  }
  EXPECT_EQ(qt.Text(o, 11), headless.Text(o, 11));
  EXPECT_EQ(qt.Text(o, 20), "3 objects");
  EXPECT_EQ(qt.Check(o, 14), headless.Check(o, 14));
  EXPECT_EQ(qt.Items(o, 15), headless.Items(o, 15));
  EXPECT_EQ(qt.SelectedItem(o, 15), 2);
  EXPECT_EQ(qt.SelectedItem(o, 16), headless.SelectedItem(o, 16));
  EXPECT_EQ(qt.Position(o, 17), headless.Position(o, 17));
  EXPECT_EQ(qt.Position(o, 17), 10);
  EXPECT_FALSE(qt.ControlVisible(o, 19));
  EXPECT_TRUE(qt.ControlVisible(o, 11));
  EXPECT_TRUE(qt.MenuCheck(32785));
  EXPECT_FALSE(qt.MenuCheck(32954));
  // Flattens entries to text, so that whole menus compare as vectors and a failure prints
  // readably. Command 32955 with text "1" and a mark becomes "32955 1 *".
  auto described = [](const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(std::to_string(e.command) + " " + e.text + (e.checked ? " *" : ""));
    return out;
  };
  EXPECT_EQ(described(qt.MenuEntries(MenuId::Scenes)), described(headless.MenuEntries(MenuId::Scenes)));
  EXPECT_EQ(described(qt.MenuEntries(MenuId::Windows)), described(headless.MenuEntries(MenuId::Windows)));
  EXPECT_EQ(qt.WindowTitle(WindowId::View3D), headless.WindowTitle(WindowId::View3D));
  EXPECT_EQ(qt.WindowTitle(WindowId::Main), "/packs/[*]demo.tsc");
  // As the window system shows it: not Qt's marker of the modified state.
  ASSERT_NE(qt.mainWindow().windowHandle(), nullptr);
  EXPECT_EQ(qt.mainWindow().windowHandle()->title(), "/packs/[*]demo.tsc");
  EXPECT_FALSE(qt.IsWindowShown(WindowId::ModifiersPanel));
  EXPECT_TRUE(qt.IsWindowShown(WindowId::ObjectsPanel));
  // The parentheses around the rectangle are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(qt.WindowRect(WindowId::TrackerPanel), (ScreenRect{10, 20, 310, 220}));
  // What the widgets show.
  auto* x = qt.mainWindow().findChild<QLineEdit*>("c11");
  // Widgets are found by object name, "c" followed by the control id. The test stops here on null,
  // because the next line dereferences the pointer.
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->text(), "42");
  EXPECT_EQ(qt.mainWindow().subWindow(WindowId::View3D)->windowTitle(),
            "3d view : angle xz: 0 scene:1 camera:0");
  // Controls a panel does not have answer as empty ones.
  EXPECT_EQ(qt.Text(o, 4242), "");
  EXPECT_EQ(qt.SelectedItem(WindowId::TexturePanel, 1038), -1);
}

// The checks depend on each other. Areas that add up to the work area show a gapless tiling only
// because overlaps are ruled out as well; otherwise an overlap could make up for a gap of the same
// size.
TEST(QtUi, TheDefaultArrangementTilesTheWorkArea) {
  Application app;
  QtUi qt(app, &test::TestLookup);
  qt.mainWindow().resize(1600, 1000);
  qt.mainWindow().show();
  // Delivers the pending show, resize and layout events, so that the arrangement is made for the
  // window's settled size.
  QApplication::processEvents();
  ArrangeWindows(qt);
  const ScreenRect work = qt.WorkArea();
  EXPECT_GT(work.Width(), 1200);
  const auto places = DefaultArrangement(work);
  long area = 0;
  for (int i = 1; i < kWindowCount; ++i) {
    SCOPED_TRACE(i);
    const ScreenRect r = qt.WindowRect(WindowId(i));
    EXPECT_EQ(r, places[size_t(i)]);
    EXPECT_TRUE(qt.IsWindowShown(WindowId(i)));
    EXPECT_GE(r.left, work.left);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    area += long(r.Width()) * r.Height();
    // Comparing only with lower numbers visits each pair once: window 3 is held against 1 and 2.
    for (int j = 1; j < i; ++j) {  // no two windows overlap
      const ScreenRect s = qt.WindowRect(WindowId(j));
      // Shared edges count as apart, as neighbours in a tiling touch: spans 0..10 and 10..20 do
      // not overlap. One separating side is enough.
      const bool apart = r.right <= s.left || s.right <= r.left || r.bottom <= s.top || s.bottom <= r.top;
      EXPECT_TRUE(apart) << "windows " << i << " and " << j;
    }
  }
  EXPECT_EQ(area, long(work.Width()) * work.Height());  // and together they cover it
}

// Starts the core without a pack and shows the window, but does not turn the event loop. A test
// therefore begins with the picture still null, which the frame test relies on.
struct Started : test::EditorOnWidgets {
  Started() : EditorOnWidgets(&test::TestLookup) {
    startCore();
    ui.mainWindow().show();
  }
  const QImage& viewPicture() { return ui.mainWindow().picture(WindowId::View3D)->picture(); }
};

// The frame counter tells the cases apart: three requests in a row raise it by one, a request
// inside runCore raises it only after the call has returned, and an idle turn leaves it alone.
TEST(QtUi, FramesAreDrawnWhenTheLoopTurnsOncePerBurstOfRequests) {
  Started s;
  ASSERT_TRUE(s.viewPicture().isNull());
  s.ui.RequestFrame();
  s.ui.RequestFrame();
  s.ui.RequestFrame();
  EXPECT_TRUE(s.viewPicture().isNull());  // not while the caller still runs
  QApplication::processEvents();
  EXPECT_EQ(s.ui.framesDrawn(), 1);
  // The size is the small device that startCore asks for, not the size of the view on screen.
  EXPECT_EQ(s.viewPicture().size(), QSize(64, 48));

  // A request made inside a call into the core waits until the core has returned, even when an
  // event loop runs in between (a message box, a file dialog).
  s.ui.runCore([&] {
    // The loop is turned twice, so that a request which merely puts itself off by one turn would
    // be caught drawing inside the call.
    s.ui.RequestFrame();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(s.ui.framesDrawn(), 1);
  });
  QApplication::processEvents();
  // The request held back during the call was kept, not dropped: the count goes from 1 to 2
  // without a new request.
  EXPECT_EQ(s.ui.framesDrawn(), 2);
  QApplication::processEvents();
  EXPECT_EQ(s.ui.framesDrawn(), 2);  // nothing asked, nothing drawn
}

// Bare words are joined with a space into one pack name, so "my" and "pack.tsc" give "my
// pack.tsc". The option may stand before or after the pack, and after "--" a leading dash belongs
// to the name.
TEST(EditorArguments, OnePackAndTheScreenshotOption) {
  struct Case {
    std::vector<const char*> args;
    const char* pack;
    const char* screenshot;
    const char* error;  // "" when the line is good
  };
  const Case cases[] = {
      {{}, "", "", ""},
      {{"demo.tsc"}, "demo.tsc", "", ""},
      {{"my packs/a b.tsc"}, "my packs/a b.tsc", "", ""},
      {{"--screenshot", "out.png"}, "", "out.png", ""},
      {{"--screenshot", "out.png", "demo.tsc"}, "demo.tsc", "out.png", ""},
      {{"demo.tsc", "--screenshot", "out.png"}, "demo.tsc", "out.png", ""},
      {{"--", "-odd.tsc"}, "-odd.tsc", "", ""},
      {{"--screenshot"}, "", "", "--screenshot needs the file to write"},
      {{"--fullscreen"}, "", "", "unknown option --fullscreen"},
      {{"my", "pack.tsc", "--screenshot", "s.png"}, "my pack.tsc", "s.png", ""},
  };
  for (const Case& c : cases) {
    // Entry 0 is the program's name, as in main. The vector has no closing null pointer, so the
    // parser must go by the count it is given.
    std::vector<char*> argv{const_cast<char*>("terramolder")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    const EditorArguments a = ParseEditorArguments(int(argv.size()), argv.data());
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(a.error, c.error);
    // For a refused line only the error text is compared; what the other fields hold then is left
    // open.
    if (*c.error) continue;
    EXPECT_EQ(a.pack, c.pack);
    EXPECT_EQ(a.screenshot, c.screenshot);
  }
}

// ---- the program ---------------------------------------------------------------------------

struct EditorRun {
  // The exit code, or -1 when the process crashed, a value that none of the tests expects.
  int status;
  std::string output;
};

// Runs the built program as a child process and waits for it. The arguments go over as a list, so
// paths with spaces need no quoting. The folder must end with a slash, because the names below are
// appended directly.
EditorRun Editor(const QStringList& args, const std::string& folder) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TERRAMOLDER_NO_REGISTER", "1");
  env.insert("TERRAMOLDER_STATE_DIR", QString::fromStdString(folder + "state"));
  // Points the user's data folder into the test's own, so that a registration made despite the
  // switch above would show up there and not in the real home.
  env.insert("XDG_DATA_HOME", QString::fromStdString(folder + "data"));
  p.setProcessEnvironment(env);
  // Error output joins standard output, so a single search finds a message whichever stream it was
  // written to. This has to be set before the start.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QString::fromStdString(terra::test::BinaryPath("bin/terramolder")), args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

TEST(EditorProgram, ScreenshotShowsTheLoadedPack) {
  const std::string folder = terra::test::TempFolder("shot");
  const std::string out = folder + "editor.png";
  const EditorRun r = Editor({"--screenshot", QString::fromStdString(out),
                        QString::fromStdString(terra::test::SourcePath("examples/demo.tsc"))},
                       folder);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("wrote " + out), std::string::npos) << r.output;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // ReadPng returns its error text; an empty one means the picture was read.
  ASSERT_EQ(ReadPng(out, width, height, rgba), "");
  EXPECT_GT(width, 600);
  EXPECT_GT(height, 400);
  // The 3D view (top left) shows the scene: many colours, not one background.
  std::set<uint32_t> colours;
  // Samples only a part of the upper left, in proportion to the picture: at a height of 900 these
  // are rows 90 to 299.
  for (int y = height / 10; y < height / 3; ++y)
    for (int x = width / 20; x < width / 3; ++x) {
      // Pixels lie row by row, four bytes each: in a picture 800 wide, x 40 and y 50 start at byte
      // (50 * 800 + 40) * 4 = 160160.
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      // Packs red, green and blue into one number and leaves alpha out, so 255, 128, 0 becomes
      // 0xFF8000 and the set counts distinct colours.
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 50u);
  EXPECT_FALSE(std::filesystem::exists(folder + "data"));  // registration was switched off
}

// Status 2 stands for command lines refused as such, including a picture that would replace its
// own pack; status 1 for a pack or output file that fails.
TEST(EditorProgram, FailuresAreSaidAndEndWithAStatus) {
  const std::string folder = terra::test::TempFolder("fail");
  struct Case {
    const char* name;
    QStringList args;
    int status;
    // Text the output must contain. One row points into the folder string, which therefore has to
    // outlive the table.
    const char* says;
  };
  const QString shot = QString::fromStdString(folder + "x.png");
  // Works on a copy, because one case names the pack as its own output. Comparing the copy with
  // the example at the end shows that it was left untouched.
  const std::string pack = terra::test::WriteFile(folder + "e.tsc", terra::test::ReadFile(terra::test::SourcePath("examples/demo.tsc")));
  const Case cases[] = {
      {"folder as output", {"--screenshot", QString::fromStdString(folder)}, 1, folder.c_str()},
      {"missing pack", {"--screenshot", shot, QString::fromStdString(folder + "none.tsc")}, 1, "none.tsc"},
      {"unknown option", {"--fast"}, 2, "unknown option --fast"},
      {"picture over the pack", {"--screenshot", QString::fromStdString(pack), QString::fromStdString(pack)}, 2,
       "e.tsc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorRun r = Editor(c.args, folder);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  EXPECT_EQ(terra::test::ReadFile(pack), terra::test::ReadFile(terra::test::SourcePath("examples/demo.tsc")));
}

TEST(Help, TheIndexAndEveryPageItLinksToStandBesideTheProgram) {
  const std::string index = terra::test::ReadFile(terra::test::BinaryPath("bin/help.html"));
  ASSERT_NE(index.find("<h1>Terramolder</h1>"), std::string::npos);
  std::set<std::string> linked;
  // Skips the six characters of href=" and takes everything up to the next quote. For help.css
  // found at 10, the value starts at 16, the quote is at 24, and the length is 24 - 6 - 10 = 8.
  // The set drops repeated links.
  for (size_t at = index.find("href=\""); at != std::string::npos; at = index.find("href=\"", at + 1))
    linked.insert(index.substr(at + 6, index.find('"', at + 6) - at - 6));
  const std::set<std::string> want = {"help.css",          "main_window.html",  "panels.html", "view3d.html",
                                      "texture_panel.html", "sample_panel.html", "layouts.html"};
  // Equality works both ways: a page missing from the index fails, and so does a new link not yet
  // listed above.
  EXPECT_EQ(linked, want);
  for (const std::string& page : linked) {
    EXPECT_TRUE(std::filesystem::is_regular_file(terra::test::BinaryPath("bin/" + page))) << page;
    // Every page shares the index's style sheet.
    if (page.ends_with(".html")) {
      EXPECT_NE(terra::test::ReadFile(terra::test::BinaryPath("bin/" + page)).find("href=\"help.css\""),
                std::string::npos)
          << page;
    }
  }
}

}  // namespace
}  // namespace terra::qt
