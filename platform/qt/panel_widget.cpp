/*
 * Turns a panel template into a column of Qt rows and then translates between control numbers and
 * the widgets behind them. The constructor passes each template to build, which creates the
 * widget, connects its signals to the event sink and enters it in the controls_ map that the
 * setters and getters search by number. What the user does leaves as a control event tagged with
 * the panel's id, while the setters for text, state, items and positions block the widget's
 * signals first. Typed text is held back by Qt's modified flag: leaving the box, or
 * commitPendingEdit, reports it once and lowers the flag.
 */
#include "platform/qt/panel_widget.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtGui/QPainter>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyledItemDelegate>

#include "platform/qt/picture_view.h"

namespace terra::qt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// List lines such as the tracker's " 0007\tSetCam\t2,0,0,0" are columns split by tabs, as in a
// list box with tab stops; the item keeps the text as the core set it.
class TabColumnsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Lines without a tab take the stock path. For the others the style draws the item with its text
  // emptied, so background and selection look native, and the text is then drawn on top with its
  // tabs expanded.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // Kept as a separate string because o.text is cleared before the style draws.
    const QString text = o.text;
    if (!text.contains('\t')) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    o.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
    const QRect r = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &o, w) : o.rect;
    painter->save();
    painter->setFont(o.font);
    // The text is drawn by hand here, so the colour change of a selected line has to be made by
    // hand too.
    painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                      : QPalette::Text));
    painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::TextExpandTabs, text);
    painter->restore();
  }
};

// An Edit of height 39 becomes a one-line box, one of height 40 a multi-line box; a Number is one
// line at any height. The build method asks this for the widget class and again for its sizing, so
// the answers must agree.
bool MultiLine(const ControlTemplate& c) { return c.kind == ControlKind::Edit && c.height >= 40; }

int CharWidth(const QWidget* w) { return w->fontMetrics().horizontalAdvance(QLatin1Char('0')); }

}  // namespace

// ---- picture controls ------------------------------------------------------------------------

PictureBox::PictureBox(bool fill, QWidget* parent) : QWidget(parent), fill_(fill) {
  // The size policy matters beyond this class: the panel's constructor reads it to decide whether
  // a row fills the width and grows in height. An image makes its row do both, a swatch neither.
  setMinimumSize(fill ? 24 : 32, fill ? 16 : 32);
  setSizePolicy(fill ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                fill ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void PictureBox::setPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Mid));
  // A null picture leaves just the grey background, so setting one empties the box.
  if (picture_.isNull()) return;
  const QRect target = fill_ ? rect() : PictureRect(size(), picture_.size());
  p.drawImage(target, picture_);
  if (fill_) {
    p.setPen(palette().color(QPalette::Shadow));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height. In a 24 by 16 box the rectangle is 23 by 15, which puts the line on columns 0 to 23
    // and rows 0 to 15.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void PictureBox::mousePressEvent(QMouseEvent*) { Q_EMIT clicked(); }
// Qt delivers the first press of a double click as an ordinary press, so a listener gets clicked
// before doubleClicked.
void PictureBox::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT doubleClicked(); }

// ---- the panel -------------------------------------------------------------------------------

