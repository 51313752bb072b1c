#pragma once
// The 3D view window: navigation, picking, drags, camera slots, popups, and when frames are drawn.
//
// The view's toggles (four views, projection, fill, final look, group isolation, grid, the link
// pick) are the session's `ViewToggles` (app/session.h), which the renderer reads; the frozen
// clock is the renderer's `clockFrozen`. Everything else the view keeps is here.
#include <cstdint>

#include "app/editor.h"
#include "model/scene.h"

namespace terra {

// Where the selected object (or its current modifier) lies as the view sees it: screen x,
// height and depth, in position units.
struct ViewMarker {
  int32_t x = 0, height = 0, depth = 0;
  friend bool operator==(const ViewMarker&, const ViewMarker&) = default;
};

struct ViewPoint {
  int32_t x = 0, y = 0;
  friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// One object with its modifiers, as Ctrl+C took it.
struct ObjectClipboard {
  ObjectRecord object;
  ModifierStack stack;
  bool full = false;
};

// What the last drawn frame cost.
struct ViewFrameTimes {
  double frameMs = 0, meshMs = 0, deviceMs = 0;
  int64_t triangles = 0;
};

// The 3D view's own modes and the pointer's last place.
struct ViewState {
  double viewAngle = 0;        // horizontal view angle, degrees
  int32_t anchorAngle = 0;     // the view angle (truncated) where the Ctrl-rotation started
  int32_t anchorOffsetX = 0;   // pointer x minus half the width where it started
  uint8_t verticalMode = 0;    // 1 while Z is held: drags move in the horizontal plane
  double moveStep = 10;        // step of the arrow keys
  int32_t cursorMode = 0;      // 0 normal, 1 Shift held, 2 link picking
  int32_t pickPending = 0;     // 1 while Space is held
  // What a left-button release finishes: 0 object drag, 1 modifier drag, 2 nothing yet.
  int32_t dragMode = 2;
  int32_t dragActive = 0;      // 1 from left button down to up
  ViewMarker objectMarker;
  ViewMarker modifierMarker;
  ViewPoint dragStart[2];      // at left button down: [0] for object drags, [1] for modifier drags
  ViewPoint lastPointer;       // y negated in bottom view
  ObjectClipboard objectClipboard;

  // Keys whose being held changes what the mouse and wheel do.
  bool spaceHeld = false;
  bool dHeld = false;

  // Where the picture stands in the window: the largest rectangle of the view's aspect that fits
  // the window's client area, centred. Pointer positions are taken relative to it.
  int clientWidth = 1024;
  int clientHeight = 768;
  int pictureLeft = 0, pictureTop = 0;

  // Frames: drawn when what the view shows changed (or a change was announced), and without
  // pause while something on screen moves with the clock; never more often than every
  // frameIntervalMs (the display's refresh; the front end sets it).
  bool frameDue = true;
  double frameIntervalMs = 1000.0 / 60;
  double nextFrameAt = 0;   // on the clock below
  uint64_t clockMs = 0;     // the front end's wrapping ticks, unwrapped from the first call on
  uint32_t lastTickMs = 0;
  bool clockStarted = false;
  int64_t framesDrawn = 0;
  int64_t frameRequests = 0;    // changes the view's handlers asked a frame for
  uint64_t shownSignature = 0;  // of what the last frame was drawn from
  ViewFrameTimes lastFrame;
};

void View3DKey(Application& app, const KeyEvent& key, bool down);
void View3DPointer(Application& app, PointerAction action, const PointerEvent& e);
// The window's client area is now width x height: where the picture stands in it.
void View3DResized(Application& app, int width, int height);
void View3DIdle(Application& app, uint32_t nowMs);
// The 3D view's own commands (popups): object creation and removal, camera slots, zoom.
// Returns false for a number that is none of them.
bool View3DCommand(Application& app, int command);

// Draws the view of the current scene and hands the picture to the 3D view window; the status
// bar shows what it cost.
void DrawViewFrame(Application& app);
// Something the view shows changed outside the view's own handlers: draw it soon.
void View3DChanged(Application& app);
// The front end's answer to Ui::RequestFrame: the frame is drawn now, or with the next idle call
// when the last one is less than a refresh ago.
void View3DFrameRequested(Application& app, uint32_t nowMs);

// The markers from the selected object, its current modifier, the camera and the view angle.
void ComputeMarkers(Application& app);
// The next pick makes the picked object the selected object's control object ("Set ctrl obj").
void StartLinkPick(Application& app);
// "3d view: angle xz: <angle> scene:<scene> camera:<slot>".
void ShowViewTitle(Application& app);

// The cursor resource for a cursor mode and vertical mode.
int ViewCursor(int cursorMode, int verticalMode);

// The popup menus the view opens.
constexpr int kObjectsMenu = 109;    // its "Objects" submenu
constexpr int kCameraMenu = 153;     // "camera"
constexpr int kModifiersMenu = 154;  // "modifers", owned by the modifiers panel
// Menu 154's entries create a modifier of kind k with command kModifierMenuBase + k.
constexpr int kModifierMenuBase = 33100;

}  // namespace terra
