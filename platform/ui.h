#pragma once
// The user-interface stand-in. The core reaches windows only through this interface: windows by
// handle, panels whose controls are addressed by their template's control numbers, menus by
// command number, file dialogs, message boxes, cursors. The Qt front end (platform/qt/) implements
// it with real widgets; HeadlessUi keeps everything in memory so that tests read back what a
// window would show, and the command-line tool runs without a display.
//
// Direction of events: the core only ever calls Ui. Widgets that the user changes call back into
// the application (app/panel_events.h, app/commands.h); a value set through Ui never comes back as
// a user edit.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace terra {

// ---- windows ---------------------------------------------------------------------------------

enum class WindowId : uint8_t {
  Main,
  View3D,        // class "3D"
  TextureView,
  TexturePanel,  // template 132 "Texture editor"
  MaterialPanel, // template 141 "Material editor"
  ObjectsPanel,  // template 142 "Objects"
  ModifiersPanel,// template 143 "Modifiers"
  TrackerPanel,  // template 148 "Tracker (timeline)"
  SamplePanel,   // template 163 "Sample generator [BETA!]"
};
constexpr int kWindowCount = 9;

// The dialog template a panel is built from; 0 for the main window and the two views.
constexpr int TemplateOf(WindowId w) {
  switch (w) {
    case WindowId::TexturePanel: return 132;
    case WindowId::MaterialPanel: return 141;
    case WindowId::ObjectsPanel: return 142;
    case WindowId::ModifiersPanel: return 143;
    case WindowId::TrackerPanel: return 148;
    case WindowId::SamplePanel: return 163;
    default: return 0;
  }
}

// left, top, right, bottom, as the layout files store them. Coordinates of the main window's
// work area (the area that holds the sub-windows).
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// ---- messages and dialogs --------------------------------------------------------------------

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

// One line of a file dialog's filter table: "Terramolder complex pack" / "*.tsc".
struct FileFilter {
  std::string description, pattern;
};

// ---- menus -----------------------------------------------------------------------------------

// The submenus of the command menu (109) whose entries change at run time, and the popups.
enum class MenuId : uint8_t { File, Scenes, Objects, View, Windows, Edit };
inline constexpr MenuId kMenuIds[] = {MenuId::File, MenuId::Scenes, MenuId::Objects,
                                      MenuId::View, MenuId::Windows, MenuId::Edit};
// The title of the main menu's popup each id names.
inline const char* PopupTitle(MenuId m) {
  switch (m) {
    case MenuId::File: return "File";
    case MenuId::Scenes: return "Scenes";
    case MenuId::Objects: return "Objects";
    case MenuId::View: return "View";
    case MenuId::Windows: return "Windows";
    case MenuId::Edit: return "Edit";
  }
  return "";
}

struct MenuEntry {
  int command = 0;
  std::string text;
  bool checked = false;
  bool enabled = true;
};

// ---- pictures --------------------------------------------------------------------------------

// A picture handed to a window or a display control: 32-bit pixels, blue in the lowest byte, rows
// top first. The Ui copies (or converts) what it keeps; the caller's buffer may change afterwards.
struct ImageView {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // pixels per row
};

// ---- input (the views turn platform events into these) ---------------------------------------

// Key codes: letters and digits are their upper-case characters; the named keys carry the
// numbers the key tables of the views are written in.
namespace key {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27,
              Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Insert = 45, Delete = 46, Numpad0 = 96, Multiply = 106,
              Add = 107, Subtract = 109, Decimal = 110, Divide = 111, F1 = 112, F2 = 113,
              F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119, F9 = 120, F10 = 121,
              F11 = 122, F12 = 123, Plus = 187, Comma = 188, Minus = 189, Period = 190;
}  // namespace key

enum KeyModifier : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4 };
enum MouseButton : uint8_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

struct KeyEvent {
  int key = 0;
  uint8_t modifiers = 0;  // KeyModifier bits held with it
  bool autoRepeat = false;
};

struct PointerEvent {
  int x = 0, y = 0;       // window client coordinates, pixels
  uint8_t buttons = 0;    // MouseButton bits held (for a press: the button pressed)
  uint8_t modifiers = 0;  // KeyModifier bits held
  int wheelDelta = 0;     // wheel events: 120ths of a notch, positive away from the user
  bool fromKeyboard = false;  // context menu asked for by the menu key
};

// ---- the interface ---------------------------------------------------------------------------

struct Ui {
  virtual ~Ui() = default;

