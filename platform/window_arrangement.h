#pragma once
// The editor's windows in a tidy default order over the work area, for a first start (before any
// layout scheme was stored) or whenever a stored scheme is missing. The rectangles come from the
// work area alone, so the headless model and the Qt windows get the same places.
#include <array>

#include "platform/ui.h"

namespace terra {

// One rectangle per WindowId (the entry of the main window is the work area itself):
// the 3D view at the top left with the tracker under it; the objects and the modifiers panels in
// a middle column; the texture view, the texture editor, the material editor and the sample
// generator on the right. Together they cover the work area without overlapping.
std::array<ScreenRect, kWindowCount> DefaultArrangement(const ScreenRect& workArea);

// Places every window (not the main one) where DefaultArrangement says and shows it.
void ArrangeWindows(Ui& ui);

}  // namespace terra
