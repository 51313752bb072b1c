/*
 * Shows a picture centred in a widget and turns the widget's keyboard, mouse and resize events
 * into calls on the event sink, tagged with the window's id. A new picture is stored by setPicture
 * and drawn at the next paint, where PictureRect decides its place; panel images use the same
 * function. Positions are reported in widget pixels, not picture pixels.
 */
#include "platform/qt/picture_view.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include "platform/qt/input_events.h"

namespace terra::qt {

// The largest centred rectangle with the picture's proportions: a 100 by 50 picture in a 200 by
// 200 window becomes 200 by 100 at (0, 50). An empty size on either side gives an empty rectangle.
QRect PictureRect(QSize window, QSize picture) {
  if (window.isEmpty() || picture.isEmpty()) return {};
  const QSize fitted = picture.scaled(window, Qt::KeepAspectRatio);
  return {QPoint((window.width() - fitted.width()) / 2, (window.height() - fitted.height()) / 2),
          fitted};
}

QImage ImageOf(const ImageView& image) {
  // The stride counts pixels, not bytes, hence the factor 4 below; one shorter than a row is
  // refused.
  if (!image.pixels || image.width <= 0 || image.height <= 0 || image.stride < image.width) return {};
  const QImage view(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                    qsizetype(image.stride) * 4, QImage::Format_RGB32);
  // The QImage above merely refers to the caller's pixels; the copy owns its own and can outlive
  // them.
  return view.copy();
}

PictureView::PictureView(WindowId id, WindowEvents& events, QWidget* parent)
    : QWidget(parent), id_(id), events_(events) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Qt no longer clears the widget before painting, so paintEvent must cover every pixel, bands
  // included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(64, 48);
}

void PictureView::setPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

// Tab and Backtab are keys of the views (the layout schemes), not focus moves.
bool PictureView::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect target = PictureRect(size(), picture_.size());
  // The background of the view class: the system's menu colour, a light grey.
  const QColor background = palette().color(QPalette::Window);
  if (target.isEmpty()) {
    p.fillRect(rect(), background);
    return;
  }
  // The bands beside the picture, then the picture; smooth scaling only when shrinking, so that
  // the pixels of a zoomed texture stay sharp.
  const QRegion bands = QRegion(rect()) - QRegion(target);
  for (const QRect& r : bands) p.fillRect(r, background);
  p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < picture_.width());
  p.drawImage(target, picture_);
}

void PictureView::keyPressEvent(QKeyEvent* e) { events_.Key(id_, KeyEventOf(*e), true); }
void PictureView::keyReleaseEvent(QKeyEvent* e) { events_.Key(id_, KeyEventOf(*e), false); }

// The caller chooses the buttons: a move passes those held down, while a release must name its own
// button, which is no longer among the held ones.
void PictureView::pointer(PointerAction action, QMouseEvent* e, Qt::MouseButtons buttons) {
  PointerEvent p;
  const QPoint at = e->position().toPoint();
  p.x = at.x();
  p.y = at.y();
  p.buttons = ButtonsOf(buttons);
  p.modifiers = ModifiersOf(e->modifiers());
  events_.Pointer(id_, action, p);
}

void PictureView::mouseMoveEvent(QMouseEvent* e) { pointer(PointerAction::Move, e, e->buttons()); }
// A press, a release and a double click carry the button they are about.
void PictureView::mousePressEvent(QMouseEvent* e) { pointer(PointerAction::Press, e, e->button()); }
void PictureView::mouseReleaseEvent(QMouseEvent* e) {
  pointer(PointerAction::Release, e, e->button());
}
void PictureView::mouseDoubleClickEvent(QMouseEvent* e) {
  pointer(PointerAction::DoubleClick, e, e->button());
}

void PictureView::wheelEvent(QWheelEvent* e) {
  PointerEvent p;
  const QPoint at = e->position().toPoint();
  p.x = at.x();
  p.y = at.y();
  p.buttons = ButtonsOf(e->buttons());
  p.modifiers = ModifiersOf(e->modifiers());
  p.wheelDelta = e->angleDelta().y();
  if (p.wheelDelta == 0) return;  // a sideways scroll: nothing of the view's
  events_.Pointer(id_, PointerAction::Wheel, p);
}

void PictureView::contextMenuEvent(QContextMenuEvent* e) {
  PointerEvent p;
  p.x = e->pos().x();
  p.y = e->pos().y();
  p.modifiers = ModifiersOf(e->modifiers());
  p.fromKeyboard = e->reason() == QContextMenuEvent::Keyboard;
  events_.Pointer(id_, PointerAction::ContextMenu, p);
}

void PictureView::enterEvent(QEnterEvent* e) {
  PointerEvent p;
  const QPoint at = e->position().toPoint();
  p.x = at.x();
  p.y = at.y();
  events_.Pointer(id_, PointerAction::Enter, p);
}

void PictureView::leaveEvent(QEvent*) { events_.Pointer(id_, PointerAction::Leave, {}); }

// Until setPicture brings another picture, the old one is scaled to the new size.
void PictureView::resizeEvent(QResizeEvent*) { events_.Resized(id_, width(), height()); }

}  // namespace terra::qt