  // A modal message box; returns the button the user chose.
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons = MessageButtons::Ok) = 0;
  // The file dialogs: the chosen path, or nothing when cancelled. The save dialog asks before
  // replacing an existing file.
  virtual std::optional<std::string> OpenFileDialog(const FileFilter& filter) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileFilter& filter) = 0;

  // Windows.
  virtual void ShowWindow(WindowId w, bool shown) = 0;
  virtual bool IsWindowShown(WindowId w) const = 0;
  virtual void SetWindowRect(WindowId w, const ScreenRect& r) = 0;
  virtual ScreenRect WindowRect(WindowId w) const = 0;
  virtual ScreenRect WorkArea() const = 0;  // the area the sub-windows live in, origin 0,0
  virtual void SetWindowTitle(WindowId w, const std::string& title) = 0;
  virtual std::string WindowTitle(WindowId w) const = 0;
  virtual void FocusWindow(WindowId w) = 0;
  virtual void SetCursor(WindowId w, int cursorResource) = 0;  // 129, 131, 136, 151, 152
  // A picture for a whole window (the 3D view, the texture view) or for a display control.
  virtual void SetImage(WindowId w, int control, const ImageView& image) = 0;
  virtual void SetStatusText(const std::string& text) = 0;

  // Controls of a panel by the template's control number. Lists and combo boxes share the item
  // calls; a selection of -1 is none. Trackbars have a range and a position.
  virtual void SetText(WindowId w, int control, const std::string& text) = 0;
  virtual std::string Text(WindowId w, int control) const = 0;
  virtual void SetCheck(WindowId w, int control, bool checked) = 0;
  virtual bool Check(WindowId w, int control) const = 0;
  virtual void SetControlVisible(WindowId w, int control, bool visible) = 0;
  virtual bool ControlVisible(WindowId w, int control) const = 0;
  virtual void SetItems(WindowId w, int control, const std::vector<std::string>& items) = 0;
  virtual std::vector<std::string> Items(WindowId w, int control) const = 0;
  virtual void SelectItem(WindowId w, int control, int index) = 0;
  virtual int SelectedItem(WindowId w, int control) const = 0;
  virtual void SetRange(WindowId w, int control, int minimum, int maximum) = 0;
  virtual void SetPosition(WindowId w, int control, int position) = 0;
  virtual int Position(WindowId w, int control) const = 0;

  // Menus by command number.
  virtual void SetMenuCheck(int command, bool checked) = 0;
  virtual bool MenuCheck(int command) const = 0;
  virtual void SetMenuEnabled(int command, bool enabled) = 0;
  virtual void SetMenuText(int command, const std::string& text) = 0;
  virtual void AppendMenuEntry(MenuId menu, int command, const std::string& text) = 0;
  virtual void RemoveMenuEntry(int command) = 0;
  virtual std::vector<MenuEntry> MenuEntries(MenuId menu) const = 0;
  // Shows popup menu `menuResource` (153, 154, or 109 for its Objects submenu) at a point of
  // window w and returns the command chosen, 0 when none.
  virtual int PopupMenu(int menuResource, WindowId w, int x, int y) = 0;

  // Opens a document (the help page) in the desktop's viewer; false when it could not.
  virtual bool OpenDocument(const std::string& path) = 0;
  // Asks the 3D view for a new frame; the front end decides when it draws it.
  virtual void RequestFrame() = 0;
  // Ends the program after the current command.
  virtual void Quit() = 0;
};

// Keeps everything in memory. Message boxes and file dialogs take their answers from queues the
// test fills; an empty queue answers Ok/Yes and "cancelled".
struct HeadlessUi : Ui {
  struct Shown {
    std::string text, caption;
    MessageButtons buttons;
  };
  std::vector<Shown> shown;
  MessageResult answer = MessageResult::Ok;  // Ok for Ok boxes; Yes for YesNo when left at Ok
  std::deque<MessageResult> answers;         // taken first, one per box
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<FileFilter> fileDialogs;       // every filter a dialog was opened with
  std::vector<std::string> documentsOpened;
  std::vector<std::pair<int, int>> popupsShown;  // menu resource, window
  std::deque<int> popupAnswers;
  std::string statusText;
  int framesRequested = 0;
  bool quitRequested = false;
  bool echoToStderr = false;  // the CLI prints what a window would have shown
  // Controls addressed that the panel's template does not have ("142:1234"): a test that drives
  // a panel expects none.
  std::vector<std::string> unknownControls;

  struct WindowState {
    bool shown = true;
    ScreenRect rect{0, 0, 400, 300};
    std::string title;
    int cursor = 129;
    std::vector<uint32_t> image;  // the last whole-window picture
    int imageWidth = 0, imageHeight = 0;
    int imagesSet = 0;  // how many whole-window pictures were set
  };
  struct ControlState {
    std::string text;
    bool checked = false;
    bool visible = true;
    std::vector<std::string> items;
    int selected = -1;
    int minimum = 0, maximum = 100, position = 0;
    std::vector<uint32_t> image;
    int imageWidth = 0, imageHeight = 0;
  };
  WindowState windows[kWindowCount];
  ScreenRect workArea{0, 0, 1600, 1000};
  WindowId focused = WindowId::Main;
  std::map<std::pair<int, int>, ControlState> controls;  // (window, control)
  std::map<int, MenuEntry> menuState;                    // by command, for every entry ever seen
  std::vector<std::pair<MenuId, int>> menuOrder;         // dynamic entries in order

  HeadlessUi();

  WindowState& Window(WindowId w) { return windows[int(w)]; }
  ControlState& Control(WindowId w, int control) { return controls[{int(w), control}]; }
  const ControlState* FindControl(WindowId w, int control) const;

  MessageResult ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons = MessageButtons::Ok) override;
  std::optional<std::string> OpenFileDialog(const FileFilter& filter) override;
  std::optional<std::string> SaveFileDialog(const FileFilter& filter) override;
  void ShowWindow(WindowId w, bool shown) override;
  bool IsWindowShown(WindowId w) const override;
  void SetWindowRect(WindowId w, const ScreenRect& r) override;
  ScreenRect WindowRect(WindowId w) const override;
  ScreenRect WorkArea() const override { return workArea; }
  void SetWindowTitle(WindowId w, const std::string& title) override;
  std::string WindowTitle(WindowId w) const override;
  void FocusWindow(WindowId w) override { focused = w; }
  void SetCursor(WindowId w, int cursorResource) override;
  void SetImage(WindowId w, int control, const ImageView& image) override;
  void SetStatusText(const std::string& text) override { statusText = text; }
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
  void RequestFrame() override { ++framesRequested; }
  void Quit() override { quitRequested = true; }
};

}  // namespace terra
