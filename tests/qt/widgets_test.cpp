// The widgets on their own, over a sink that records what they report: panels built from a
// template, the menu bar from menu 109, the picture windows, the sub-windows' close boxes.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "platform/qt/input_events.h"
#include "platform/qt/main_window.h"
#include "recorder.h"
#include "test_panel.h"

namespace terra::qt {
namespace {

using test::Recorder;
using Log = std::vector<std::string>;

// Looks a control up by its object name, "c" and the number, so 13 is found as c13. findChild also
// filters by type: a c13 that is no W counts as absent. A miss is recorded as a failure but null
// is still returned, because EXPECT_NE does not stop the test.
template <class W>
W* Control(QWidget* panel, int id) {
  W* w = panel->findChild<W*>(QStringLiteral("c%1").arg(id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// A shown, active panel, so that focus and key events behave as on a screen.
struct ShownPanel {
  // Declared before the panel, whose initializer is handed it. Members are destroyed in reverse
  // order, so the sink also outlives the panel.
  Recorder events;
  PanelWidget panel{WindowId::ObjectsPanel, &test::TestPanel(), events};
  // Activation comes from the window system some time after the request, so the constructor waits
  // for it; setFocus() has its full effect only in an active window.
  ShownPanel() {
    panel.resize(500, 300);
    panel.show();
    panel.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
  }
};

// The objects made from the template are checked first, then their geometry, which has meaning
// only because the panel is shown and laid out by then.
TEST(PanelWidget, BuildsRowsOfControlsThatCarryTheirNumbers) {
  ShownPanel s;
  QWidget* p = &s.panel;
  struct Case {
    int id;
    const char* className;
  };
  const Case cases[] = {{11, "QLineEdit"}, {12, "QLineEdit"}, {13, "QPushButton"}, {14, "QCheckBox"},
                        {15, "QListWidget"}, {16, "QComboBox"}, {17, "QSlider"},
                        {18, "terra::qt::PictureBox"}, {19, "terra::qt::PictureBox"}, {20, "QLabel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget* w = Control<QWidget>(p, c.id);
    // Ends the test here on a missing control, since the next line would go through a null
    // pointer.
    ASSERT_NE(w, nullptr);
    // className() names the object's own class, so a Q_OBJECT subclass of QLineEdit would fail
    // here although Control<QLineEdit> would find it.
    EXPECT_STREQ(w->metaObject()->className(), c.className);
    // The number is kept twice: in the object name, which the lookup uses, and in this property.
    EXPECT_EQ(w->property("control").toInt(), c.id);
    EXPECT_TRUE(s.panel.hasControl(c.id));
  }
  // The label "x:" has the number -1 in the template, and that does not make it a control one can
  // address.
  EXPECT_FALSE(s.panel.hasControl(-1));
  // The template's texts: captions, a tooltip; a box's label stands before it, the box is empty.
  EXPECT_EQ(Control<QPushButton>(p, 13)->text(), "Go");
  EXPECT_EQ(Control<QCheckBox>(p, 14)->text(), "On");
  EXPECT_EQ(Control<QLineEdit>(p, 12)->text(), "");
  EXPECT_EQ(Control<QLineEdit>(p, 11)->toolTip(), "position x");
  EXPECT_EQ(Control<QSlider>(p, 17)->maximum(), 255);
  // Rows stand one under the other, a row's controls side by side in template order.
  auto top = [&](int id) { return Control<QWidget>(p, id)->geometry().center().y(); };
  // geometry() is relative to the parent widget, so these comparisons hold for controls that share
  // a parent.
  auto left = [&](int id) { return Control<QWidget>(p, id)->geometry().left(); };
  // top gives the vertical centre, not the upper edge, so controls of different heights in one row
  // still come out close together.
  EXPECT_NEAR(top(11), top(12), 6);
  EXPECT_LT(left(11), left(12));
  EXPECT_LT(top(11), top(13));
  EXPECT_LT(top(13), top(15));
  EXPECT_LT(top(15), top(17));
  EXPECT_LT(left(13), left(14));
  // width=6: six digits wide, not stretched over the row.
  EXPECT_LT(Control<QWidget>(p, 11)->width(), 150);
  // The labels before the edit box and the slider, left of them in their rows.
  auto captionLeftOf = [&](const char* text, int id) {
    // A caption is searched by its text among the panel's labels, and the first match decides. It
    // must end before the control's left edge, with the two vertical centres less than 8 pixels
    // apart.
    for (QLabel* l : p->findChildren<QLabel*>())
      if (l->text() == text)
        return l->geometry().right() < left(id) && std::abs(l->geometry().center().y() - top(id)) < 8;
    return false;
  };
  EXPECT_TRUE(captionLeftOf("start", 12));
  EXPECT_TRUE(captionLeftOf("Level", 17));
}

// The setters run first, then the widgets are inspected directly, then the getters are tried. The
// event log is compared once at the end, so a report caused by an earlier step would show up
// there.
TEST(PanelWidget, ShowsWhatIsSetAndNeverReportsItAsAnEdit) {
  ShownPanel s;
  PanelWidget& panel = s.panel;
  QWidget* p = &panel;
  EXPECT_TRUE(panel.setText(11, "-120"));
  EXPECT_TRUE(panel.setText(20, "ready"));
  EXPECT_TRUE(panel.setText(13, "Stop"));
  EXPECT_TRUE(panel.setCheck(14, true));
  EXPECT_TRUE(panel.setItems(15, {" 0007\tSetCam\t2,0,0,0", " 0008\tSetScn\t1,0,0,0", "last"}));
  EXPECT_TRUE(panel.selectItem(15, 1));
  EXPECT_TRUE(panel.setItems(16, {"solid", "add", "mul"}));
  EXPECT_TRUE(panel.selectItem(16, 2));
  // The range has to be set before the position: 80 lies inside the template's 0 to 255 and is cut
  // to 50 only because the maximum is 50 by then.
  EXPECT_TRUE(panel.setRange(17, 10, 50));
  EXPECT_TRUE(panel.setPosition(17, 80));  // held inside the range
  EXPECT_TRUE(panel.setControlVisible(19, false));
  QApplication::processEvents();

  EXPECT_EQ(Control<QLineEdit>(p, 11)->text(), "-120");
  EXPECT_EQ(Control<QLabel>(p, 20)->text(), "ready");
  EXPECT_EQ(Control<QPushButton>(p, 13)->text(), "Stop");
  EXPECT_TRUE(Control<QCheckBox>(p, 14)->isChecked());
  QListWidget* list = Control<QListWidget>(p, 15);
  // Stops on a wrong count, since item(0) is null for an empty list.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), " 0007\tSetCam\t2,0,0,0");  // tabs kept, drawn as columns
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(Control<QComboBox>(p, 16)->currentText(), "mul");
  EXPECT_EQ(Control<QSlider>(p, 17)->value(), 50);
  EXPECT_TRUE(Control<QWidget>(p, 19)->isHidden());

  // Read back through the same calls the core uses.
  std::string text;
  std::vector<std::string> items;
  int n = 0;
  bool b = false;
  // A getter returns whether the control was found and hands the value out through its second
  // argument, so both are checked.
  EXPECT_TRUE(panel.text(11, text));
  EXPECT_EQ(text, "-120");
  EXPECT_TRUE(panel.items(16, items));
  EXPECT_EQ(items, (std::vector<std::string>{"solid", "add", "mul"}));
  EXPECT_TRUE(panel.selectedItem(15, n));
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(panel.position(17, n));
  EXPECT_EQ(n, 50);
  EXPECT_TRUE(panel.controlVisible(19, b));
  EXPECT_FALSE(b);
  // A refill keeps a selection that is still inside, and drops one that is not.
  panel.setItems(15, {"a", "b"});
  // Row 1 is now "b" and stays current. The same list widget is read after both refills, so
  // setItems must replace its rows and not the widget.
  EXPECT_EQ(list->currentRow(), 1);
  panel.setItems(15, {"a"});
  // Row 1 no longer exists, and -1 is Qt's value for no current row; the selection does not fall
  // back to row 0.
  EXPECT_EQ(list->currentRow(), -1);
  // Unknown numbers are refused, so the Ui can say so.
  EXPECT_FALSE(panel.setText(999, "x"));
  EXPECT_FALSE(panel.text(999, text));

  // Focus passing through the box the core filled is no edit either.
  Control<QLineEdit>(p, 11)->setFocus();
  // Box 11 loses the focus here while it holds text that setText put there. Losing the focus
  // commits typed changes, so the panel must tell those from text it was given.
  Control<QLineEdit>(p, 12)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(s.events.Acts(), Log{});
}

// The actions go from control to control and the log is compared as a whole, so the order and the
// number of the reports are tested along with their text.
TEST(PanelWidget, UserEditsReportTheControlAndWhatHappened) {
  ShownPanel s;
  QWidget* p = &s.panel;
  s.panel.setItems(15, {"first", "second", "third"});
  s.panel.setItems(16, {"solid", "add"});
  // With entry 0 selected, the Down key further on has somewhere to go, from 0 to 1; without a
  // change of entry there would be no selection to report.
  s.panel.selectItem(16, 0);

  QLineEdit* x = Control<QLineEdit>(p, 11);
  x->setFocus();
  QTest::keyClicks(x, "12a-3");  // the number box takes digits, a minus only in front
  QTest::keyClick(x, Qt::Key_Return);
  // The a is refused, and so is the minus, which would stand after 12; what gets through is 1, 2
  // and 3.
  EXPECT_EQ(x->text(), "123");
  QTest::keyClick(x, Qt::Key_Return);  // nothing changed since: no second edit
  // Typing goes on at the end of the text, so 123 becomes 1235, not reported until the focus
  // leaves the box.
  QTest::keyClicks(x, "5");
  Control<QLineEdit>(p, 12)->setFocus();  // leaving a changed box commits it
  QTest::mouseClick(Control<QPushButton>(p, 13), Qt::LeftButton);
  QTest::mouseClick(Control<QCheckBox>(p, 14), Qt::LeftButton);
  QListWidget* list = Control<QListWidget>(p, 15);
  // The rows of a list are drawn on its viewport, so the click is sent there, and visualItemRect
  // gives its rectangle in viewport coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  // Row 2 is already current from the click before, so this adds a "double" line and no second
  // "selected".
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  QComboBox* combo = Control<QComboBox>(p, 16);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  QSlider* slider = Control<QSlider>(p, 17);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::mouseClick(Control<QWidget>(p, 18), Qt::LeftButton);

  // The two edits of box 11 come from the first Return and from the loss of focus; the second
  // Return leaves no line.
  const Log want = {"control objects 11 edited",  "control objects 11 edited",
                    "control objects 13 clicked", "control objects 14 clicked",
                    "control objects 15 selected", "control objects 15 double",
                    "control objects 16 selected", "control objects 17 moved",
                    "control objects 18 clicked"};
  EXPECT_EQ(s.events.Acts(), want);
  EXPECT_EQ(x->text(), "1235");
  EXPECT_TRUE(Control<QCheckBox>(p, 14)->isChecked());
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(combo->currentIndex(), 1);
  // One key step to the right from the template's minimum of 0.
  EXPECT_EQ(slider->value(), 1);
}

TEST(PanelWidget, AnEditStillInItsBoxIsCommittedOnRequest) {
  ShownPanel s;
  QLineEdit* x = Control<QLineEdit>(&s.panel, 11);
  x->setFocus();
  // Neither Return nor a loss of focus follows, so the 7 stands in the box while nothing has been
  // reported yet.
  QTest::keyClicks(x, "7");
  EXPECT_EQ(s.events.Acts(), Log{});
  s.panel.commitPendingEdit();  // a menu command is about to run
  s.panel.commitPendingEdit();  // and only once
  EXPECT_EQ(s.events.Acts(), Log{"control objects 11 edited"});
}

// A null template is accepted: no child widget is made, so a setter finds no control and returns
// false.
TEST(PanelWidget, AMissingTemplateGivesAnEmptyPanel) {
  Recorder events;
  PanelWidget panel(WindowId::TexturePanel, nullptr, events);
  EXPECT_TRUE(panel.findChildren<QWidget*>().isEmpty());
  EXPECT_FALSE(panel.setText(1038, "x"));
}

// ---- the main window ---------------------------------------------------------------------

struct Shown {
  // The same order rule as in ShownPanel: the sink must exist before the window is built and until
  // it is destroyed.
  Recorder events;
  MainWindow window{events, &test::TestLookup};
  Shown() {
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST(MainWindow, HoldsEveryWindowAsASubWindowWithItsTitle) {
  Shown s;
  EXPECT_EQ(s.window.windowTitle(), "TerramoldeR v.2.4 rc3");
  // The count of windows includes the main window, which holds the others and is no sub-window
  // itself, hence one less.
  EXPECT_EQ(s.window.area()->subWindowList().size(), kWindowCount - 1);
  struct Case {
    WindowId w;
    const char* title;
  };
  const Case cases[] = {{WindowId::View3D, "3d view"},
                        {WindowId::TextureView, "texture view"},
                        {WindowId::ObjectsPanel, "Test objects"},  // from its template
                        {WindowId::TexturePanel, "Texture editor"},
                        {WindowId::MaterialPanel, "Material editor"},
                        {WindowId::ModifiersPanel, "Modifiers"},
                        {WindowId::TrackerPanel, "Tracker (timeline)"},
                        {WindowId::SamplePanel, "Sample generator [BETA!]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_NE(s.window.subWindow(c.w), nullptr);
    EXPECT_EQ(s.window.subWindow(c.w)->windowTitle(), c.title);
    EXPECT_TRUE(s.window.subWindow(c.w)->isVisible());
  }
  EXPECT_NE(s.window.picture(WindowId::View3D), nullptr);
  EXPECT_NE(s.window.picture(WindowId::TextureView), nullptr);
  EXPECT_NE(s.window.panel(WindowId::ObjectsPanel), nullptr);
  // panel() answers null for a picture window, so a caller has to know the kind of window or check
  // the result.
  EXPECT_EQ(s.window.panel(WindowId::View3D), nullptr);
}

// The expected titles are read from the menu resource itself, so editing a title there does not
// break the test, while a title lost or out of order on the bar does.
TEST(MainWindow, TheMenuBarIsMenu109) {
  Shown s;
  QStringList titles;
  for (QAction* a : s.window.menuBar()->actions()) titles << a->text();
  QStringList want;
  for (const MenuItemTemplate& it : FindMenu(109)->items) want << QString::fromStdString(it.text);
  EXPECT_EQ(titles, want);
  CommandMenus& m = s.window.menus();
  // The resource's check marks: every Windows entry, scene "0".
  for (int command : {32820, 32826, 32827, 32828, 32822, 32823, 32829, 33030, 32954}) {
    SCOPED_TRACE(command);
    ASSERT_NE(m.action(command), nullptr);
    EXPECT_TRUE(m.action(command)->isChecked());
    // The mark is read in two ways, from the Qt action and through CommandMenus, and both must
    // agree.
    EXPECT_TRUE(m.check(command));
  }
  EXPECT_FALSE(m.action(32785)->isChecked());
  const std::vector<MenuEntry> scenes = m.entries(MenuId::Scenes);
  // Guards the indexing below. The three entries are "Add", "Del last scene" and "0", so index 2
  // is scene "0"; separators are not among them.
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0].text, "Add");
  EXPECT_EQ(scenes[2].command, 32954);
  // Create object's 28 entries live under Objects; its own entries are Delete ... Ungroup.
  EXPECT_EQ(m.entries(MenuId::Objects).front().text, "Delete object");
  EXPECT_NE(m.action(33040), nullptr);
}

TEST(MainWindow, ChoosingAnEntryRunsItsCommandAndLeavesTheMarkToTheCore) {
  Shown s;
  CommandMenus& m = s.window.menus();
  m.action(32826)->trigger();  // Windows > Objects
  m.action(32785)->trigger();  // View > Texture and Material autofocus
  m.action(32772)->trigger();  // Help, on the bar itself
  EXPECT_EQ(s.events.Acts(), (Log{"command 32826", "command 32785", "command 32772"}));
  // Qt flips the mark of a checkable action when it is triggered, yet 32826 must still be checked
  // afterwards. Choosing an entry only reports the command; the mark changes through setCheck.
  EXPECT_TRUE(m.action(32826)->isChecked());
  EXPECT_FALSE(m.action(32785)->isChecked());
  m.setCheck(32785, true);
  // Qt shows a mark only on a checkable action, so setCheck has to leave 32785 checkable as well
  // as checked.
  EXPECT_TRUE(m.action(32785)->isCheckable());
  EXPECT_TRUE(m.action(32785)->isChecked());
  m.setCheck(32826, false);
  EXPECT_FALSE(m.action(32826)->isChecked());
  m.setEnabled(32780, false);
  EXPECT_FALSE(m.action(32780)->isEnabled());
  // The double negative asks that the first File entry is still enabled: switching 32780 off must
  // not touch its neighbour.
  EXPECT_FALSE(m.entries(MenuId::File).front().enabled == false);  // Load pack… stays
}

TEST(MainWindow, EntriesAreAddedAndRemovedByCommand) {
  Shown s;
  CommandMenus& m = s.window.menus();
  m.append(MenuId::Scenes, 32955, "1");
  m.append(MenuId::Scenes, 32956, "2");
  m.append(MenuId::File, 32816, "/packs/R&D/demo.tsc");
  // Scene "0" starts out marked by the resource; after these two calls the star in the list below
  // stands at "2" instead.
  m.setCheck(32954, false);
  m.setCheck(32956, true);
  // Flattens a menu into its texts, with a star after a checked one, so a single comparison covers
  // order, wording and marks.
  auto texts = [&](MenuId id) {
    std::vector<std::string> out;
    for (const MenuEntry& e : m.entries(id)) out.push_back(e.text + (e.checked ? "*" : ""));
    return out;
  };
  EXPECT_EQ(texts(MenuId::Scenes), (std::vector<std::string>{"Add", "Del last scene", "0", "1", "2*"}));
  EXPECT_EQ(texts(MenuId::File).back(), "/packs/R&D/demo.tsc");
  // Qt takes a single "&" in an action's text as the mnemonic sign, so it is doubled there, while
  // entries() gives the path back as it was appended.
  EXPECT_EQ(m.action(32816)->text(), "/packs/R&&D/demo.tsc");  // shown with its "&", no mnemonic
  // The new entries are at the end of their menus, after the separators.
  QMenu* scenes = m.menu(MenuId::Scenes);
  EXPECT_EQ(scenes->actions().back(), m.action(32956));
  EXPECT_TRUE(m.action(32956)->isChecked());
  m.remove(32956);
  m.remove(32955);
  m.remove(12345);  // not there: nothing happens
  // Removing the marked scene "2" does not hand the mark back to "0": no star is left.
  EXPECT_EQ(texts(MenuId::Scenes), (std::vector<std::string>{"Add", "Del last scene", "0"}));
  EXPECT_EQ(m.action(32956), nullptr);
  // An entry appended at run time reports its command like those from the resource, and the
  // removals in the other menu have not disturbed it.
  m.action(32816)->trigger();
  EXPECT_EQ(s.events.Acts(), Log{"command 32816"});
}

// close() on a window first asks the sink, whose answer is allowClose, so the flag has to be set
// before each attempt.
TEST(MainWindow, CloseBoxesAskAndHideWithoutDestroying) {
  Shown s;
  QMdiSubWindow* objects = s.window.subWindow(WindowId::ObjectsPanel);
  s.events.allowClose = false;
  objects->close();
  EXPECT_TRUE(objects->isVisible());
  s.events.allowClose = true;
  objects->close();
  EXPECT_FALSE(objects->isVisible());
  // Comparing the pointer shows that the sub-window was kept and not built anew: a permitted close
  // does no more than hide it.
  EXPECT_EQ(s.window.subWindow(WindowId::ObjectsPanel), objects);
  objects->show();  // the same window comes back
  EXPECT_TRUE(objects->isVisible());
  s.events.allowClose = false;
  s.window.close();
  EXPECT_TRUE(s.window.isVisible());
  // There is one line for each close() call, whether it was allowed or refused; show() adds none.
  EXPECT_EQ(s.events.Acts(), (Log{"close objects", "close objects", "close main"}));
}

TEST(MainWindow, KeysNobodyTookAndTheEmptyAreaBelongToTheMainWindow) {
  Shown s;
  s.window.area()->setFocus();
  QTest::keyClick(s.window.area(), Qt::Key_Tab);  // the next scheme, not a focus move
  // Tab would normally move the focus in Qt. Here it is reported as key 9, and the area must still
  // have the focus afterwards.
  EXPECT_TRUE(s.window.area()->hasFocus());
  QTest::keyClick(&s.window, Qt::Key_F3);
  // Ctrl goes out as a key of its own, 17, with mod2 on its press and mod0 on its release; S, 83,
  // has mod2 both times.
  QTest::keyClick(&s.window, Qt::Key_S, Qt::ControlModifier);
  // The work area's empty background: a double click there is the main window's.
  s.window.area()->tileSubWindows();
  // Hiding is no close request, so no "close" line appears. With the sub-windows gone, the point
  // 20,30 lies on bare background.
  for (QMdiSubWindow* w : s.window.area()->subWindowList()) w->hide();
  QTest::mouseDClick(s.window.area()->viewport(), Qt::LeftButton, {}, QPoint(20, 30));
  const Log acts = s.events.Acts();
  // QTest presses and releases the modifier around the key, as a person does.
  const Log want = {"key main 9 mod0 down",   "key main 9 mod0 up",
                    "key main 114 mod0 down", "key main 114 mod0 up", "key main 17 mod2 down",
                    "key main 83 mod2 down",  "key main 83 mod2 up",  "key main 17 mod0 up",
                    "double main 20,30 b1 mod0"};
  EXPECT_EQ(acts, want);
}

// ---- the picture windows -----------------------------------------------------------------

TEST(PictureView, KeysPointerWheelAndMenusGoOutInTheViewsTerms) {
  Recorder events;
  PictureView view(WindowId::View3D, events);
  view.resize(400, 300);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  QTest::keyPress(&view, Qt::Key_Shift);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyRelease(&view, Qt::Key_Shift);
  QTest::keyClick(&view, Qt::Key_Tab);  // a key of the view, not a focus move
  // The keypad flag changes the code: this 5 goes out as 101, not as the 53 of the digit row.
  QTest::keyClick(&view, Qt::Key_5, Qt::KeypadModifier);
  QTest::keyClick(&view, Qt::Key_Z);
  QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
  // The release still reports b1, the button that went up, although none is held any more. Shift
  // is not passed this time, hence mod0 after the mod1 of the press.
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(12, 22));
  QTest::mouseDClick(&view, Qt::RightButton, {}, QPoint(30, 40));
  // The turn is in the angle delta, here -120 vertically, and the pixel delta is empty. No button
  // is held and Ctrl is, so the line reads b0 mod2, with the sign of the turn kept.
  QWheelEvent wheel(QPointF(50, 60), view.mapToGlobal(QPointF(50, 60)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  // Built by hand because the reason matters: Keyboard is what makes the line end in "keyboard"
  // instead of "mouse".
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 6), view.mapToGlobal(QPoint(5, 6)));
  QApplication::sendEvent(&view, &menu);
  EXPECT_TRUE(view.hasFocus());
  // keyClick with a modifier presses and releases that modifier around the key itself.
  const Log want = {"key 3d 16 mod1 down",     "key 3d 16 mod1 down",
                    "key 3d 37 mod1 down",     "key 3d 37 mod1 up",
                    "key 3d 16 mod0 up",       "key 3d 16 mod1 up",
                    "key 3d 9 mod0 down",      "key 3d 9 mod0 up",
                    "key 3d 101 mod0 down",    "key 3d 101 mod0 up",
                    "key 3d 90 mod0 down",     "key 3d 90 mod0 up",
                    "press 3d 10,20 b1 mod1",  "release 3d 12,22 b1 mod0",
                    "double 3d 30,40 b2 mod0",
                    "wheel 3d 50,60 b0 mod2 wheel-120", "context 3d 5,6 b0 mod0 keyboard"};
  EXPECT_EQ(events.Acts(), want);
}

TEST(PictureView, ThePictureFillsTheWindowKeepingItsAspect) {
  struct Case {
    QSize window, picture;
    QRect want;
  };
  // The tighter side sets the scale and the rest is split evenly. In a 200 by 100 window a 1024 by
  // 768 picture gets height 100 and width 100 * 1024 / 768 = 133, leaving 67 and so a left edge of
  // 33. A window or picture without area gives an empty rectangle, so no division by zero may
  // happen.
  const Case cases[] = {{{1024, 768}, {1024, 768}, {0, 0, 1024, 768}},
                        {{200, 100}, {1024, 768}, {33, 0, 133, 100}},
                        {{100, 200}, {64, 64}, {0, 50, 100, 100}},
                        {{0, 100}, {64, 64}, {}},
                        {{100, 100}, {0, 0}, {}}};
  for (const Case& c : cases) EXPECT_EQ(PictureRect(c.window, c.picture), c.want) << c.window.width();

  // Pixels as the core hands them: blue in the lowest byte, rows top first, a stride wider than
  // the picture.
  const uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0xDEAD, 0x000000FF, 0x00FFFFFF, 0xBEEF};
  // The stride is counted in pixels: with width 2 and stride 3, the second row starts at index 3,
  // and 0xDEAD and 0xBEEF are padding that must not reach the image.
  const QImage image = ImageOf({pixels, 2, 2, 3});
  ASSERT_EQ(image.size(), QSize(2, 2));
  // qRgb sets alpha to 255 while the source's top byte is 0, so that byte must be ignored and the
  // pixels taken as opaque.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_TRUE(ImageOf({nullptr, 2, 2, 2}).isNull());
  EXPECT_TRUE(ImageOf({pixels, 3, 1, 2}).isNull());  // a stride narrower than a row
}

TEST(InputEvents, KeyCodesOfTheViewsTables) {
  struct Case {
    int qtKey;
    bool keypad;
    int code;
  };
  // The keypad flag separates keys that share a Qt code, such as Plus, while Up gives the same
  // code either way. Plus and Equal are one key, an exclamation mark leads back to the digit 1 it
  // is typed with, and a key outside the tables gives 0.
  const Case cases[] = {{Qt::Key_A, false, 'A'},          {Qt::Key_9, false, '9'},
                        {Qt::Key_F5, false, key::F5},     {Qt::Key_F12, false, key::F12},
                        {Qt::Key_Space, false, key::Space}, {Qt::Key_Backspace, false, key::Backspace},
                        {Qt::Key_PageDown, false, key::PageDown}, {Qt::Key_Delete, false, key::Delete},
                        {Qt::Key_Plus, false, key::Plus}, {Qt::Key_Equal, false, key::Plus},
                        {Qt::Key_Minus, false, key::Minus}, {Qt::Key_Period, false, key::Period},
                        {Qt::Key_0, true, key::Numpad0},  {Qt::Key_7, true, key::Numpad0 + 7},
                        {Qt::Key_Plus, true, key::Add},   {Qt::Key_Minus, true, key::Subtract},
                        {Qt::Key_Asterisk, true, key::Multiply}, {Qt::Key_Slash, true, key::Divide},
                        {Qt::Key_Up, true, key::Up},      {Qt::Key_Exclam, false, '1'},
                        {Qt::Key_VolumeUp, false, 0}};
  for (const Case& c : cases) EXPECT_EQ(KeyCodeOf(c.qtKey, c.keypad), c.code) << std::hex << c.qtKey;
  // Flags are translated together, so a combination must come out as the combination of the core's
  // own bits.
  EXPECT_EQ(ModifiersOf(Qt::ShiftModifier | Qt::AltModifier), kShift | kAlt);
  EXPECT_EQ(ButtonsOf(Qt::LeftButton | Qt::MiddleButton), kLeftButton | kMiddleButton);
}

}  // namespace
}  // namespace terra::qt
