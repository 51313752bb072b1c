#pragma once
// A window that shows one picture: the 3D view and the texture view. The picture is scaled to the
// window keeping its aspect and centred (PictureRect); the window's keys, pointer, wheel, double
// clicks, context menu and enter/leave go to the WindowEvents sink in window client pixels, and
// every size change is reported, so the core can map a client point to a picture point with the
// same rule.
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "platform/qt/window_events.h"

namespace terra::qt {

// Where a picture of size `picture` stands in a window of size `window`: the largest rectangle of
// the picture's aspect that fits, centred. Empty when either size is empty.
QRect PictureRect(QSize window, QSize picture);

// The 32-bit pixels of an ImageView (blue in the lowest byte, rows top first) as a QImage that
// owns a copy; alpha is not shown, as a device-independent bitmap on the original platform.
QImage ImageOf(const ImageView& image);

class PictureView : public QWidget {
  Q_OBJECT
 public:
  PictureView(WindowId id, WindowEvents& events, QWidget* parent = nullptr);

  WindowId id() const { return id_; }
  void setPicture(QImage picture);
  const QImage& picture() const { return picture_; }
  QSize sizeHint() const override { return {512, 397}; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void pointer(PointerAction action, QMouseEvent* e, Qt::MouseButtons buttons);

  WindowId id_;
  WindowEvents& events_;
  QImage picture_;
};

}  // namespace terra::qt
