#pragma once
// A panel built from its template (PanelTemplate): rows of controls from top to bottom, each row's
// controls left to right, laid out by Qt layouts. Every widget carries its control number (the
// property "control" and the object name "c<number>"), and the core addresses it by that number
// alone. What the user does to a control goes to the WindowEvents sink; what the core sets never
// comes back as an edit (signals are blocked while it is set).
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class QPlainTextEdit;

#include <map>
#include <string>
#include <vector>

#include "platform/qt/window_events.h"
#include "platform/ui_resources.h"

class QLabel;

namespace terra::qt {

class PanelWidget : public QWidget {
  Q_OBJECT
 public:
  // layout null: the template does not exist yet; the panel is an empty placeholder.
  PanelWidget(WindowId id, const PanelTemplate* layout, WindowEvents& events, QWidget* parent = nullptr);

  WindowId id() const { return id_; }
  bool hasControl(int control) const { return controls_.count(control) != 0; }
  QWidget* controlWidget(int control) const;

  // The Ui's control calls; each returns false when the panel has no such control.
  bool setText(int control, const std::string& text);
  bool text(int control, std::string& out) const;
  bool setCheck(int control, bool checked);
  bool check(int control, bool& out) const;
  bool setControlVisible(int control, bool visible);
  bool controlVisible(int control, bool& out) const;
  bool setItems(int control, const std::vector<std::string>& items);
  bool items(int control, std::vector<std::string>& out) const;
  bool selectItem(int control, int index);
  bool selectedItem(int control, int& out) const;
  bool setRange(int control, int minimum, int maximum);
  bool setPosition(int control, int position);
  bool position(int control, int& out) const;
  bool setImage(int control, QImage image);

  // An edit box whose text the user changed and did not commit yet (the focus is still in it):
  // committed now as an Edited event, so that a command started from a menu sees the new value.
  void commitPendingEdit();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Entry {
    QWidget* widget;
    QLabel* caption = nullptr;  // a box's, list's or slider's label, shown before it
  };
  QWidget* build(const ControlTemplate& c, QWidget* parent, QLabel*& caption);
  void edited(int control);
  void commitText(QPlainTextEdit* edit);

  WindowId id_;
  WindowEvents& events_;
  std::map<int, Entry> controls_;
};

// An image or colour-swatch control: an image keeps its aspect, a swatch fills its box.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  PictureBox(bool fill, QWidget* parent = nullptr);
  void setPicture(QImage picture);
  const QImage& picture() const { return picture_; }

 Q_SIGNALS:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  bool fill_;
  QImage picture_;
};

}  // namespace terra::qt