PanelWidget::PanelWidget(WindowId id, const PanelTemplate* layout, WindowEvents& events, QWidget* parent)
    : QWidget(parent), id_(id), events_(events) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);
  bool anyRowGrows = false;
  if (layout) {
    for (const std::vector<ControlTemplate>& row : layout->rows) {
      auto* line = new QHBoxLayout;
      line->setSpacing(4);
      bool rowFills = false, rowGrows = false;
      for (const ControlTemplate& c : row) {
        QLabel* caption = nullptr;
        QWidget* w = build(c, this, caption);
        if (caption && c.kind == ControlKind::List) {
          auto* stack = new QVBoxLayout;
          stack->setSpacing(2);
          stack->addWidget(caption);
          stack->addWidget(w, 1);
          // A captioned list takes a share of the row's width even when its template gives a
          // stretch of 0.
          line->addLayout(stack, std::max(c.stretch, 1));
        } else {
          if (caption) line->addWidget(caption);
          line->addWidget(w, c.stretch);
        }
        // Both flags read the size policy that the widget has after build, so any policy must be
        // set there and not later.
        rowFills |= c.stretch > 0 || (w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
        rowGrows |= w->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
      }
      // A row of fixed-size boxes stays packed to the left instead of spreading its gaps.
      if (!rowFills) line->addStretch(1);
      // Spare height is shared among the rows that can grow; a row with stretch 0 keeps its
      // natural height.
      column->addLayout(line, rowGrows ? 1 : 0);
      anyRowGrows |= rowGrows;
    }
  }
  // With no growing row, or no layout at all, this stretch takes the spare height and keeps the
  // rows at the top.
  if (!anyRowGrows) column->addStretch(1);
}

