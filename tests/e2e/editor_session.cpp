/*
 * Runs the editor as a child process on a virtual X display and drives it through command-line
 * tools: xdotool for keys, pointer and window queries, ImageMagick's import for pictures. The
 * constructor brings up the display and makes the folders that env() later names, so both exist
 * before start() launches the editor. Each tool run gets the same env() as the editor, which is
 * how it reaches the same display. Input calls end with a fixed pause, since xdotool returns
 * without knowing whether the editor has handled the events; slower results are polled for with
 * waitFor().
 */
#include "editor_session.h"

#include <cstdlib>
#include <filesystem>

#include "platform/image_file.h"
#include "platform/ui_resources.h"
#include "test_paths.h"

namespace terra::e2e {

namespace {

// After the last key of a sequence, so that a busy machine does not run a menu ahead of its popup.
constexpr int kAfterKeysMs = 300;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The XDG entries serve both as folder names and as the variable names env() sets, so the two
// lists must agree. Names are appended to the session folder as they are, so that path has to end
// with a slash.
constexpr const char* kFolders[] = {"home",          "state",           "runtime",        "XDG_DATA_HOME",
                                    "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};

}  // namespace

std::string MissingTool() {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (FindProgram(tool).empty()) return tool;
  return {};
}

// Walks the menu tree one level per path element. Choosing the second entry of the bar's third
// popup gives Right, Right, Down, Down, Return: two steps along the bar, one to open, one to the
// entry, one to choose.
std::vector<std::string> MenuKeys(const std::vector<std::string>& path) {
  std::vector<std::string> keys;
  const std::vector<MenuItemTemplate>* items = &FindMenu(109)->items;
  for (size_t depth = 0; depth < path.size(); ++depth) {
    int index = 0;
    const MenuItemTemplate* found = nullptr;
    for (const MenuItemTemplate& it : *items) {
      if (it.kind == MenuItemTemplate::Kind::Separator) continue;
      if (it.text == path[depth]) {
        found = &it;
        break;
      }
      // Counts only entries the arrow keys stop at: in "A, separator, B", B has index 1 and needs
      // a single Down.
      ++index;
    }
    EXPECT_NE(found, nullptr) << path[depth];
    if (!found) return {};
    for (int i = 0; i < index; ++i) keys.push_back(depth == 0 ? "Right" : "Down");
    if (found->kind == MenuItemTemplate::Kind::Popup) {
      keys.push_back(depth == 0 ? "Down" : "Right");
      items = &found->children;
    } else {
      keys.push_back("Return");
    }
  }
  return keys;
}

EditorSession::EditorSession(const std::string& folder) : folder_(folder), x_(kWidth, kHeight) {
  for (const char* d : kFolders) std::filesystem::create_directories(folder_ + d);
  // The XDG specification wants the runtime folder accessible to its owner alone.
  std::filesystem::permissions(folder_ + "runtime", std::filesystem::perms::owner_all);
}

Environment EditorSession::env() const {
  Environment e;
  e["DISPLAY"] = x_.display();
  e["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  e["HOME"] = folder_ + "home";
  e["LANG"] = "C.UTF-8";
  e["QT_QPA_PLATFORM"] = "xcb";
  e["TERRAMOLDER_NO_REGISTER"] = "1";
  e["TERRAMOLDER_STATE_DIR"] = folder_ + "state";
  e["SDL_AUDIODRIVER"] = "dummy";
  for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    e[xdg] = folder_ + xdg;
  e["XDG_RUNTIME_DIR"] = folder_ + "runtime";
  // Applied last, so a test's own variables override the defaults above.
  for (const auto& [name, value] : extra) e[name] = value;
  return e;
}

bool EditorSession::start(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {test::BinaryPath("bin/terramolder")};
  argv.insert(argv.end(), args.begin(), args.end());
  editor_ = Child(argv, env(), folder_ + "editor.log");
  return editor_.started();
}

std::string EditorSession::log() const { return test::ReadFile(folder_ + "editor.log"); }

std::vector<std::string> EditorSession::windows() {
  std::string out;
  RunProgram({"xdotool", "search", "--onlyvisible", "--class", "terramolder"}, env(), &out);
  std::vector<std::string> ids;
  for (size_t start = 0; start < out.size();) {
    // Without a final newline find() gives npos; the clamp keeps the last id and lets the loop
    // end.
    const size_t end = std::min(out.find('\n', start), out.size());
    if (end > start) ids.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

std::string EditorSession::title(const std::string& window) {
  std::string out;
  RunProgram({"xdotool", "getwindowname", window}, env(), &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string EditorSession::waitForWindow(const std::string& wanted) {
  std::string found;
  // The result can be ignored: on a timeout or an ended editor, found is still empty.
  waitFor([&] {
    for (const std::string& id : windows())
      if (title(id) == wanted) found = id;
    return !found.empty();
  });
  return found;
}

int EditorSession::xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return RunProgram(args, env());
}

void EditorSession::keys(const std::vector<std::string>& k) {
  std::vector<std::string> argv = {"key", "--delay", std::to_string(keyDelayMs)};
  argv.insert(argv.end(), k.begin(), k.end());
  xdo(argv);
  Pause(kAfterKeysMs);
}

void EditorSession::type(const std::string& text) {
  xdo({"type", "--delay", "30", text});
  Pause(300);
}

void EditorSession::choose(const std::vector<std::string>& path) {
  keys({"alt"});
  keys(MenuKeys(path));
}

void EditorSession::click(int x, int y) {
  // No --sync: it waits for a motion, and a pointer already at the place never moves.
  xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", "1"});
  Pause(300);
}

void EditorSession::hover(int x, int y) {
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  Pause(150);
  xdo({"mousemove", std::to_string(x + 2), std::to_string(y + 2)});
  Pause(250);
}

bool EditorSession::focus(const std::string& window, bool pointer) {
  std::string out;
  const int a = RunProgram({"xdotool", "windowfocus", "--sync", window}, env(), &out);
  // The point is relative to the window. Without `pointer` the step counts as succeeded.
  const int b = pointer ? RunProgram({"xdotool", "mousemove", "--window", window, "700", "300"}, env(), &out) : 0;
  if (a != 0 || b != 0) ADD_FAILURE() << "xdotool: " << a << " " << b << " " << out;
  return a == 0 && b == 0;
}

bool EditorSession::screenshot(const std::string& path) {
  return RunProgram({"import", "-window", "root", path}, env()) == 0;
}

bool EditorSession::screenshot(const std::string& path, std::vector<uint8_t>& rgba) {
  if (!screenshot(path)) return false;
  int w = 0, h = 0;
  // The size check lets callers index rgba with kWidth as the row length.
  return ReadPng(path, w, h, rgba).empty() && w == kWidth && h == kHeight;
}

}  // namespace terra::e2e
