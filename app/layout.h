#pragma once
// Window layout schemes, the show/hide switches with their hidden flags, the window autofocus,
// and the recent-packs list.
//
// Files, all in the state folder (platform/folders.h): the five schemes "winpos1.twp" ..
// "winpos5.twp" (224 bytes each) and the recent list "rf.tmp" (401 bytes). Rectangles are in
// coordinates of the main window's work area (Ui::WorkArea).
#include <cstdint>
#include <string>
#include <string_view>

#include "app/editor.h"

namespace terra {

constexpr int kLayoutSlots = 12;
constexpr int kSchemeCount = 5;
constexpr size_t kSchemeBytes = 224;
constexpr int kRecentEntries = 4;
constexpr int kRecentEntryBytes = 100;
constexpr size_t kRecentFileBytes = 401;

// Command numbers of the View, Windows and File menus handled here.
constexpr int kLoadSchemeCommand = 32775;
constexpr int kSaveSchemeCommand = 32776;
constexpr int kOpenedWindowsCommand = 32781;
constexpr int kZoomedWindowsCommand = 32782;
constexpr int kResetAutofocusCommand = 32783;
constexpr int kSetAutofocusCommand = 32784;
constexpr int kFirstRecentCommand = 32816;  // entry i is 32815 + i

// Who holds the window autofocus (LayoutState::focusWindow).
constexpr uint32_t kFocusView3D = 0;
constexpr uint32_t kFocusTexturePanel = 2;
constexpr uint32_t kFocusObjectsPanel = 3;
constexpr uint32_t kFocusModifiersPanel = 4;
constexpr uint32_t kFocusMaterialPanel = 6;
constexpr uint32_t kFocusMain = 255;

struct LayoutState {
  uint8_t schemeIndex = 0;  // 0..4: winpos1.twp .. winpos5.twp
  // Full-size places by rectangle slot: 0 texture view, 1 texture panel, 4 3D view, 5 objects,
  // 6 material, 7 modifiers, 11 tracker; 2, 3, 8, 9, 10 belong to no window.
  ScreenRect windowRects[kLayoutSlots] = {};
  // By rectangle slot: 1 never rolls up, 0 rolls up, other values neither rule. Only scheme
  // files set them.
  uint8_t keepOpen[kLayoutSlots] = {};
  // By hidden flag index: 0 3D view, 1 objects, 2 modifiers, 4 texture panel, 5 texture view,
  // 6 material, 8 tracker, 9 sample panel; 1 = hidden.
  uint8_t hiddenWindows[kLayoutSlots] = {};
  int32_t autofocusOff = 0;   // 1: "Reset windows autofocus"; file dialogs set it while open
  int32_t openedWindows = 0;  // 1: "Opened windows", 0: "Zoomed windows"
  uint32_t focusWindow = kFocusView3D;

  char recentPacks[kRecentEntries][kRecentEntryBytes] = {};  // entry 1 the most recent
  int32_t recentCount = 0;
  // Set while a pack is being opened from entry recentIndex (1..4), so that the list update after
  // the load knows where it came from.
  int32_t openFromRecent = 0;
  int32_t recentIndex = 0;

  std::string stateFolder;  // taken at first use, ends in '/'
};

// ---- the entry points ------------------------------------------------------------------------

// The main window's creation and the first layout: the View menu's initial check marks, every
// hidden flag cleared, the recent list read into the File menu, the scheme files that do not exist
// yet written with their defaults (sized from the work area), and scheme 1 applied.
void StartLayout(Application& app);

// The pointer is over window w: the window autofocus hands over to it.
void PointerInWindow(Application& app, WindowId w);
// The View menu's scheme and autofocus commands, the Windows menu's show/hide switches and the
// recent-pack entries of the File menu. Returns false for any other number.
bool RunLayoutCommand(Application& app, int command);
// Tab (Shift+Tab back) and F1–F5. Returns false for any other key. The 3D view's own Tab steps
// the modifier kinds, so the 3D view passes only F1–F5 here.
bool LayoutKey(Application& app, const KeyEvent& key);
// The Windows menu switch that shows and hides window w (its close box uses it too); 0 for the
// main window.
int ShowHideCommandOf(WindowId w);
// The roll-up and focus rules, after a window took the autofocus and after "Save scheme".
void UpdateLayout(Application& app);

// After a pack was loaded under packPath (from the dialog, a recent entry or the command line).
void UpdateRecentList(Application& app);
// Reads "rf.tmp" into the list and puts its entries at the end of the File menu.
void ReadRecentList(Application& app);
// The pack named on the editor's command line, opened at start-up like a pack chosen in the
// dialog. Returns true when it was loaded.
bool OpenPackFromCommandLine(Application& app, const std::string& path);
// Opens a pack by path as "Load pack…" does after its dialog (the one place the recent entries,
// the command line and a recovered pack open a pack). Refusals are shown. Returns true when the
// pack was loaded.
bool OpenPackPath(Application& app, const std::string& path, bool withTextures = true);

// ---- the file images, for the readers and the tests ------------------------------------------

struct LayoutScheme {
  ScreenRect rects[kLayoutSlots] = {};
  uint8_t keepOpen[kLayoutSlots] = {};
  uint8_t hiddenWindows[kLayoutSlots] = {};
  int32_t autofocusOff = 0;
  int32_t openedWindows = 0;
};
// The 224 little-endian bytes of a scheme file.
std::string EncodeScheme(const LayoutScheme& scheme);
// False for a file shorter than a scheme (taken as missing); bytes after the 224th are ignored.
bool DecodeScheme(std::string_view bytes, LayoutScheme& scheme);
// The scheme written at first start for index 0..4, laid out over the work area.
LayoutScheme DefaultScheme(int index, const ScreenRect& workArea);
// A rectangle from a file made to fit the work area: false when it has no area; larger than the
// work area it is cut to it; one whose title strip cannot be reached is moved inside.
bool FitIntoWorkArea(ScreenRect& r, const ScreenRect& workArea);

std::string SchemePath(Application& app, int index);
std::string RecentListPath(Application& app);

}  // namespace terra
