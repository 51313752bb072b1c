// The modal pieces of the Ui: message boxes with their button sets, the file dialogs with the
// filter line, the popup menus. Each is answered from a timer while it runs, as a person would.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>

#include <functional>

#include "platform/qt/qt_ui.h"
#include "test_panel.h"
#include "test_paths.h"

namespace terra::qt {
namespace {

// A modal window that never gets its answer would hold the test forever: after ten seconds of
// ticks the answering timer fails the test and closes whatever is up.
bool GaveUp(QTimer* timer, int& ticks) {
  if (++ticks < 1000) return false;
  ADD_FAILURE() << "the modal window never came up as expected";
  timer->stop();
  timer->deleteLater();
  if (QWidget* up = QApplication::activePopupWidget()) up->close();
  if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  return true;
}

// Runs `answer` on the modal dialog or popup once it is up.
void WhenUp(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer, ticks = 0]() mutable {
    if (GaveUp(timer, ticks)) return;
    QWidget* up = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                    : QApplication::activeModalWidget();
    if (!up || !up->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(up);
  });
  timer->start(10);
}

// Types a path into the file dialog's name box and presses its Open or Save button, as a person
// does; again on the next tick while the dialog is still up (the dialog reads its folder on a
// thread of its own, and a reply to the first look may still change what it shows).
void ChooseFile(const std::string& path, QStringList* filters = nullptr) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, path, filters, ticks = 0]() mutable {
    if (GaveUp(timer, ticks)) return;
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (filters) *filters = d->nameFilters();
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(d)->accept();
    if (!d->isVisible()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

struct Shown {
  Application app;
  QtUi ui{app, &test::TestLookup};
  Shown() {
    ui.mainWindow().resize(1000, 700);
    ui.mainWindow().show();
    ui.mainWindow().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&ui.mainWindow()));
  }
};

TEST(QtUiDialogs, MessageBoxesOfferTheirButtonsAndSayWhichWasChosen) {
  Shown s;
  struct Case {
    MessageButtons buttons;
    QMessageBox::StandardButton press;  // NoButton: closed with Escape
    MessageResult want;
  };
  const Case cases[] = {
      {MessageButtons::Ok, QMessageBox::Ok, MessageResult::Ok},
      {MessageButtons::OkCancel, QMessageBox::Cancel, MessageResult::Cancel},
      {MessageButtons::OkCancel, QMessageBox::NoButton, MessageResult::Cancel},
      {MessageButtons::YesNo, QMessageBox::Yes, MessageResult::Yes},
      {MessageButtons::YesNo, QMessageBox::No, MessageResult::No},
      {MessageButtons::YesNoCancel, QMessageBox::NoButton, MessageResult::Cancel},
      {MessageButtons::YesNoCancel, QMessageBox::No, MessageResult::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.buttons) * 10 + int(c.want));
    QString caption, text;
    int buttonCount = 0;
    WhenUp([&](QWidget* up) {
      auto* box = qobject_cast<QMessageBox*>(up);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      text = box->text();
      buttonCount = int(box->buttons().size());
      if (c.press == QMessageBox::NoButton) QTest::keyClick(box, Qt::Key_Escape);
      else box->button(c.press)->click();
    });
    const MessageResult r = s.ui.ShowMessage("Do yo want to clear <b>scene</b>?", "Attention!!!", c.buttons);
    EXPECT_EQ(r, c.want);
    EXPECT_EQ(caption, "Attention!!!");
    EXPECT_EQ(text, "Do yo want to clear <b>scene</b>?");  // plain text: a name is never markup
    EXPECT_EQ(buttonCount, c.buttons == MessageButtons::Ok ? 1 : c.buttons == MessageButtons::YesNoCancel ? 3 : 2);
  }
}

