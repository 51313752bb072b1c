#include "app/layout.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/commands.h"
#include "app/undo.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/window_arrangement.h"

namespace terra {

namespace {

// The windows the layout places: their rectangle slot (-1: none), hidden flag and the Windows
// menu switch that shows and hides them.
struct LayoutWindow {
  WindowId id;
  int rectSlot;
  int hiddenFlag;
  int command;
};
constexpr LayoutWindow kWindows[] = {
    {WindowId::TextureView, 0, 5, 32822},    {WindowId::TexturePanel, 1, 4, 32828},
    {WindowId::View3D, 4, 0, 32820},         {WindowId::ObjectsPanel, 5, 1, 32826},
    {WindowId::MaterialPanel, 6, 6, 32823},  {WindowId::ModifiersPanel, 7, 2, 32827},
    {WindowId::TrackerPanel, 11, 8, 32829},  {WindowId::SamplePanel, -1, 9, 33030},
};

// The panels that roll up to a strip, with the kind they take the autofocus as and their
// rolled-up size (width -1: their full width).
struct RollUp {
  WindowId id;
  int rectSlot;
  int hiddenFlag;
  uint32_t focusKind;
  int width, height;
};
constexpr RollUp kRollUps[] = {
    {WindowId::TexturePanel, 1, 4, kFocusTexturePanel, -1, 75},
    {WindowId::ObjectsPanel, 5, 1, kFocusObjectsPanel, -1, 100},
    {WindowId::MaterialPanel, 6, 6, kFocusMaterialPanel, -1, 50},
    {WindowId::ModifiersPanel, 7, 2, kFocusModifiersPanel, 86, 237},
};

constexpr int kSamplePanelFlag = 9;

bool IsWindowFlag(int flag) {
  for (const LayoutWindow& w : kWindows)
    if (w.hiddenFlag == flag) return true;
  return false;
}

const std::string& StateFolderOf(Application& app) {
  LayoutState& l = *app.layout;
  if (l.stateFolder.empty()) l.stateFolder = StateFolder();
  return l.stateFolder;
}

void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
}

int32_t GetInt32(std::string_view bytes, size_t at) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= uint32_t(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
  return static_cast<int32_t>(u);
}

// Keeps a window's place and gives it a size.
void SetSize(Ui& ui, WindowId w, int64_t width, int64_t height) {
  const ScreenRect r = ui.WindowRect(w);
  ui.SetWindowRect(w, {r.left, r.top, static_cast<int32_t>(r.left + width),
                       static_cast<int32_t>(r.top + height)});
}

void MoveTo(Ui& ui, WindowId w, int32_t left, int32_t top) {
  const ScreenRect r = ui.WindowRect(w);
  ui.SetWindowRect(w, {left, top, static_cast<int32_t>(int64_t{left} + r.Width()),
                       static_cast<int32_t>(int64_t{top} + r.Height())});
}

void GiveFullSize(Application& app, const RollUp& p) {
  const ScreenRect& full = app.layout->windowRects[p.rectSlot];
  SetSize(*app.ui, p.id, full.Width(), full.Height());
}

void RollUpPanel(Application& app, const RollUp& p) {
  const ScreenRect& full = app.layout->windowRects[p.rectSlot];
  SetSize(*app.ui, p.id, p.width < 0 ? full.Width() : p.width, p.height);
}

void SetModeChecks(Application& app) {
  const LayoutState& l = *app.layout;
  Ui& ui = *app.ui;
  ui.SetMenuCheck(kResetAutofocusCommand, l.autofocusOff == 1);
  ui.SetMenuCheck(kSetAutofocusCommand, l.autofocusOff == 0);
  ui.SetMenuCheck(kOpenedWindowsCommand, l.openedWindows == 1);
  ui.SetMenuCheck(kZoomedWindowsCommand, l.openedWindows == 0);
}

std::string SchemeName(int index) { return "winpos" + std::to_string(index + 1) + ".twp"; }

void LoadScheme(Application& app) {
  LayoutState& l = *app.layout;
  Ui& ui = *app.ui;
  const std::string path = SchemePath(app, l.schemeIndex);
  std::string bytes;
  LayoutScheme s;
  const std::string error = ReadFileBounded(path, kSchemeBytes, bytes);
  // A missing or short file leaves the windows where they are.
  if (!error.empty() || !DecodeScheme(bytes, s)) {
    ui.SetStatusText(SchemeName(l.schemeIndex) + ": no layout stored (" +
                     (error.empty() ? "the file is " + std::to_string(bytes.size()) + " bytes, not 224"
                                    : error) +
                     "); the windows stay where they are");
    return;
  }

  // The file is outside input: a place that fits nowhere keeps the window's full-size place.
  const ScreenRect area = ui.WorkArea();
  for (int slot = 0; slot < kLayoutSlots; ++slot) {
    const LayoutWindow* owner = nullptr;
    for (const LayoutWindow& w : kWindows)
      if (w.rectSlot == slot) owner = &w;
    ScreenRect r = s.rects[slot];
    ScreenRect& place = l.windowRects[slot];
    if (!owner || FitIntoWorkArea(r, area)) place = r;  // reserved slots are carried to the next save
    else if (place.Width() <= 0 || place.Height() <= 0) place = ui.WindowRect(owner->id);
  }
  std::copy(s.keepOpen, s.keepOpen + kLayoutSlots, l.keepOpen);
  // A window's flag is 1 or 0 (any other value would take two clicks of its switch to show the
  // window). The sample panel's flag stays as it is: its window is not placed by schemes, and
  // taking the file's flag would make the flag disagree with the window and its check mark.
  for (int i = 0; i < kLayoutSlots; ++i) {
    if (i == kSamplePanelFlag) continue;
    l.hiddenWindows[i] = IsWindowFlag(i) ? uint8_t(s.hiddenWindows[i] != 0) : s.hiddenWindows[i];
  }
  // Any value but 0 acts as 1 everywhere it is read; the check marks then say so too.
  l.autofocusOff = s.autofocusOff != 0;
  l.openedWindows = s.openedWindows != 0;
  SetModeChecks(app);

  const ScreenRect* r = l.windowRects;
  ui.SetWindowRect(WindowId::TextureView, r[0]);
  MoveTo(ui, WindowId::TexturePanel, r[1].left, r[1].top);
  ui.SetWindowRect(WindowId::View3D, r[4]);
  MoveTo(ui, WindowId::ObjectsPanel, r[5].left, r[5].top);
  MoveTo(ui, WindowId::MaterialPanel, r[6].left, r[6].top);
  MoveTo(ui, WindowId::ModifiersPanel, r[7].left, r[7].top);
  // The tracker gets its size too: its window can be resized like the views, and kept at the
  // size of another scheme it would hang out of this one.
  ui.SetWindowRect(WindowId::TrackerPanel, r[11]);
  for (const LayoutWindow& w : kWindows) {
    if (w.id == WindowId::SamplePanel) continue;
    const bool shown = l.hiddenWindows[w.hiddenFlag] == 0;
    ui.ShowWindow(w.id, shown);
    ui.SetMenuCheck(w.command, shown);
  }
  for (const RollUp& p : kRollUps) {
    if (l.hiddenWindows[p.hiddenFlag]) continue;
    if (l.keepOpen[p.rectSlot] == 1) GiveFullSize(app, p);
    else if (l.keepOpen[p.rectSlot] == 0) RollUpPanel(app, p);
  }
  ui.FocusWindow(WindowId::Main);
}

void SaveScheme(Application& app) {
  LayoutState& l = *app.layout;
  Ui& ui = *app.ui;
  // The panels that may be rolled up are stored at their full sizes.
  for (const RollUp& p : kRollUps) GiveFullSize(app, p);
  LayoutScheme s;
  std::copy(l.windowRects, l.windowRects + kLayoutSlots, s.rects);
  for (const LayoutWindow& w : kWindows)
    if (w.rectSlot >= 0) s.rects[w.rectSlot] = ui.WindowRect(w.id);
  std::copy(l.keepOpen, l.keepOpen + kLayoutSlots, s.keepOpen);
  std::copy(l.hiddenWindows, l.hiddenWindows + kLayoutSlots, s.hiddenWindows);
  s.autofocusOff = l.autofocusOff;
  s.openedWindows = l.openedWindows;
  // The in-memory places stay as loaded until the next "Load scheme".
  const std::string error = WriteFileAtomic(SchemePath(app, l.schemeIndex), EncodeScheme(s));
  if (!error.empty()) ui.ShowMessage(error, "error");
  else ui.SetStatusText(SchemeName(l.schemeIndex) + " saved");
  UpdateLayout(app);
  for (WindowId w : {WindowId::ObjectsPanel, WindowId::ModifiersPanel, WindowId::TexturePanel,
                     WindowId::MaterialPanel, WindowId::SamplePanel})
    for (const LayoutWindow& lw : kWindows)
      if (lw.id == w && l.hiddenWindows[lw.hiddenFlag] == 1) ui.ShowWindow(w, false);
}

void OpenedWindows(Application& app) {
  LayoutState& l = *app.layout;
  l.openedWindows = 1;
  app.ui->SetWindowRect(WindowId::TrackerPanel, l.windowRects[11]);
  for (const RollUp& p : kRollUps) GiveFullSize(app, p);
  SetModeChecks(app);
}

void ToggleWindow(Application& app, const LayoutWindow& w) {
  uint8_t& flag = app.layout->hiddenWindows[w.hiddenFlag];
  const bool show = flag == 1;
  app.ui->ShowWindow(w.id, show);
  app.ui->SetMenuCheck(w.command, show);
  flag = show ? 0 : 1;
}

void ShowRecentMenu(Application& app) {
  Ui& ui = *app.ui;
  for (int i = 0; i < kRecentEntries; ++i) ui.RemoveMenuEntry(kFirstRecentCommand + i);
  const LayoutState& l = *app.layout;
  for (int i = 0; i < l.recentCount; ++i)
    ui.AppendMenuEntry(MenuId::File, kFirstRecentCommand + i, l.recentPacks[i]);
}

void WriteRecentList(Application& app) {
  const LayoutState& l = *app.layout;
  std::string image(kRecentFileBytes, '\0');
  for (int i = 0; i < kRecentEntries; ++i)
    std::memcpy(&image[size_t(i) * kRecentEntryBytes], l.recentPacks[i],
                strnlen(l.recentPacks[i], kRecentEntryBytes - 1));
  image[400] = static_cast<char>('0' + std::clamp(l.recentCount, 0, kRecentEntries));
  const std::string error = WriteFileAtomic(RecentListPath(app), image);
  if (!error.empty()) app.ui->SetStatusText(error);
}

// Packs in the editor's own state folder (a recovered pack) are never listed: the folder they
// lie in goes away.
bool InStateFolder(Application& app, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(StateFolderOf(app), ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // the trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

void OpenRecentEntry(Application& app, int i) {
  LayoutState& l = *app.layout;
  if (i < 1 || i > l.recentCount) return;
  const std::string path = l.recentPacks[i - 1];
  l.openFromRecent = 1;
  l.recentIndex = i;
  OpenPackPath(app, path, true);
  l.openFromRecent = 0;
  l.recentIndex = 0;
}

}  // namespace

std::string SchemePath(Application& app, int index) {
  return StateFolderOf(app) + SchemeName(std::clamp(index, 0, kSchemeCount - 1));
}

std::string RecentListPath(Application& app) { return StateFolderOf(app) + "rf.tmp"; }

// ---- the scheme file ---------------------------------------------------------------------------

std::string EncodeScheme(const LayoutScheme& s) {
  std::string out;
  out.reserve(kSchemeBytes);
  for (const ScreenRect& r : s.rects)
    for (int32_t v : {r.left, r.top, r.right, r.bottom}) PutInt32(out, v);
  out.append(reinterpret_cast<const char*>(s.keepOpen), kLayoutSlots);
  out.append(reinterpret_cast<const char*>(s.hiddenWindows), kLayoutSlots);
  PutInt32(out, s.autofocusOff);
  PutInt32(out, s.openedWindows);
  return out;
}

bool DecodeScheme(std::string_view bytes, LayoutScheme& s) {
  if (bytes.size() < kSchemeBytes) return false;
  for (int i = 0; i < kLayoutSlots; ++i) {
    const size_t at = size_t(i) * 16;
    s.rects[i] = {GetInt32(bytes, at), GetInt32(bytes, at + 4), GetInt32(bytes, at + 8),
                  GetInt32(bytes, at + 12)};
  }
  std::memcpy(s.keepOpen, bytes.data() + 192, kLayoutSlots);
  std::memcpy(s.hiddenWindows, bytes.data() + 204, kLayoutSlots);
  s.autofocusOff = GetInt32(bytes, 216);
  s.openedWindows = GetInt32(bytes, 220);
  return true;
}

bool FitIntoWorkArea(ScreenRect& r, const ScreenRect& area) {
  // 64-bit sums: a file may hold any 32-bit values.
  int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  if (w <= 0 || h <= 0) return false;
  int64_t left = r.left, top = r.top;
  int64_t aLeft = area.left, aTop = area.top, aRight = area.right, aBottom = area.bottom;
  if (aRight - aLeft <= 0 || aBottom - aTop <= 0) {
    // No work area yet (a window not laid out): only keep the numbers sane.
    aLeft = aTop = -(int64_t{1} << 16);
    aRight = aBottom = int64_t{1} << 16;
  }
  w = std::min(w, aRight - aLeft);
  h = std::min(h, aBottom - aTop);
  // A window stays where the file puts it while its title strip can be reached.
  constexpr int64_t kGrip = 24;
  const bool reachable = top >= aTop && top <= aBottom - kGrip && left + w >= aLeft + kGrip &&
                         left <= aRight - kGrip;
  if (!reachable) {
    left = std::clamp(left, aLeft, aRight - w);
    top = std::clamp(top, aTop, aBottom - h);
  }
  r = {int32_t(left), int32_t(top), int32_t(left + w), int32_t(top + h)};
  return true;
}

// Five arrangements for a new user, in fractions of the work area so that they fit any screen:
// F1 everything open side by side (the windows' first arrangement); F2 a large 3D view with the panels rolled up beside it;
// F3 textures; F4 the timeline; F5 the 3D view with only the rolled-up panels.
LayoutScheme DefaultScheme(int index, const ScreenRect& workArea) {
  const int64_t W = std::max<int64_t>(workArea.Width(), 640);
  const int64_t H = std::max<int64_t>(workArea.Height(), 480);
  LayoutScheme s;
  auto put = [&](int slot, int64_t l, int64_t t, int64_t r, int64_t b) {
    s.rects[slot] = {int32_t(l), int32_t(t), int32_t(r), int32_t(std::min(b, H))};
  };
  auto pct = [](int64_t v, int p) { return v * p / 100; };
  // The sample generator, which no scheme places, stays where the first arrangement put it: the
  // right column from C on, below sampleTop. The schemes leave it that corner.
  const int64_t C = W / 2 + W / 5, sampleTop = H * 3 / 4;
  auto keep = [&](uint8_t v) {
    for (const RollUp& p : kRollUps) s.keepOpen[p.rectSlot] = v;
  };
  // The 3D view keeps its picture's 4:3 aspect under its title bar (about 28 pixels; the view
  // sets its own height from its width when it fits): the largest such place in the box, at its
  // top left. Returns its bottom.
  auto view = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    int64_t w = r - l, h = b - t;
    if (w * 3 / 4 + 28 <= h) h = w * 3 / 4 + 28;
    else w = std::max<int64_t>(h - 28, 1) * 4 / 3;
    put(4, l, t, l + w, t + h);
    return t + h;
  };
  // The panels as strips in a column from x, each full size below its strip's top.
  auto rolledColumn = [&](int64_t x) {
    put(5, x, 0, W, pct(H, 45));          // objects: a strip of 100
    put(7, x, 100, W, 100 + pct(H, 55));  // modifiers: 86 x 237
    put(1, x, 337, W, 337 + pct(H, 60));  // texture panel: a strip of 75
    put(6, x, 412, W, 412 + pct(H, 40));  // material: a strip of 50
  };
  switch (index) {
    default:
    case 0: {
      // The arrangement the windows get before any scheme is read, so that a first start shows
      // the same tidy windows with scheme 1 applied.
      s.openedWindows = 1;
      keep(1);
      const auto places = DefaultArrangement({0, 0, int32_t(W), int32_t(H)});
      for (const LayoutWindow& w : kWindows)
        if (w.rectSlot >= 0) s.rects[w.rectSlot] = places[int(w.id)];
      break;
    }
    case 1: {
      keep(0);
      put(11, 0, view(0, 0, C, pct(H, 80)), C, H);
      rolledColumn(C);
      put(0, C, 470, W, std::max(sampleTop, int64_t{470 + 60}));
      break;
    }
    case 2: {
      s.openedWindows = 1;
      keep(1);
      const int64_t A = std::min(pct(W, 38), pct(H, 60));
      put(0, 0, 0, A, A);
      put(11, 0, A, A, H);
      put(1, A, 0, C, pct(H, 70));
      put(6, A, pct(H, 70), C, H);
      const int64_t below = view(C, 0, W, pct(H, 40));
      put(5, C, below, W, sampleTop);
      put(7, C, below, W, sampleTop);
      s.hiddenWindows[2] = 1;  // modifiers: texturing needs none
      break;
    }
    case 3: {
      s.openedWindows = 1;
      keep(1);
      const int64_t L = pct(W, 30), M = pct(W, 50), T = pct(H, 65);
      put(11, 0, 0, L, H);
      const int64_t below = view(L, 0, C, T);
      put(5, L, below, M, H);
      put(7, M, below, C, H);
      put(6, C, 0, W, pct(H, 35));
      put(0, C, pct(H, 35), W, sampleTop);
      put(1, C, pct(H, 35), W, sampleTop);
      s.hiddenWindows[4] = 1;  // texture editor: the timeline needs none
      break;
    }
    case 4: {
      keep(0);
      view(0, 0, C, H);
      rolledColumn(C);
      put(0, C, 470, W, std::max(sampleTop, int64_t{470 + 60}));
      put(11, 0, pct(H, 70), C, H);
      s.hiddenWindows[5] = 1;  // texture view
      s.hiddenWindows[8] = 1;  // tracker
      break;
    }
  }
  return s;
}

// ---- entry points ------------------------------------------------------------------------------

void StartLayout(Application& app) {
  LayoutState& l = *app.layout;
  Ui& ui = *app.ui;
  StateFolderOf(app);
  l.autofocusOff = 0;
  l.openedWindows = 0;
  SetModeChecks(app);
  std::fill(l.hiddenWindows, l.hiddenWindows + kLayoutSlots, uint8_t{0});
  for (const LayoutWindow& w : kWindows) ui.SetMenuCheck(w.command, true);
  ReadRecentList(app);
  // Until a scheme is read, the full sizes are the windows' own, so a missing scheme leaves them.
  for (const LayoutWindow& w : kWindows)
    if (w.rectSlot >= 0) l.windowRects[w.rectSlot] = ui.WindowRect(w.id);

  namespace fs = std::filesystem;
  const ScreenRect area = ui.WorkArea();
  for (int i = 0; i < kSchemeCount; ++i) {
    const std::string path = SchemePath(app, i);
    std::error_code ec;
    // Anything standing there (even a dangling link) is the user's.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) continue;
    const std::string error = WriteFileAtomic(path, EncodeScheme(DefaultScheme(i, area)));
    if (!error.empty()) ui.SetStatusText(error);
  }
  l.schemeIndex = 0;
  LoadScheme(app);
}

void UpdateLayout(Application& app) {
  LayoutState& l = *app.layout;
  if (l.openedWindows == 0)
    for (const RollUp& p : kRollUps)
      if (!l.hiddenWindows[p.hiddenFlag] && l.keepOpen[p.rectSlot] == 0) RollUpPanel(app, p);
  for (const RollUp& p : kRollUps)
    if (l.focusWindow == p.focusKind) GiveFullSize(app, p);
  // kFocusMain: the main window frames the sub-windows, so it is always on top of them already.
}

void PointerInWindow(Application& app, WindowId w) {
  LayoutState& l = *app.layout;
  if (l.autofocusOff != 0 || !app.ui) return;
  uint32_t kind;
  switch (w) {
    case WindowId::Main: kind = kFocusMain; break;
    case WindowId::View3D: kind = kFocusView3D; break;
    case WindowId::TexturePanel: kind = kFocusTexturePanel; break;
    case WindowId::ObjectsPanel: kind = kFocusObjectsPanel; break;
    case WindowId::ModifiersPanel: kind = kFocusModifiersPanel; break;
    case WindowId::MaterialPanel: kind = kFocusMaterialPanel; break;
    default: return;  // the texture view, tracker and sample panel take no autofocus
  }
  if (l.focusWindow == kind) return;
  l.focusWindow = kind;
  if (w == WindowId::Main) app.ui->FocusWindow(w);
  UpdateLayout(app);
  if (w != WindowId::Main) app.ui->FocusWindow(w);
}

int ShowHideCommandOf(WindowId w) {
  for (const LayoutWindow& lw : kWindows)
    if (lw.id == w) return lw.command;
  return 0;
}

bool RunLayoutCommand(Application& app, int command) {
  LayoutState& l = *app.layout;
  switch (command) {
    case kLoadSchemeCommand: LoadScheme(app); return true;
    case kSaveSchemeCommand: SaveScheme(app); return true;
    case kOpenedWindowsCommand: OpenedWindows(app); return true;
    case kZoomedWindowsCommand:
      l.openedWindows = 0;
      SetModeChecks(app);
      return true;
    case kResetAutofocusCommand:
    case kSetAutofocusCommand:
      l.autofocusOff = command == kResetAutofocusCommand;
      SetModeChecks(app);
      return true;
    default: break;
  }
  for (const LayoutWindow& w : kWindows)
    if (w.command == command) {
      ToggleWindow(app, w);
      return true;
    }
  if (command >= kFirstRecentCommand && command < kFirstRecentCommand + kRecentEntries) {
    OpenRecentEntry(app, command - kFirstRecentCommand + 1);
    return true;
  }
  return false;
}

bool LayoutKey(Application& app, const KeyEvent& key) {
  LayoutState& l = *app.layout;
  if (key.key == key::Tab && !(key.modifiers & (kCtrl | kAlt))) {
    l.schemeIndex = static_cast<uint8_t>((key.modifiers & kShift) ? (l.schemeIndex + kSchemeCount - 1) % kSchemeCount
                                                                  : (l.schemeIndex + 1) % kSchemeCount);
  } else if (key.key >= key::F1 && key.key <= key::F5) {
    l.schemeIndex = static_cast<uint8_t>(key.key - key::F1);
  } else {
    return false;
  }
  LoadScheme(app);
  return true;
}

// ---- recent packs ------------------------------------------------------------------------------

void ReadRecentList(Application& app) {
  LayoutState& l = *app.layout;
  std::memset(l.recentPacks, 0, sizeof l.recentPacks);
  l.recentCount = 0;
  std::string image;
  // The list is outside input: a short file is no list, a count above 4 shows four entries, and an
  // entry without its terminating zero or an empty one is left out (a cut path would open some
  // other file).
  if (ReadFileBounded(RecentListPath(app), kRecentFileBytes, image).empty() &&
      image.size() == kRecentFileBytes && image[400] >= '0' && image[400] <= '9') {
    const int count = std::min(image[400] - '0', kRecentEntries);
    for (int i = 0; i < count; ++i) {
      const char* entry = image.data() + size_t(i) * kRecentEntryBytes;
      const size_t length = strnlen(entry, kRecentEntryBytes);
      if (length == 0 || length == size_t(kRecentEntryBytes)) continue;
      std::memcpy(l.recentPacks[l.recentCount++], entry, length);
    }
  }
  ShowRecentMenu(app);
}

void UpdateRecentList(Application& app) {
  LayoutState& l = *app.layout;
  const char* packPath = app.editor.packPath;
  const size_t length = strnlen(packPath, kPackPathBytes);
  // An entry holds 100 bytes: a longer path is not listed (cut, it would open another file).
  if (length == 0 || length >= size_t(kRecentEntryBytes)) return;
  const std::string path(packPath, length);
  if (InStateFolder(app, path)) return;

  // Where the pack came from: the entry it was opened from, or the entry that already names it
  // (a pack chosen in the dialog that is in the list takes its entry's place instead of being
  // listed twice).
  int from = 0;
  if (l.openFromRecent && l.recentIndex >= 1 && l.recentIndex <= l.recentCount &&
      path == l.recentPacks[l.recentIndex - 1])
    from = l.recentIndex;
  for (int i = 0; i < l.recentCount && from == 0; ++i)
    if (path == l.recentPacks[i]) from = i + 1;

  if (from == 1) return;  // the list, the menu and the file stay as they are
  if (from >= 2) {
    std::swap(l.recentPacks[0], l.recentPacks[from - 1]);
  } else {
    for (int i = kRecentEntries - 1; i > 0; --i) std::memcpy(l.recentPacks[i], l.recentPacks[i - 1], kRecentEntryBytes);
    std::memset(l.recentPacks[0], 0, kRecentEntryBytes);
    std::memcpy(l.recentPacks[0], path.data(), length);
    if (l.recentCount < kRecentEntries) ++l.recentCount;
  }
  ShowRecentMenu(app);
  WriteRecentList(app);
}

bool OpenPackFromCommandLine(Application& app, const std::string& path) {
  // The pack goes into the list like one chosen in the dialog, so that the File menu's first entry
  // opens what it names and the entry it had before moves down instead of being lost.
  return OpenPackPath(app, path, true);
}

bool OpenPackPath(Application& app, const std::string& path, bool withTextures) {
  return LoadPackFromPath(app, path, withTextures);
}

}  // namespace terra
