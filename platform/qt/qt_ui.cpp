/*
 * Joins the Qt widgets to the core in both directions: the core's Ui calls become operations on
 * MainWindow, its panels and its menus, and what the widgets report becomes calls into the core.
 * The reports pass intoCore, which refuses them while depth_ is above zero or before this object
 * is the application's Ui. A refused key, click or command is lost, whereas a size stays in
 * pendingSizes_ and a frame request in frameWanted_ until enter brings depth_ back to zero and
 * afterCore takes them up.
 */
#include "platform/qt/qt_ui.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStatusBar>

#include <cstdio>

#include "app/view3d.h"
#include "platform/clock.h"

namespace terra::qt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Paths go to the core as the bytes the file system names them with.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Right and bottom lie one past the last pixel, which QRect::right() does not: left 10 and width
// 100 give right 110, so ScreenRect::Width() returns 100 again.
ScreenRect RectOf(const QRect& g) { return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}; }

}  // namespace

Qt::CursorShape CursorShapeOf(int cursorResource) {
  switch (cursorResource) {
    case 129: return Qt::CrossCursor;         // the view's normal cursor: aiming and picking
    case 152: return Qt::SizeVerCursor;       // Z held: moves go up and down
    case 131: return Qt::SizeAllCursor;       // Shift held: the object is dragged
    case 151: return Qt::SplitVCursor;        // Shift and Z: the object is dragged up and down
    case 136: return Qt::PointingHandCursor;  // link picking: point at the control object
    default: return Qt::ArrowCursor;
  }
}

QString FilterText(const FileFilter& filter) {
  // Qt reads "*.*" as names with a dot; the table means every file.
  const QString pattern = filter.pattern == "*.*" ? QStringLiteral("*") : Q(filter.pattern);
  return Q(filter.description) + QStringLiteral(" (") + pattern + QStringLiteral(")");
}

QtUi::QtUi(Application& app, PanelLookup lookup)
    : app_(app), lookup_(lookup), main_(std::make_unique<MainWindow>(*this, lookup)) {
  // Filled here so that WindowTitle has an answer before the core first sets a title.
  for (int i = 0; i < kWindowCount; ++i)
    titles_[size_t(i)] = StartTitle(WindowId(i), lookup).toStdString();
  idle_.setInterval(16);
  idle_.setTimerType(Qt::PreciseTimer);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (!ready() || depth_ > 0) return;  // the tick waits while the core runs
    enter([this] { Idle(app_, ProcessClock().Milliseconds()); });
  });
}

QtUi::~QtUi() {
  idle_.stop();
  // A Ui installed later stays in place. The body runs before the members are destroyed, so
  // ready() is already false while main_ takes its widgets down.
  if (app_.ui == this) app_.ui = nullptr;
}

void QtUi::startIdle() { idle_.start(); }

bool QtUi::ready() const { return app_.ui == static_cast<const Ui*>(this); }

template <class F>
bool QtUi::intoCore(F&& f) {
  if (!ready() || depth_ > 0) return false;
  enter(std::forward<F>(f));
  return true;
}

// Checks neither ready() nor depth_, unlike intoCore, so start-up can run through it before
// app_.ui is set. A call from inside the core still runs and just nests one level deeper.
void QtUi::runCore(const std::function<void()>& f) { enter(f); }

template <class F>
void QtUi::enter(F&& f) {
  // A command raises the count to 1; if it opens a message box, the box's event loop delivers
  // ticks and resizes that find 1 and stay out. When the command returns, the count is 0 and
  // afterCore hands over what was kept.
  ++depth_;
  f();
  --depth_;
  if (depth_ == 0) afterCore();
}

void QtUi::afterCore() {
  if (!ready()) return;
  for (int i = 0; i < kWindowCount; ++i) {
    if (!pendingSizes_[size_t(i)]) continue;
    const QSize s = *pendingSizes_[size_t(i)];
    // Cleared before the call because enter ends in a nested afterCore that scans the sizes again;
    // a size still stored would be delivered without end. With windows 0 and 3 waiting, the outer
    // loop delivers 0, the nested scan delivers 3, and the outer loop then finds 3 empty.
    pendingSizes_[size_t(i)].reset();
    enter([&] { WindowResized(app_, WindowId(i), s.width(), s.height()); });
  }
  if (frameWanted_) scheduleFrame();
}

// ---- frames ----------------------------------------------------------------------------------

