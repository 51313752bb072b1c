#pragma once
// The real editor in a private X server of its own, driven as a person would: its windows found
// by title, keys, typing, the pointer, the command menu from the keyboard, screenshots. Every
// session keeps its home, state and XDG folders inside the test's folder, so no run sees another's
// settings, and it plays sound on SDL's dummy output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace terra::e2e {

// The first of the programs a session drives that is not installed, or "".
std::string MissingTool();

// The keys that choose an entry of the command menu once Alt has put the focus on the menu bar:
// Right walks to the popup, Down opens it with its first entry active, Down walks over the entries
// (separators are skipped), Right opens a submenu, Return chooses. A name not in the menu fails
// the test and gives no keys.
std::vector<std::string> MenuKeys(const std::vector<std::string>& path);

class EditorSession {
 public:
  static constexpr int kWidth = 1600, kHeight = 1000;

  explicit EditorSession(const std::string& folder);
  bool serverUp() const { return x_.ok(); }
  Environment env() const;
  Environment extra;  // more variables for the editor

  // The file `name` of the editor's state folder, written before the start (a stored scheme).
  std::string stateFile(const std::string& name) const { return folder_ + "state/" + name; }
  // Starts the editor with these arguments; false when it could not be started.
  bool start(const std::vector<std::string>& args = {});
  std::string log() const;
  bool running() { return editor_.running(); }
  void stop() { editor_.stop(); }

  // The visible windows of the editor, and a window's title.
  std::vector<std::string> windows();
  std::string title(const std::string& window);
  // Waits for the window of that title and returns it; "" when none came up.
  std::string waitForWindow(const std::string& title);

  // Waits until `check` holds, at most `limit`; false when it never did or the editor ended. The
  // bound only keeps a broken run from hanging the suite.
  template <class F>
  bool waitFor(F check, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (check()) return true;
      if (!editor_.running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return check();
  }

  // xdotool with these arguments; its exit status.
  int xdo(std::vector<std::string> args);
  // Keys pressed one after the other, keyDelayMs apart, then a pause for the editor to take them.
  void keys(const std::vector<std::string>& k);
  int keyDelayMs = 60;
  void type(const std::string& text);
  // The menu entry at path, chosen from the keyboard.
  void choose(const std::vector<std::string>& path);
  // The pointer to a point and clicked there.
  void click(int x, int y);
  // The pointer to a point, then a step further, so that the window under it sees it arrive.
  void hover(int x, int y);
  // The keyboard to the window, and with `pointer` the pointer over it too (there is no window
  // manager to do either).
  bool focus(const std::string& window, bool pointer = true);

  // A picture of the whole screen; with rgba, read back as well and checked to be the screen's size.
  bool screenshot(const std::string& path);
  bool screenshot(const std::string& path, std::vector<uint8_t>& rgba);

 private:
  std::string folder_;
  XServer x_;
  Child editor_;
};

}  // namespace terra::e2e
