// Routes the front end's events to the window that owns them.
#include "app/editor.h"
#include "app/layout.h"
#include "app/panels.h"
#include "app/commands.h"
#include "app/texture_editor.h"
#include "app/sample_editor.h"
#include "app/undo.h"
#include "app/view3d.h"

namespace terra {

// Passes each window event on to the handler of the window it names and drops events for windows
// that have none. The functions keep no state of their own: what a handler needs comes from app
// and the event. Keys and pointer moves have a shared step that runs before the window's own
// handler, while Idle visits its four handlers in a fixed order on every call.
void WindowKey(Application& app, WindowId w, const KeyEvent& key, bool down) {
  // Undo sees presses and releases first; a true result ends the routing, so the window's handler
  // never gets that key.
  if ((w == WindowId::Main || w == WindowId::View3D) && UndoKey(app, key, down)) return;
  switch (w) {
    case WindowId::Main:
      if (down) MainWindowKey(app, key);
      break;
    case WindowId::View3D:
      View3DKey(app, key, down);
      break;
    case WindowId::TextureView:
      TextureViewKey(app, key, down);
      break;
    default:
      break;
  }
}

void WindowPointer(Application& app, WindowId w, PointerAction action, const PointerEvent& e) {
  // Stands before the switch so that panels, which have no pointer case below, are reported too.
  if (action == PointerAction::Enter || action == PointerAction::Move) PointerInWindow(app, w);
  switch (w) {
    case WindowId::Main:
      // 32777 is kLoadPackCommand in commands.cpp, so unsaved changes are asked about before the
      // file dialog opens.
      if (action == PointerAction::DoubleClick) RunCommand(app, 32777);
      break;
    case WindowId::View3D:
      View3DPointer(app, action, e);
      break;
    case WindowId::TextureView:
      TextureViewPointer(app, action, e);
      break;
    default:
      break;
  }
}

void WindowResized(Application& app, WindowId w, int width, int height) {
  if (w == WindowId::View3D) View3DResized(app, width, height);
  if (w == WindowId::TextureView) TextureViewResized(app, width, height);
}

// RunCommand calls ObjectsPanelControl directly for two menu commands, so a step added here would
// miss those.
void PanelControl(Application& app, WindowId w, int control, ControlEvent event) {
  switch (w) {
    case WindowId::ObjectsPanel: ObjectsPanelControl(app, control, event); break;
    case WindowId::ModifiersPanel: ModifiersPanelControl(app, control, event); break;
    case WindowId::MaterialPanel: MaterialPanelControl(app, control, event); break;
    case WindowId::TrackerPanel: TrackerPanelControl(app, control, event); break;
    case WindowId::TexturePanel: TexturePanelControl(app, control, event); break;
    case WindowId::SamplePanel: SamplePanelControl(app, control, event); break;
    default: break;
  }
}

}  // namespace terra

#include "app/undo.h"

namespace terra {

void Idle(Application& app, uint32_t nowMs) {
  View3DIdle(app, nowMs);
  TextureEditorIdle(app);
  SamplePanelIdle(app);
  // Last, so it runs after whatever the three calls above changed in this tick.
  RecoveryIdle(app, nowMs);
}

}  // namespace terra
