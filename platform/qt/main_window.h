#pragma once
// The main window: the command menu as its menu bar, a work area (QMdiArea) holding every other
// window as a sub-window (the 3D view, the texture view and the six panels), and a status bar.
// Sub-windows are made once and live as long as the main window; their close boxes hide them.
#include <QtGui/QIcon>
#include <QtWidgets/QMainWindow>

#include <array>
#include <memory>

#include "platform/qt/command_menus.h"
#include "platform/qt/panel_widget.h"
#include "platform/qt/picture_view.h"
#include "platform/qt/window_events.h"

class QMdiArea;
class QMdiSubWindow;

namespace terra::qt {

constexpr const char* kMainTitle = "TerramoldeR v.2.4 rc3";

// Where the panels' templates come from: the compiled-in tables, or a test's own.
using PanelLookup = const PanelTemplate* (*)(int number);

// The title a window has until the core gives it another.
QString StartTitle(WindowId w, PanelLookup lookup = &FindPanel);

// The editor's icon, drawn here: a terrain line under a sky, on every window of the program.
QIcon EditorIcon();

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(WindowEvents& events, PanelLookup lookup = &FindPanel);

  QMdiArea* area() const { return area_; }
  CommandMenus& menus() { return *menus_; }
  QMdiSubWindow* subWindow(WindowId w) const { return subs_[size_t(w)]; }
  PictureView* picture(WindowId w) const;  // the 3D view or the texture view
  PanelWidget* panel(WindowId w) const;    // one of the six panels
  // The widget that stands for window w: the main window itself or the sub-window's content.
  QWidget* windowWidget(WindowId w) const;
  // From now on closing asks nobody (Ui::Quit).
  void setQuitting() { quitting_ = true; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  WindowId idOf(QObject* subWindow) const;

  WindowEvents& events_;
  QMdiArea* area_;
  CommandMenus* menus_;
  std::array<QMdiSubWindow*, kWindowCount> subs_{};
  std::array<QWidget*, kWindowCount> contents_{};
  bool quitting_ = false;
};

}  // namespace terra::qt
