// The 3D view on real widgets: Qt's mouse and key events reach the view's drags, the picture
// follows, and the pointer is taken on the picture as it stands in the window.
#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>

#include "app/view3d.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/view3d_window.h"
#include "test_paths.h"

namespace terra::qt {
namespace {

struct View3DStarted {
  Application app;
  QtUi ui{app};
  PictureView* view = nullptr;
  View3DStarted() {
    StartOptions o;
    o.programFolder = terra::test::BinaryPath("bin/");
    ui.runCore([&] { EXPECT_TRUE(StartUp(app, ui, o)); });
    InstallView3D(ui, app);
    ui.mainWindow().resize(1200, 900);
    ui.mainWindow().show();
    view = ui.mainWindow().picture(WindowId::View3D);
    ui.mainWindow().subWindow(WindowId::View3D)->setGeometry(0, 0, 540, 420);
    QApplication::processEvents();
  }
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(view, &e);
  }
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent e(type, key, modifiers);
    QApplication::sendEvent(view, &e);
  }
};

TEST(View3DWindow, AShiftDragWithTheMouseMovesTheSelectedObject) {
  View3DStarted s;
  ObjectRecord& o = s.app.project->scenes.objects[0][0];
  o = CreationRecord(kTypeSphere, 0);
  o.z = 640;
  s.app.project->objectCount[0] = 1;
  ASSERT_NE(s.view, nullptr);
  // The picture stands in the window with the view's aspect, and the core takes the pointer on it.
  const QRect picture = PictureRect(s.view->size(), QSize(1024, 768));
  EXPECT_EQ(s.app.view3d->clientWidth, picture.width());
  EXPECT_EQ(s.app.view3d->pictureLeft, picture.left());
  EXPECT_EQ(s.app.view3d->pictureTop, picture.top());
  QApplication::processEvents();
  const QImage before = s.view->picture();

  const QPoint start(s.view->width() / 2, s.view->height() / 2);
  const QPoint end = start + QPoint(40, -25);
  s.Send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  s.Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  s.Send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  for (int i = 1; i <= 4; ++i)
    s.Send(QEvent::MouseMove, start + (end - start) * i / 4, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  s.Send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  s.Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);

  // One pixel is one unit; at 0 degrees the view's right is -x and its up is +y.
  EXPECT_NEAR(o.x, -40, 1);
  EXPECT_NEAR(o.y, 25, 1);
  EXPECT_EQ(o.z, 640);
  EXPECT_EQ(s.app.view3d->dragActive, 0);
  // The picture follows: the moved object is drawn.
  QTest::qWait(50);
  EXPECT_FALSE(s.view->picture().isNull());
  EXPECT_NE(s.view->picture(), before);
  // The drag asked for frames, and each frame painted after it was measured.
  EXPECT_FALSE(View3DLatencies(s.ui).empty());
}

TEST(View3DWindow, TheCursorFollowsTheHeldKeys) {
  View3DStarted s;
  s.Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(s.view->cursor().shape(), CursorShapeOf(131));
  s.Key(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_EQ(s.view->cursor().shape(), CursorShapeOf(151));
  s.Key(QEvent::KeyRelease, Qt::Key_Z, Qt::ShiftModifier);
  s.Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(s.view->cursor().shape(), CursorShapeOf(129));
  // Each mode has a shape of its own.
  const int resources[] = {129, 131, 136, 151, 152};
  for (int a : resources)
    for (int b : resources)
      if (a != b) { EXPECT_NE(CursorShapeOf(a), CursorShapeOf(b)) << a << " " << b; }
}

}  // namespace
}  // namespace terra::qt