// Creates the widget for one template and returns it unplaced; the constructor puts it and its
// caption into the row. The caption comes back null unless the kind takes one and the label has
// text. Both widgets belong to the parent.
QWidget* PanelWidget::build(const ControlTemplate& c, QWidget* parent, QLabel*& caption) {
  QWidget* w = nullptr;
  caption = nullptr;
  // The lambdas below capture this copy by value, so they don't depend on the template outliving
  // the call.
  const int id = c.id;
  const QString label = Q(c.label);
  switch (c.kind) {
    case ControlKind::Label:
      w = new QLabel(label, parent);
      break;
    case ControlKind::Edit:
    case ControlKind::Number:
      if (MultiLine(c)) {
        auto* e = new QPlainTextEdit(parent);
        e->document()->setModified(false);
        // QPlainTextEdit has no editingFinished signal, so its loss of focus is caught in
        // eventFilter instead.
        e->installEventFilter(this);
        w = e;
      } else {
        auto* e = new QLineEdit(parent);
        // The pattern also lets through an empty box, a lone minus and ten digits such as
        // 9999999999, which is more than a 32-bit int holds. Whoever parses the text has to expect
        // these.
        if (c.kind == ControlKind::Number) {
          // Whole numbers only, as the number boxes of the templates; the core checks the range.
          e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,10}"), e));
          e->setAlignment(Qt::AlignRight);
        }
        // Qt emits this on Return and again when the focus leaves; the modified flag tested in
        // edited keeps that from becoming two events.
        connect(e, &QLineEdit::editingFinished, this, [this, id] { edited(id); });
        w = e;
      }
      break;
    case ControlKind::Button: {
      auto* b = new QPushButton(label, parent);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this,
              [this, id] { events_.Control(id_, id, ControlEvent::Clicked); });
      w = b;
      break;
    }
    case ControlKind::Check: {
      auto* b = new QCheckBox(label, parent);
      // Unlike toggled, clicked is not emitted by setChecked, so it stands for the user's action.
      connect(b, &QCheckBox::clicked, this,
              [this, id] { events_.Control(id_, id, ControlEvent::Clicked); });
      w = b;
      break;
    }
    case ControlKind::List: {
      auto* l = new QListWidget(parent);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      // The view does not take ownership of a delegate; making the list its parent gets it deleted
      // with the list.
      l->setItemDelegate(new TabColumnsDelegate(l));
      l->setUniformItemSizes(true);
      // This fires for keyboard moves and for changes made by code alike, which is why setItems
      // and selectItem block signals.
      connect(l, &QListWidget::currentRowChanged, this,
              [this, id](int) { events_.Control(id_, id, ControlEvent::Selected); });
      connect(l, &QListWidget::itemDoubleClicked, this,
              [this, id](QListWidgetItem*) { events_.Control(id_, id, ControlEvent::DoubleClicked); });
      w = l;
      break;
    }
    case ControlKind::Combo: {
      auto* b = new QComboBox(parent);
      b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      // Emitted when the user picks an entry, even the one already current, and not by
      // setCurrentIndex.
      connect(b, &QComboBox::activated, this,
              [this, id](int) { events_.Control(id_, id, ControlEvent::Selected); });
      w = b;
      break;
    }
    case ControlKind::Slider: {
      auto* s = new QSlider(Qt::Horizontal, parent);
      if (c.minimum != 0 || c.maximum != 0) s->setRange(c.minimum, c.maximum);
      else s->setRange(0, 100);  // a trackbar's range until the core sets one
      // Emitted for changes made by code too, including a value pushed inside a new range, so
      // setRange and setPosition block it.
      connect(s, &QSlider::valueChanged, this,
              [this, id](int) { events_.Control(id_, id, ControlEvent::Moved); });
      w = s;
      break;
    }
    case ControlKind::Image:
    case ControlKind::Swatch: {
      auto* p = new PictureBox(c.kind == ControlKind::Swatch, parent);
      connect(p, &PictureBox::clicked, this,
              [this, id] { events_.Control(id_, id, ControlEvent::Clicked); });
      connect(p, &PictureBox::doubleClicked, this,
              [this, id] { events_.Control(id_, id, ControlEvent::DoubleClicked); });
      w = p;
      break;
    }
  }
  // The label of a box, list or slider is its caption, shown before it (above a list).
  const bool captioned = c.kind == ControlKind::Edit || c.kind == ControlKind::Number ||
                         c.kind == ControlKind::List || c.kind == ControlKind::Combo ||
                         c.kind == ControlKind::Slider;
  if (captioned && !label.isEmpty()) caption = new QLabel(label, parent);

  if (!c.tip.empty()) w->setToolTip(Q(c.tip));
  if (c.width > 0) {
    // The template's width counts characters: with a '0' 7 pixels wide, a width of 10 gives 7 * 10
    // + 12 = 82 pixels. For lists, sliders and images that is a lower limit, for the rest the
    // exact width.
    const int pixels = CharWidth(w) * c.width + 12;
    const bool fixed = c.kind != ControlKind::List && c.kind != ControlKind::Slider &&
                       c.kind != ControlKind::Image;
    if (fixed) w->setFixedWidth(pixels);
    else w->setMinimumWidth(pixels);
  }
  if (c.height > 0) {
    // A list's or picture's height is what it gets when there is room; a smaller window shrinks
    // it down to a few lines first, so the controls around it stay in view.
    const bool grows = c.kind == ControlKind::List || c.kind == ControlKind::Image || MultiLine(c);
    // With a font 16 pixels high the cap is 4 * 16 + 8 = 72, so a list of height 200 may shrink to
    // 72, while one of height 50 keeps 50 as its minimum.
    if (grows) w->setMinimumHeight(std::min(c.height, 4 * w->fontMetrics().height() + 8));
    else w->setFixedHeight(c.height);
  }
  // This policy is what makes the constructor treat the row as growing. An image already has it
  // from PictureBox.
  if (c.kind == ControlKind::List || MultiLine(c))
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A control with a negative number is shown but not entered in the map, so the calls below can't
  // reach it. If two controls share a number, the later one takes the entry.
  if (id >= 0) {
    w->setProperty("control", id);
    w->setObjectName(QStringLiteral("c%1").arg(id));
    controls_[id] = {w, caption};
  }
  return w;
}

// Returns null for an unknown number. Callers can hand that straight to qobject_cast, which gives
// null for null.
QWidget* PanelWidget::controlWidget(int control) const {
  const auto it = controls_.find(control);
  return it == controls_.end() ? nullptr : it->second.widget;
}

