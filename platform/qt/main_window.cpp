#include "platform/qt/main_window.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStatusBar>

#include "platform/qt/input_events.h"

namespace terra::qt {

QString StartTitle(WindowId w, PanelLookup lookup) {
  switch (w) {
    case WindowId::Main: return kMainTitle;
    case WindowId::View3D: return "3d view";
    case WindowId::TextureView: return "texture view";
    default: break;
  }
  if (const PanelTemplate* layout = lookup(TemplateOf(w))) return QString::fromStdString(layout->title);
  // The panels' titles while their templates are still to come.
  switch (w) {
    case WindowId::TexturePanel: return "Texture editor";
    case WindowId::MaterialPanel: return "Material editor";
    case WindowId::ObjectsPanel: return "Objects";
    case WindowId::ModifiersPanel: return "Modifiers";
    case WindowId::TrackerPanel: return "Tracker (timeline)";
    case WindowId::SamplePanel: return "Sample generator [BETA!]";
    default: return {};
  }
}

QIcon EditorIcon() {
  QIcon icon;
  for (const int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient sky(0, 0, 0, s);
    sky.setColorAt(0, QColor(24, 40, 96));
    sky.setColorAt(1, QColor(120, 60, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);
    QPainterPath hills;
    hills.moveTo(0, s * 0.72);
    hills.cubicTo(s * 0.25, s * 0.35, s * 0.45, s * 0.85, s * 0.7, s * 0.5);
    hills.cubicTo(s * 0.8, s * 0.38, s * 0.9, s * 0.45, s, s * 0.55);
    hills.lineTo(s, s);
    hills.lineTo(0, s);
    hills.closeSubpath();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);
    p.setBrush(QColor(236, 170, 60));
    p.drawPath(hills.intersected(clip));
    icon.addPixmap(pixmap);
  }
  return icon;
}

MainWindow::MainWindow(WindowEvents& events, PanelLookup lookup) : events_(events) {
  setWindowTitle(kMainTitle);
  setWindowIcon(EditorIcon());
  menus_ = new CommandMenus(menuBar(), events_);
  area_ = new QMdiArea(this);
  // The main window's own background (COLOR_BTNSHADOW of the original class): a mid grey.
  area_->setBackground(palette().color(QPalette::Mid));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->viewport()->setMouseTracking(true);
  area_->viewport()->installEventFilter(this);
  area_->installEventFilter(this);
  setCentralWidget(area_);
  statusBar()->setSizeGripEnabled(true);

  for (int i = 1; i < kWindowCount; ++i) {
    const WindowId w = WindowId(i);
    QWidget* content;
    QWidget* frame;
    if (w == WindowId::View3D || w == WindowId::TextureView) {
      content = frame = new PictureView(w, events_);
      content->setObjectName(w == WindowId::View3D ? "view3d" : "textureView");
    } else {
      content = new PanelWidget(w, lookup(TemplateOf(w)), events_);
      content->setObjectName(QStringLiteral("panel%1").arg(TemplateOf(w)));
      // A panel smaller than its controls need (a small layout, a rolled-up panel) scrolls
      // instead of piling its controls on each other.
      auto* scroll = new QScrollArea;
      scroll->setWidget(content);
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      frame = scroll;
    }
    QMdiSubWindow* sub = area_->addSubWindow(frame);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(StartTitle(w, lookup));
    sub->installEventFilter(this);
    sub->show();
    subs_[size_t(i)] = sub;
    contents_[size_t(i)] = content;
  }
}

PictureView* MainWindow::picture(WindowId w) const {
  return qobject_cast<PictureView*>(contents_[size_t(w)]);
}

PanelWidget* MainWindow::panel(WindowId w) const {
  return qobject_cast<PanelWidget*>(contents_[size_t(w)]);
}

QWidget* MainWindow::windowWidget(WindowId w) const {
  if (w == WindowId::Main) return const_cast<MainWindow*>(this);
  return contents_[size_t(w)];
}

WindowId MainWindow::idOf(QObject* subWindow) const {
  for (int i = 1; i < kWindowCount; ++i)
    if (subs_[size_t(i)] == subWindow) return WindowId(i);
  return WindowId::Main;
}

// Keys that no window or control took arrive here: they are the main window's (Tab, F1-F5,
// Ctrl+S).
void MainWindow::keyPressEvent(QKeyEvent* e) { events_.Key(WindowId::Main, KeyEventOf(*e), true); }
void MainWindow::keyReleaseEvent(QKeyEvent* e) {
  events_.Key(WindowId::Main, KeyEventOf(*e), false);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (quitting_ || events_.CloseAsked(WindowId::Main)) {
    quitting_ = true;
    e->accept();
  } else {
    e->ignore();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == area_) {
    // With the focus on the main window itself, Tab is its key (the next layout scheme), not a
    // move of the focus into some window.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        events_.Key(WindowId::Main, KeyEventOf(*k), e->type() == QEvent::KeyPress);
        return true;
      }
    }
    return false;
  }
  if (watched == area_->viewport()) {
    // The work area's empty background is the main window's client area.
    switch (e->type()) {
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        PointerEvent p;
        p.x = int(m->position().x());
        p.y = int(m->position().y());
        p.buttons = ButtonsOf(e->type() == QEvent::MouseMove ? m->buttons() : m->button());
        p.modifiers = ModifiersOf(m->modifiers());
        events_.Pointer(WindowId::Main,
                        e->type() == QEvent::MouseMove ? PointerAction::Move : PointerAction::DoubleClick,
                        p);
        break;
      }
      case QEvent::Enter:
        events_.Pointer(WindowId::Main, PointerAction::Enter, {});
        break;
      default:
        break;
    }
    return false;
  }
  const WindowId w = idOf(watched);
  if (w == WindowId::Main) return false;
  switch (e->type()) {
    case QEvent::Close:
      // Never destroyed: the core may hide the window itself, or allow it to go (hidden here).
      e->ignore();
      if (events_.CloseAsked(w)) subs_[size_t(w)]->hide();
      return true;
    case QEvent::Enter:
    case QEvent::Leave:
      // The views report their own pointer; for a panel the whole sub-window counts.
      if (!picture(w))
        events_.Pointer(w, e->type() == QEvent::Enter ? PointerAction::Enter : PointerAction::Leave, {});
      break;
    default:
      break;
  }
  return false;
}

}  // namespace terra::qt
