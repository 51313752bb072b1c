// The texture editor and sample generator panels on real widgets: what the user does with the
// mouse and keyboard reaches the core, and the widgets show what the core holds afterwards.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "app/sample_editor.h"
#include "app/texture_editor.h"
#include "platform/qt/qt_ui.h"
#include "platform/window_arrangement.h"
#include "sampler/sample_program.h"
#include "editor_on_widgets.h"

namespace terra::qt {
namespace {

struct Editor : test::EditorOnWidgets {
  Editor() {
    ui.mainWindow().resize(1600, 1100);
    ui.mainWindow().show();
    QApplication::processEvents();
    startCore();
    ArrangeWindows(ui);
    // Room for every row of both panels.
    ui.SetWindowRect(WindowId::TexturePanel, {0, 0, 560, 760});
    ui.SetWindowRect(WindowId::SamplePanel, {560, 0, 1120, 900});
    ui.SetWindowRect(WindowId::TextureView, {1120, 0, 1500, 300});
    QApplication::processEvents();
  }
  // The panel the test drives; control numbers repeat between panels.
  WindowId panel = WindowId::TexturePanel;
  template <class W>
  W* Find(int control) {
    W* w = qobject_cast<W*>(ui.mainWindow().panel(panel)->controlWidget(control));
    EXPECT_NE(w, nullptr) << control;
    return w;
  }
  void ClickItem(int list, int row, bool twice = false) {
    auto* l = Find<QListWidget>(list);
    l->scrollToItem(l->item(row));
    QApplication::processEvents();
    const QPoint at = l->visualItemRect(l->item(row)).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
    if (!twice) return;
    // The second press of a double click, as the window system reports it: a double-click
    // event, then the release.
    const QPointF global = l->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(l->viewport(), &dbl);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(l->viewport(), &up);
  }
  void Press(int button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  void TypeInto(int box, const QString& text) {
    auto* e = Find<QLineEdit>(box);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  }
  QStringList Items(int list) {
    QStringList out;
    auto* l = Find<QListWidget>(list);
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
};

TEST(TexturePanelWidgets, FollowTheProgramAsTheMouseAndKeyboardBuildIt) {
  using namespace texture_panel;
  Editor e;
  e.ClickItem(kOperations, kOpClouds);
  EXPECT_EQ(e.Find<QLabel>(kFunction)->text(), "Clouds");
  EXPECT_EQ(e.Find<QLabel>(kRows[0].label)->text(), "scale");
  EXPECT_EQ(e.Find<QSlider>(kRows[0].slider)->value(), 40);
  EXPECT_TRUE(e.Find<QSlider>(kRows[3].slider)->isHidden());
  e.Press(kInsert);
  e.ClickItem(kOperations, kOpInvert, true);  // a double click inserts
  EXPECT_EQ(e.Items(kProgram), (QStringList{"2Invert", "1Clouds"}));
  EXPECT_EQ(e.app.textures->currentStep, 3);

  // The line of command 1, then its first row typed: the command follows.
  e.ClickItem(kProgram, 1);
  EXPECT_EQ(e.Find<QLineEdit>(kRows[0].number)->text(), "40");
  // The view shows the layer of the line, titled with its number, at the view's own size.
  QMdiSubWindow* view = e.ui.mainWindow().subWindow(WindowId::TextureView);
  EXPECT_EQ(view->windowTitle(), "1 texture stage");
  const QImage& picture = e.ui.mainWindow().picture(WindowId::TextureView)->picture();
  EXPECT_EQ(picture.size(), e.ui.mainWindow().picture(WindowId::TextureView)->size());
  e.TypeInto(kRows[0].number, "300");  // above the range: the maximum
  EXPECT_EQ(e.Find<QLineEdit>(kRows[0].number)->text(), "255");
  EXPECT_EQ(e.Find<QSlider>(kRows[0].slider)->value(), 255);
  EXPECT_EQ(e.app.textures->slots[0].program[1].p[0], 255);
  QTest::keyClick(e.Find<QSlider>(kRows[1].slider), Qt::Key_Right);
  EXPECT_EQ(e.app.textures->slots[0].program[1].p[1], 8);
  EXPECT_EQ(e.Find<QLineEdit>(kRows[1].number)->text(), "8");

  // A change runs the program: the view shows its last layer again.
  EXPECT_EQ(view->windowTitle(), "2 texture stage");
  e.Press(kOk);
  EXPECT_EQ(view->windowTitle(), "2 texture stage");

  e.TypeInto(kSlot, "5");
  EXPECT_EQ(e.app.textures->currentSlot, 5);
  EXPECT_TRUE(e.Items(kProgram).isEmpty());
  EXPECT_EQ(view->windowTitle(), "1 texture stage");
  e.Press(kPrevious);
  EXPECT_EQ(e.Find<QLineEdit>(kSlot)->text(), "4");
}

TEST(SamplePanelWidgets, FollowTheStagesAndTheirParameters) {
  using namespace sample_panel;
  Editor e;
  e.panel = WindowId::SamplePanel;
  e.ClickItem(kOperations, sample_op::Sinus);
  e.Press(kAdd);
  EXPECT_EQ(e.Items(kStages), (QStringList{"00:Sinus(440,255,0)"}));
  EXPECT_EQ(e.Find<QLabel>(kRows[0].label)->text(), QString::fromUtf8("частота"));
  EXPECT_EQ(e.Find<QLabel>(kRows[2].label)->text(), QString::fromUtf8("фаза"));
  EXPECT_TRUE(e.Find<QSlider>(kRows[3].trackbar)->isHidden());
  EXPECT_EQ(e.Find<QSlider>(kRows[0].trackbar)->maximum(), 1760);
  e.TypeInto(kRows[0].edit, "2000");
  EXPECT_EQ(e.Find<QLineEdit>(kRows[0].edit)->text(), "1760");
  EXPECT_EQ(e.Find<QSlider>(kRows[0].trackbar)->value(), 1760);
  EXPECT_EQ(e.Items(kStages), (QStringList{"00:Sinus(1760,255,0)"}));
  const QImage& display = e.Find<PictureBox>(kDisplay)->picture();
  EXPECT_EQ(display.size(), QSize(kDisplayWidth, 2 * kDisplayHalfHeight));

  e.ClickItem(kOperations, sample_op::Reverse, true);  // a double click adds a stage
  EXPECT_EQ(e.Items(kStages), (QStringList{"01:Reverse()", "00:Sinus(1760,255,0)"}));
  EXPECT_EQ(e.Find<QListWidget>(kStages)->currentRow(), 0);
  e.Press(kDown);
  EXPECT_EQ(e.Items(kStages), (QStringList{"01:Sinus(1760,255,0)", "00:Reverse()"}));
  EXPECT_EQ(e.Find<QListWidget>(kStages)->currentRow(), 1);
  EXPECT_EQ(e.app.samples->currentStage, 0);
  e.Press(kDel);
  EXPECT_EQ(e.Items(kStages), (QStringList{"00:Sinus(1760,255,0)"}));
  EXPECT_EQ(e.Find<QListWidget>(kStages)->currentRow(), 0);

  QTest::keyClick(e.Find<QSlider>(kZoom), Qt::Key_End);
  EXPECT_EQ(e.app.sampleEditor->zoom, 20'736);
}

}  // namespace
}  // namespace terra::qt
