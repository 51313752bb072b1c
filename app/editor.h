#pragma once
// What a front end calls: every key, pointer move, control edit, menu command and close request
// of every window arrives here, is routed to the window's handler, and the handler answers through
// Ui. The Qt front end and the tests drive the editor through these calls alone, so what a test
// does is what a person does.
#include <cstdint>

#include "app/startup.h"
#include "platform/ui.h"

namespace terra {

// What happened to a panel control; the new value is read back from the control through Ui.
enum class ControlEvent : uint8_t {
  Clicked,        // a button pressed, a check box toggled
  Edited,         // a text or number box committed (Enter or focus leaving it)
  Selected,       // a list or combo selection changed
  DoubleClicked,  // a list entry double-clicked
  Moved,          // a trackbar moved
};

enum class PointerAction : uint8_t {
  Move,
  Press,
  Release,
  DoubleClick,
  Wheel,
  ContextMenu,
  Enter,  // the pointer came into the window
  Leave,
};

// The main window's command procedure (app/commands.cpp). Returns false for a number that is no
// command of the main window.
bool RunCommand(Application& app, int command);

void WindowKey(Application& app, WindowId w, const KeyEvent& key, bool down);
void WindowPointer(Application& app, WindowId w, PointerAction action, const PointerEvent& e);
void WindowResized(Application& app, WindowId w, int width, int height);
void PanelControl(Application& app, WindowId w, int control, ControlEvent event);
// The window's close box. Returns true when the window may close; for the main window that ends
// the program (after asking about unsaved changes).
bool CloseRequested(Application& app, WindowId w);
// Called by the front end about every 16 ms while the program runs: the timeline, animation and
// background saves move on from here.
void Idle(Application& app, uint32_t nowMs);

// After start-up and after a load: every panel, menu and title from the tables.
void RefreshAllPanels(Application& app);

}  // namespace terra
