/*
 * Turns key, pointer, control, command and close events into short text lines and appends them to
 * one log in order of arrival. Windows and event kinds become words by using the enum's integer
 * value as an index into a table. A test drives widgets that were given this sink, then compares
 * the log, or the filtered copy from Acts(), with the lines it expects. Close requests are also
 * answered, with a flag the test sets beforehand.
 */
#pragma once
// A WindowEvents sink that writes down what the widgets report, one line per event, so a test
// compares what happened with a list.
#include <string>
#include <vector>

#include "platform/qt/window_events.h"

namespace terra::qt::test {

// The enum value is the index, so the names must stand in the order of WindowId, and w must lie
// from 0 to 8.
inline std::string Name(WindowId w) {
  static const char* const kNames[] = {"main",  "3d",        "texview",   "texture", "material",
                                       "objects", "modifiers", "tracker", "sample"};
  return kNames[int(w)];
}

struct Recorder : WindowEvents {
  std::vector<std::string> log;
  bool allowClose = true;

  void Key(WindowId w, const KeyEvent& k, bool down) override {
    log.push_back("key " + Name(w) + " " + std::to_string(k.key) + " mod" + std::to_string(k.modifiers) +
                  (down ? " down" : " up"));
  }
  void Pointer(WindowId w, PointerAction a, const PointerEvent& e) override {
    static const char* const kActions[] = {"move", "press", "release", "double", "wheel", "context", "enter", "leave"};
    std::string s = std::string(kActions[int(a)]) + " " + Name(w);
    if (a != PointerAction::Enter && a != PointerAction::Leave)
      s += " " + std::to_string(e.x) + "," + std::to_string(e.y) + " b" + std::to_string(e.buttons) +
           " mod" + std::to_string(e.modifiers);
    if (a == PointerAction::Wheel) s += " wheel" + std::to_string(e.wheelDelta);
    if (a == PointerAction::ContextMenu) s += e.fromKeyboard ? " keyboard" : " mouse";
    log.push_back(s);
  }
  void Resized(WindowId, int, int) override {}
  void Control(WindowId w, int control, ControlEvent e) override {
    static const char* const kEvents[] = {"clicked", "edited", "selected", "double", "moved"};
    log.push_back("control " + Name(w) + " " + std::to_string(control) + " " + kEvents[int(e)]);
  }
  void Command(int command) override { log.push_back("command " + std::to_string(command)); }
  bool CloseAsked(WindowId w) override {
    log.push_back("close " + Name(w));
    return allowClose;
  }

  // The events other than pointer moves, enters and leaves, which come and go with the layout.
  std::vector<std::string> Acts() const {
    std::vector<std::string> out;
    // rfind with start 0 can match only at the beginning of the line, so these are prefix tests.
    for (const std::string& s : log)
      if (s.rfind("move ", 0) != 0 && s.rfind("enter ", 0) != 0 && s.rfind("leave ", 0) != 0)
        out.push_back(s);
    return out;
  }
};

}  // namespace terra::qt::test