void QtUi::RequestFrame() {
  // Two flags, because a timer can fire while the core is busy: frameScheduled_ then drops, but
  // frameWanted_ stays set and afterCore schedules a new turn.
  frameWanted_ = true;
  scheduleFrame();
}

// Requests made before the next turn of the event loop become one frame.
void QtUi::scheduleFrame() {
  if (frameScheduled_) return;
  frameScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    frameScheduled_ = false;
    drawPendingFrame();
  });
}

void QtUi::drawPendingFrame() {
  if (!frameWanted_ || !ready() || depth_ > 0) return;  // afterCore schedules it again
  // Dropped before drawing, so a request made during the draw sets it again and gets a frame of
  // its own.
  frameWanted_ = false;
  ++framesDrawn_;
  // The view keeps to the screen's pace: within a refresh of the last frame, the idle tick draws it.
  enter([this] { View3DFrameRequested(app_, ProcessClock().Milliseconds()); });
}

// ---- what the widgets report -----------------------------------------------------------------

void QtUi::Key(WindowId w, const KeyEvent& key, bool down) {
  if (key.key == 0) return;
  intoCore([&] { WindowKey(app_, w, key, down); });
}

void QtUi::Pointer(WindowId w, PointerAction action, const PointerEvent& e) {
  intoCore([&] { WindowPointer(app_, w, action, e); });
}

void QtUi::Resized(WindowId w, int width, int height) {
  // One size is kept per window, the latest: 400 x 300 and then 500 x 400 during a dialog reach
  // the core as 500 x 400 alone. A size reported before start-up waits the same way.
  if (!intoCore([&] { WindowResized(app_, w, width, height); }))
    pendingSizes_[size_t(w)] = QSize(width, height);
}

void QtUi::Control(WindowId w, int control, ControlEvent event) {
  // A report made while the core itself changes a control finds depth_ above zero and is dropped,
  // so it does not come back as a user edit.
  intoCore([&] { PanelControl(app_, w, control, event); });
}

void QtUi::commitPendingEdits() {
  if (depth_ > 0) return;
  for (int i = 0; i < kWindowCount; ++i)
    if (PanelWidget* p = panel(WindowId(i))) p->commitPendingEdit();
}

void QtUi::Command(int command) {
  // Committed before the core is entered: from inside, the panels' reports would be refused, and
  // the command would run without the text just typed.
  commitPendingEdits();
  intoCore([&] { RunCommand(app_, command); });
}

bool QtUi::CloseAsked(WindowId w) {
  if (!ready()) return true;  // nothing started yet that could be lost
  commitPendingEdits();
  // Stays false when intoCore refuses, so a window cannot be closed while a command or its dialog
  // is still running.
  bool mayClose = false;
  intoCore([&] { mayClose = CloseRequested(app_, w); });
  return mayClose;
}

// ---- messages and dialogs --------------------------------------------------------------------

MessageResult QtUi::ShowMessage(const std::string& text, const std::string& caption,
                                MessageButtons buttons) {
  if (unattended_) {
    std::fprintf(stderr, "terramolder: %s: %s\n", caption.c_str(), text.c_str());
    // The captions are compared exactly, and errors are counted in unattended mode only; a box
    // shown to a user leaves the count alone.
    if (caption == "error") ++errorsShown_;
    // Nobody answers: the choice that keeps everything as it is.
    switch (buttons) {
      case MessageButtons::Ok: return MessageResult::Ok;
      case MessageButtons::OkCancel:
      case MessageButtons::YesNoCancel: return MessageResult::Cancel;
      case MessageButtons::YesNo: return MessageResult::No;
    }
  }
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (buttons) {
    case MessageButtons::Ok: break;
    case MessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; icon = QMessageBox::Question; break;
    case MessageButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; icon = QMessageBox::Question; break;
    case MessageButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      icon = QMessageBox::Question;
      break;
  }
  if (caption == "error") icon = QMessageBox::Critical;
  else if (caption == "warning") icon = QMessageBox::Warning;
  QMessageBox box(icon, Q(caption), Q(text), set, main_.get());
  box.setTextFormat(Qt::PlainText);  // file names and messages are shown as they are
  switch (box.exec()) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    default:
      // Closed by its title bar: the escape answer.
      return buttons == MessageButtons::Ok      ? MessageResult::Ok
             : buttons == MessageButtons::YesNo ? MessageResult::No
                                                : MessageResult::Cancel;
  }
}

