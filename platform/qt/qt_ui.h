#pragma once
// The Ui on Qt Widgets, and the one bridge from the widgets to the core (app/editor.h).
//
// Calls into the core are never nested: while the core runs (a command showing a message box or
// a file dialog runs an event loop inside it), the idle tick, frame drawing and the widgets'
// events wait or are dropped. Input cannot legitimately reach other windows while a modal dialog
// or popup is up, and a size change is delivered once the core returns. So the core always sees
// one event at a time, as with the original single-threaded message loop.
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor.h"
#include "platform/qt/main_window.h"
#include "platform/qt/window_events.h"
#include "platform/ui.h"

namespace terra::qt {

class QtUi final : public QObject, public Ui, public WindowEvents {
 public:
  // Makes the windows; nothing reaches the core until StartUp has made this the app's Ui.
  explicit QtUi(Application& app, PanelLookup lookup = &FindPanel);
  ~QtUi() override;

  MainWindow& mainWindow() { return *main_; }
  // Starts the 16 ms idle tick.
  void startIdle();
  // While a dialog of ours is open, or a command runs: > 0.
  int coreDepth() const { return depth_; }
  // Draws a frame now if one was asked for (the screenshot uses it to leave nothing pending).
  void drawPendingFrame();
  // Runs a call into the core from outside the widgets' events (start-up, a load named on the
  // command line), with the same protection against nested calls.
  void runCore(const std::function<void()>& f);
  // Nobody is at the screen (--screenshot): messages go to stderr and every question gets the
  // answer that changes nothing; file dialogs and popups are cancelled.
  void setUnattended(bool unattended) { unattended_ = unattended; }
  int errorsShown() const { return errorsShown_; }
  // Frame requests handed to the 3D view (one per burst of RequestFrame calls).
  int framesDrawn() const { return framesDrawn_; }

  // ---- Ui ------------------------------------------------------------------------------------
  MessageResult ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons = MessageButtons::Ok) override;
  std::optional<std::string> OpenFileDialog(const FileFilter& filter) override;
  std::optional<std::string> SaveFileDialog(const FileFilter& filter) override;
  void ShowWindow(WindowId w, bool shown) override;
  bool IsWindowShown(WindowId w) const override;
  void SetWindowRect(WindowId w, const ScreenRect& r) override;
  ScreenRect WindowRect(WindowId w) const override;
  ScreenRect WorkArea() const override;
  void SetWindowTitle(WindowId w, const std::string& title) override;
  std::string WindowTitle(WindowId w) const override;
  void FocusWindow(WindowId w) override;
  void SetCursor(WindowId w, int cursorResource) override;
  void SetImage(WindowId w, int control, const ImageView& image) override;
  void SetStatusText(const std::string& text) override;
  void SetText(WindowId w, int control, const std::string& text) override;
  std::string Text(WindowId w, int control) const override;
  void SetCheck(WindowId w, int control, bool checked) override;
  bool Check(WindowId w, int control) const override;
  void SetControlVisible(WindowId w, int control, bool visible) override;
  bool ControlVisible(WindowId w, int control) const override;
  void SetItems(WindowId w, int control, const std::vector<std::string>& items) override;
  std::vector<std::string> Items(WindowId w, int control) const override;
  void SelectItem(WindowId w, int control, int index) override;
  int SelectedItem(WindowId w, int control) const override;
  void SetRange(WindowId w, int control, int minimum, int maximum) override;
  void SetPosition(WindowId w, int control, int position) override;
  int Position(WindowId w, int control) const override;
  void SetMenuCheck(int command, bool checked) override;
  bool MenuCheck(int command) const override;
  void SetMenuEnabled(int command, bool enabled) override;
  void SetMenuText(int command, const std::string& text) override;
  void AppendMenuEntry(MenuId menu, int command, const std::string& text) override;
  void RemoveMenuEntry(int command) override;
  std::vector<MenuEntry> MenuEntries(MenuId menu) const override;
  int PopupMenu(int menuResource, WindowId w, int x, int y) override;
  bool OpenDocument(const std::string& path) override;
  void RequestFrame() override;
  void Quit() override;

  // ---- WindowEvents: what the widgets report ---------------------------------------------
  void Key(WindowId w, const KeyEvent& key, bool down) override;
  void Pointer(WindowId w, PointerAction action, const PointerEvent& e) override;
  void Resized(WindowId w, int width, int height) override;
  void Control(WindowId w, int control, ControlEvent event) override;
  void Command(int command) override;
  bool CloseAsked(WindowId w) override;

 private:
  bool ready() const;
  // Runs f inside the core unless the core is already running; returns whether it ran.
  template <class F>
  bool intoCore(F&& f);
  template <class F>
  void enter(F&& f);
  void afterCore();
  void scheduleFrame();
  void commitPendingEdits();
  PanelWidget* panel(WindowId w) const;
  void noteUnknown(WindowId w, int control) const;

  Application& app_;
  PanelLookup lookup_;
  std::unique_ptr<MainWindow> main_;
  QTimer idle_;
  int depth_ = 0;
  bool frameWanted_ = false, frameScheduled_ = false;
  bool unattended_ = false;
  int errorsShown_ = 0;
  int framesDrawn_ = 0;
  std::array<std::optional<QSize>, kWindowCount> pendingSizes_;
  std::array<std::string, kWindowCount> titles_;
  mutable std::vector<std::string> unknown_;  // "142:1234", reported once each
};

// The Qt cursor shape that stands for one of the view's cursor resources.
Qt::CursorShape CursorShapeOf(int cursorResource);

// "Terramolder complex pack (*.tsc)": a file dialog's filter line.
QString FilterText(const FileFilter& filter);

}  // namespace terra::qt