void PanelWidget::edited(int control) {
  auto* e = qobject_cast<QLineEdit*>(controlWidget(control));
  // Leaving a box without changing it is no edit.
  if (!e || !e->isModified()) return;
  // Lowered before the event goes out, so that a commit made while the sink is handling it finds
  // nothing left to report.
  e->setModified(false);
  events_.Control(id_, control, ControlEvent::Edited);
}

bool PanelWidget::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut)
    if (auto* edit = qobject_cast<QPlainTextEdit*>(watched)) commitText(edit);
  // The event is only observed: the box still gets its own FocusOut.
  return QWidget::eventFilter(watched, e);
}

// Acts only if the focus is inside this panel and in a text box. Because the flag is lowered here,
// the later loss of focus does not report the same edit again.
void PanelWidget::commitPendingEdit() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) return;
  const QVariant control = focus->property("control");
  if (!control.isValid()) return;
  if (qobject_cast<QLineEdit*>(focus)) edited(control.toInt());
  else if (auto* t = qobject_cast<QPlainTextEdit*>(focus)) commitText(t);
}

// A multi-line box reports its edit once, when it was changed since the last report.
void PanelWidget::commitText(QPlainTextEdit* edit) {
  if (!edit->document()->isModified()) return;
  edit->document()->setModified(false);
  events_.Control(id_, edit->property("control").toInt(), ControlEvent::Edited);
}

// ---- the Ui's control calls ------------------------------------------------------------------

bool PanelWidget::setText(int control, const std::string& text) {
  QWidget* w = controlWidget(control);
  if (!w) return false;
  const QSignalBlocker block(w);
  const QString t = Q(text);
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // QLineEdit::setText also lowers the modified flag, so text set by the core, even over an
    // unfinished edit, is not reported when the focus leaves.
    e->setText(t);
    // A text longer than the box then shows its beginning rather than its end.
    e->setCursorPosition(0);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    p->setPlainText(t);
    p->document()->setModified(false);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // For a combo the text selects the matching entry; without a match the selection stays and the
    // call still returns true.
    if (const int i = c->findText(t); i >= 0) c->setCurrentIndex(i);
  }
  return true;
}

bool PanelWidget::text(int control, std::string& out) const {
  QWidget* w = controlWidget(control);
  if (!w) return false;
  // An unknown control leaves out untouched. A known one without text, such as a slider or a list
  // with no current line, gives an empty string.
  out.clear();
  if (auto* l = qobject_cast<QLabel*>(w)) out = S(l->text());
  else if (auto* e = qobject_cast<QLineEdit*>(w)) out = S(e->text());
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) out = S(p->toPlainText());
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) out = S(b->text());
  else if (auto* c = qobject_cast<QComboBox*>(w)) out = S(c->currentText());
  else if (auto* l = qobject_cast<QListWidget*>(w); l && l->currentItem()) out = S(l->currentItem()->text());
  return true;
}

bool PanelWidget::setCheck(int control, bool checked) {
  auto* b = qobject_cast<QAbstractButton*>(controlWidget(control));
  // A control of another kind is left alone and still counts as success; false means only that the
  // number is unknown. The range, position and image setters follow the same rule.
  if (!b) return hasControl(control);
  const QSignalBlocker block(b);
  // Once checkable, the button also toggles at each click of the user.
  if (!b->isCheckable()) b->setCheckable(true);  // a push button that shows a state
  b->setChecked(checked);
  return true;
}

bool PanelWidget::check(int control, bool& out) const {
  auto* b = qobject_cast<QAbstractButton*>(controlWidget(control));
  out = b && b->isChecked();
  return hasControl(control);
}

bool PanelWidget::setControlVisible(int control, bool visible) {
  const auto it = controls_.find(control);
  if (it == controls_.end()) return false;
  it->second.widget->setVisible(visible);
  // The caption is a separate widget in the row and would stay behind on its own.
  if (it->second.caption) it->second.caption->setVisible(visible);
  return true;
}