std::optional<std::string> QtUi::OpenFileDialog(const FileFilter& filter) {
  if (unattended_) return std::nullopt;
  const QString path = QFileDialog::getOpenFileName(main_.get(), QString(), QString(), FilterText(filter));
  if (path.isEmpty()) return std::nullopt;
  return LocalPath(path);
}

std::optional<std::string> QtUi::SaveFileDialog(const FileFilter& filter) {
  if (unattended_) return std::nullopt;
  // The dialog asks before replacing a file; the command appends the extension itself.
  const QString path = QFileDialog::getSaveFileName(main_.get(), QString(), QString(), FilterText(filter));
  if (path.isEmpty()) return std::nullopt;
  return LocalPath(path);
}

bool QtUi::OpenDocument(const std::string& path) {
  // decodeName reverses the encoding LocalPath applies. Building the URL from a local file keeps a
  // name such as "a#b.html" whole, where parsing it as a URL would cut it at the "#".
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

void QtUi::Quit() {
  // The flag is set at once, but the quit waits for a later turn of the event loop, so the command
  // that asked for it can return first. The timer's context is qApp, so it does not depend on this
  // object's lifetime.
  main_->setQuitting();
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

// ---- windows ---------------------------------------------------------------------------------

void QtUi::ShowWindow(WindowId w, bool shown) {
  if (w == WindowId::Main) main_->setVisible(shown);
  else main_->subWindow(w)->setVisible(shown);
}

bool QtUi::IsWindowShown(WindowId w) const {
  if (w == WindowId::Main) return main_->isVisible();
  // isVisible() would be false for every sub-window while the main window is hidden; isHidden()
  // tells the sub-window's own state.
  return !main_->subWindow(w)->isHidden();
}

void QtUi::SetWindowRect(WindowId w, const ScreenRect& r) {
  // At least one pixel each way: a rectangle with left 50 and right 50 becomes 1 wide, and
  // WindowRect then reports right 51.
  const QRect g(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
  if (w == WindowId::Main) main_->setGeometry(g);
  else main_->subWindow(w)->setGeometry(g);
}

ScreenRect QtUi::WindowRect(WindowId w) const {
  if (w == WindowId::Main) return RectOf(main_->geometry());
  return RectOf(main_->subWindow(w)->geometry());
}

// The viewport's own rectangle starts at 0,0, the origin the sub-windows' geometry is measured
// from.
ScreenRect QtUi::WorkArea() const { return RectOf(main_->area()->viewport()->rect()); }

void QtUi::SetWindowTitle(WindowId w, const std::string& title) {
  // Kept as given, so WindowTitle returns the text without the doubled marker made below.
  titles_[size_t(w)] = title;
  // "[*]" is Qt's marker for the modified state; the core's titles are shown as written.
  const QString t = Q(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  if (w == WindowId::Main) main_->setWindowTitle(t);
  else main_->subWindow(w)->setWindowTitle(t);
}

std::string QtUi::WindowTitle(WindowId w) const { return titles_[size_t(w)]; }

void QtUi::FocusWindow(WindowId w) {
  if (w == WindowId::Main) {
    main_->activateWindow();
    main_->area()->setFocus();
    return;
  }
  main_->area()->setActiveSubWindow(main_->subWindow(w));
  // The two views take the keyboard focus directly. For a panel only the sub-window is activated,
  // and which control gets the focus is left to Qt.
  if (main_->picture(w)) main_->windowWidget(w)->setFocus();
}

void QtUi::SetCursor(WindowId w, int cursorResource) {
  main_->windowWidget(w)->setCursor(QCursor(CursorShapeOf(cursorResource)));
}

void QtUi::SetImage(WindowId w, int control, const ImageView& image) {
  QImage picture = ImageOf(image);
  // Qt gives a null image when it cannot get the memory: said, and the window shows nothing.
  if (picture.isNull() && image.pixels && image.width > 0 && image.height > 0 && image.stride >= image.width)
    std::fprintf(stderr, "terramolder: no memory for a picture of %d x %d\n", image.width, image.height);
  if (PictureView* v = main_->picture(w)) {
    if (control == 0) v->setPicture(std::move(picture));
    // On screen before the core goes on: a camera blend shows each of its frames.
    if (control == 0 && w == WindowId::View3D) v->repaint();
    return;
  }
  // A window with neither picture nor panel is passed over silently here, unlike in TM_PANEL_CALL,
  // which reports a missing panel too.
  if (PanelWidget* p = panel(w); p && !p->setImage(control, std::move(picture))) noteUnknown(w, control);
}

void QtUi::SetStatusText(const std::string& text) { main_->statusBar()->showMessage(Q(text)); }

// ---- panel controls --------------------------------------------------------------------------

PanelWidget* QtUi::panel(WindowId w) const { return main_->panel(w); }

// A control the template does not list: the table and the code disagree. Said once on stderr;
// a panel still waiting for its template has none to disagree with.
void QtUi::noteUnknown(WindowId w, int control) const {
  if (!lookup_(TemplateOf(w))) return;
  const std::string name = std::to_string(TemplateOf(w)) + ":" + std::to_string(control);
  if (std::find(unknown_.begin(), unknown_.end(), name) != unknown_.end()) return;
  unknown_.push_back(name);
  std::fprintf(stderr, "terramolder: panel %d has no control %d\n", TemplateOf(w), control);
}

// Expects w and control in scope and declares p, so it fits once in a function. A missing panel
// and a call that returns false both end in noteUnknown. The getters set their result beforehand,
// and that value is the answer when there is no panel.
#define TM_PANEL_CALL(call)                         \
  PanelWidget* p = panel(w);                        \
  if (!p || !p->call) noteUnknown(w, control)

void QtUi::SetText(WindowId w, int control, const std::string& text) {
  TM_PANEL_CALL(setText(control, text));
}
std::string QtUi::Text(WindowId w, int control) const {
  std::string out;
  TM_PANEL_CALL(text(control, out));
  return out;
}
void QtUi::SetCheck(WindowId w, int control, bool checked) {
  TM_PANEL_CALL(setCheck(control, checked));
}
bool QtUi::Check(WindowId w, int control) const {
  bool out = false;
  TM_PANEL_CALL(check(control, out));
  return out;
}
void QtUi::SetControlVisible(WindowId w, int control, bool visible) {
  TM_PANEL_CALL(setControlVisible(control, visible));
}
bool QtUi::ControlVisible(WindowId w, int control) const {
  // Starts as true, and SelectedItem starts at -1 for no selection, the same initial values as
  // ControlState in HeadlessUi.
  bool out = true;
  TM_PANEL_CALL(controlVisible(control, out));
  return out;
}
void QtUi::SetItems(WindowId w, int control, const std::vector<std::string>& items) {
  TM_PANEL_CALL(setItems(control, items));
}
std::vector<std::string> QtUi::Items(WindowId w, int control) const {
  std::vector<std::string> out;
  TM_PANEL_CALL(items(control, out));
  return out;
}
void QtUi::SelectItem(WindowId w, int control, int index) {
  TM_PANEL_CALL(selectItem(control, index));
}
int QtUi::SelectedItem(WindowId w, int control) const {
  int out = -1;
  TM_PANEL_CALL(selectedItem(control, out));
  return out;
}
void QtUi::SetRange(WindowId w, int control, int minimum, int maximum) {
  TM_PANEL_CALL(setRange(control, minimum, maximum));
}
void QtUi::SetPosition(WindowId w, int control, int position) {
  TM_PANEL_CALL(setPosition(control, position));
}
int QtUi::Position(WindowId w, int control) const {
  int out = 0;
  TM_PANEL_CALL(position(control, out));
  return out;
}
#undef TM_PANEL_CALL

// ---- menus -----------------------------------------------------------------------------------

void QtUi::SetMenuCheck(int command, bool checked) { main_->menus().setCheck(command, checked); }
bool QtUi::MenuCheck(int command) const { return main_->menus().check(command); }
void QtUi::SetMenuEnabled(int command, bool enabled) { main_->menus().setEnabled(command, enabled); }
void QtUi::SetMenuText(int command, const std::string& text) { main_->menus().setText(command, text); }
void QtUi::AppendMenuEntry(MenuId menu, int command, const std::string& text) {
  main_->menus().append(menu, command, text);
}
void QtUi::RemoveMenuEntry(int command) { main_->menus().remove(command); }
std::vector<MenuEntry> QtUi::MenuEntries(MenuId menu) const { return main_->menus().entries(menu); }

int QtUi::PopupMenu(int menuResource, WindowId w, int x, int y) {
  // 0 is the answer for "nothing chosen", so the caller sees a dismissed menu.
  if (unattended_) return 0;
  // Popups are placed in screen coordinates: with the widget's corner at 300,200 the client point
  // 10,20 becomes 310,220.
  return main_->menus().popup(menuResource, main_->windowWidget(w)->mapToGlobal(QPoint(x, y)));
}

}  // namespace terra::qt