TEST(QtUiDialogs, FileDialogsShowTheFilterAndGiveThePathOrNothing) {
  Shown s;
  const std::string folder = terra::test::TempFolder("dialogs");
  const std::string pack = terra::test::WriteFile(folder + "a pack.tsc", "x");
  QStringList filters;
  ChooseFile(pack, &filters);
  EXPECT_EQ(s.ui.OpenFileDialog({"Terramolder complex pack", "*.tsc"}), pack);
  EXPECT_EQ(filters, QStringList{"Terramolder complex pack (*.tsc)"});

  WhenUp([&](QWidget* up) { qobject_cast<QDialog*>(up)->reject(); });
  EXPECT_EQ(s.ui.SaveFileDialog({"Terramolder scene layer", "*.tsl"}), std::nullopt);

  // "*.*" of the header export means every file, also one without a dot.
  ChooseFile(folder + "header", &filters);
  EXPECT_EQ(s.ui.SaveFileDialog({"Terramolder textures pack", "*.*"}), folder + "header");
  EXPECT_EQ(filters, QStringList{"Terramolder textures pack (*)"});
}

TEST(QtUiDialogs, PopupsReturnTheChosenCommandWithTheMarksOfTheMenuBar) {
  Shown s;
  // 109's popup is its Objects menu; its first entry opens "Create object".
  QStringList texts;
  WhenUp([&](QWidget* up) {
    auto* menu = qobject_cast<QMenu*>(up);
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << a->text();
    QTest::keyClick(menu, Qt::Key_Down);  // Create object
    QTest::keyClick(menu, Qt::Key_Down);  // Delete object
    QTest::keyClick(menu, Qt::Key_Down);  // Copy object
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_EQ(s.ui.PopupMenu(109, WindowId::View3D, 40, 50), 32811);
  EXPECT_EQ(texts.front(), "Create object");
  EXPECT_EQ(texts.back(), "Ungroup");
  WhenUp([&](QWidget* up) { QTest::keyClick(up, Qt::Key_Escape); });
  EXPECT_EQ(s.ui.PopupMenu(109, WindowId::View3D, 40, 50), 0);
  EXPECT_EQ(s.ui.PopupMenu(999, WindowId::View3D, 40, 50), 0);  // no such menu: nothing shown

  // A mark set through the Ui shows in a popup that carries the same command.
  s.ui.SetMenuCheck(32806, true);
  bool checked = false;
  WhenUp([&](QWidget* up) {
    for (QAction* a : qobject_cast<QMenu*>(up)->actions())
      if (a->data().toInt() == 32806) checked = a->isChecked();
    QTest::keyClick(up, Qt::Key_Escape);
  });
  s.ui.PopupMenu(109, WindowId::View3D, 0, 0);
  EXPECT_TRUE(checked);
}

TEST(QtUiDialogs, NobodyAtTheScreenGetsTheAnswersThatChangeNothing) {
  Shown s;
  s.ui.setUnattended(true);
  EXPECT_EQ(s.ui.ShowMessage("Do yo want to clear scene?", "Attention!!!", MessageButtons::OkCancel),
            MessageResult::Cancel);
  EXPECT_EQ(s.ui.ShowMessage("Save changes?", "Attention!!!", MessageButtons::YesNo), MessageResult::No);
  EXPECT_EQ(s.ui.ShowMessage("demo.tsc: refused", "error"), MessageResult::Ok);
  EXPECT_EQ(s.ui.errorsShown(), 1);
  EXPECT_EQ(s.ui.OpenFileDialog({"Terramolder complex pack", "*.tsc"}), std::nullopt);
  EXPECT_EQ(s.ui.PopupMenu(109, WindowId::View3D, 0, 0), 0);
}

TEST(QtUiDialogs, CursorsAndTheStatusLine) {
  Shown s;
  struct Case {
    int resource;
    Qt::CursorShape shape;
  };
  const Case cases[] = {{129, Qt::CrossCursor},     {152, Qt::SizeVerCursor}, {131, Qt::SizeAllCursor},
                        {151, Qt::SplitVCursor},    {136, Qt::PointingHandCursor}, {7, Qt::ArrowCursor}};
  for (const Case& c : cases) {
    s.ui.SetCursor(WindowId::View3D, c.resource);
    EXPECT_EQ(s.ui.mainWindow().windowWidget(WindowId::View3D)->cursor().shape(), c.shape) << c.resource;
  }
  s.ui.SetStatusText("winpos1.twp: no layout stored");
  EXPECT_EQ(s.ui.mainWindow().statusBar()->currentMessage(), "winpos1.twp: no layout stored");
}

}  // namespace
}  // namespace terra::qt
