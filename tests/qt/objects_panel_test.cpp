// The real objects panel (template 142) on widgets over the real core: the boxes show the
// selected object's record, and what a person types, chooses or slides changes the record.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include "app/project_files.h"
#include "editor_on_widgets.h"
#include "test_paths.h"

namespace terra::qt {
namespace {

struct Editor : test::EditorOnWidgets {
  Editor() {
    startCore({terra::test::SourcePath("examples/demo.tsc")});
    ui.mainWindow().resize(1400, 900);
    ui.mainWindow().show();
    ui.mainWindow().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&ui.mainWindow()));
  }
  template <class W>
  W* control(int id) {
    W* w = ui.mainWindow().panel(WindowId::ObjectsPanel)->findChild<W*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  ObjectRecord& selected() {
    const int scene = app.editor.currentScene;
    return app.project->scenes.objects[scene][app.editor.currentObject[scene]];
  }
};

TEST(ObjectsPanel, TheBoxesShowTheRecordAndEditsChangeIt) {
  Editor e;
  QLineEdit* x = e.control<QLineEdit>(1089);
  QLineEdit* y = e.control<QLineEdit>(1090);
  ASSERT_TRUE(x && y);
  // What the core refreshed is what the widgets show.
  EXPECT_EQ(x->text().toStdString(), std::to_string(e.selected().x));
  EXPECT_EQ(y->text().toStdString(), std::to_string(e.selected().y));
  QListWidget* list = e.control<QListWidget>(1233);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), e.app.project->objectCount[e.app.editor.currentScene]);

  // A person types a new x and presses Enter: the record takes it.
  x->setFocus();
  x->selectAll();
  QTest::keyClicks(x, "-321");
  QTest::keyClick(x, Qt::Key_Return);
  EXPECT_EQ(e.selected().x, -321);
  EXPECT_EQ(e.app.editor.unsavedChanges > 0, true);
  // Typed but not committed, then a menu command: the value is taken first.
  y->setFocus();
  y->selectAll();
  QTest::keyClicks(y, "77");
  e.ui.mainWindow().menus().action(32785)->trigger();  // Texture and Material autofocus
  EXPECT_EQ(e.selected().y, 77);

  // Choosing another object in the list selects it, and the boxes follow.
  const int before = e.app.editor.currentObject[e.app.editor.currentScene];
  const int row = list->currentRow() == 0 ? 1 : 0;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  EXPECT_NE(e.app.editor.currentObject[e.app.editor.currentScene], before);
  EXPECT_EQ(x->text().toStdString(), std::to_string(e.selected().x));
}

}  // namespace
}  // namespace terra::qt