bool PanelWidget::controlVisible(int control, bool& out) const {
  QWidget* w = controlWidget(control);
  // Asks whether the control itself was hidden: in a closed window isVisible would be false for
  // every control. An unknown control gives true in out, but false as the result.
  out = !w || !w->isHidden();
  return w != nullptr;
}

// A list or combo keeps its selection across a refill when it is still inside the items.
bool PanelWidget::setItems(int control, const std::vector<std::string>& items) {
  QWidget* w = controlWidget(control);
  if (!w) return false;
  const QSignalBlocker block(w);
  QStringList list;
  list.reserve(qsizetype(items.size()));
  for (const std::string& s : items) list << Q(s);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    const int selected = l->currentRow();
    const int scrolled = l->verticalScrollBar() ? l->verticalScrollBar()->value() : 0;
    l->clear();
    l->addItems(list);
    // The row number is kept, not the text: with row 2 selected, a refill of 3 lines keeps row 2,
    // and one of 2 lines clears the selection.
    l->setCurrentRow(selected < int(items.size()) ? selected : -1);
    // Restored last, because setting the current row can scroll the list.
    if (l->verticalScrollBar()) l->verticalScrollBar()->setValue(scrolled);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int selected = c->currentIndex();
    c->clear();
    c->addItems(list);
    // Filling an empty combo makes Qt select the first entry, so the index has to be set even when
    // it is -1.
    c->setCurrentIndex(selected < int(items.size()) ? selected : -1);
  }
  return true;
}

bool PanelWidget::items(int control, std::vector<std::string>& out) const {
  QWidget* w = controlWidget(control);
  if (!w) return false;
  out.clear();
  if (auto* l = qobject_cast<QListWidget*>(w))
    for (int i = 0; i < l->count(); ++i) out.push_back(S(l->item(i)->text()));
  else if (auto* c = qobject_cast<QComboBox*>(w))
    for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
  return true;
}

bool PanelWidget::selectItem(int control, int index) {
  QWidget* w = controlWidget(control);
  if (!w) return false;
  const QSignalBlocker block(w);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // An index outside the items clears the selection: in a list of 3, index 3 becomes -1.
    const int i = index >= 0 && index < l->count() ? index : -1;
    l->setCurrentRow(i);
    if (i >= 0) l->scrollToItem(l->item(i));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
  }
  return true;
}

bool PanelWidget::selectedItem(int control, int& out) const {
  QWidget* w = controlWidget(control);
  // -1 stands for no selection, a control without items and an unknown number; the return value
  // sets the last apart.
  out = -1;
  if (auto* l = qobject_cast<QListWidget*>(w)) out = l->currentRow();
  else if (auto* c = qobject_cast<QComboBox*>(w)) out = c->currentIndex();
  return w != nullptr;
}

bool PanelWidget::setRange(int control, int minimum, int maximum) {
  auto* s = qobject_cast<QSlider*>(controlWidget(control));
  if (!s) return hasControl(control);
  const QSignalBlocker block(s);
  // A maximum below the minimum is raised to it, so 5 and 2 give the range 5 to 5.
  s->setRange(minimum, std::max(minimum, maximum));
  return true;
}

bool PanelWidget::setPosition(int control, int position) {
  auto* s = qobject_cast<QSlider*>(controlWidget(control));
  if (!s) return hasControl(control);
  const QSignalBlocker block(s);
  // The slider clamps to its current range: 150 in 0 to 100 is stored as 100. A wider range must
  // therefore be set before the position.
  s->setValue(position);
  return true;
}

bool PanelWidget::position(int control, int& out) const {
  auto* s = qobject_cast<QSlider*>(controlWidget(control));
  out = s ? s->value() : 0;
  return hasControl(control);
}

bool PanelWidget::setImage(int control, QImage image) {
  auto* p = qobject_cast<PictureBox*>(controlWidget(control));
  if (!p) return hasControl(control);
  p->setPicture(std::move(image));
  return true;
}

}  // namespace terra::qt
