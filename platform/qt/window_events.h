#pragma once
// What the widgets report. The widgets know neither the application nor each other: each one
// tells this sink what the user did to it, and QtUi (the one bridge to app/editor.h) decides
// whether and when that reaches the core.
#include <QtCore/QString>

#include "app/editor.h"

namespace terra::qt {

struct WindowEvents {
  virtual ~WindowEvents() = default;
  virtual void Key(WindowId w, const KeyEvent& key, bool down) = 0;
  virtual void Pointer(WindowId w, PointerAction action, const PointerEvent& e) = 0;
  virtual void Resized(WindowId w, int width, int height) = 0;
  virtual void Control(WindowId w, int control, ControlEvent event) = 0;
  virtual void Command(int command) = 0;
  // The window's close box; true when it may go (the sub-windows are then hidden, never destroyed).
  virtual bool CloseAsked(WindowId w) = 0;
};

}  // namespace terra::qt
