#pragma once
// The 3D view's side of the Qt front end: frames at the pace of the screen the view stands on,
// and a log of how long the author's input takes to reach the screen.
//
// The log: with TERRAMOLDER_FRAME_LOG naming a file, every frame painted after an input that
// changed the view appends one line
//   input-to-frame <ms> frame <ms> mesh <ms> device <ms> triangles <n>
// (the time from the input's arrival at the view to the end of painting the frame it caused,
// then what drawing that frame cost), and closing the view appends
//   summary frames <n> median <ms> max <ms>
#include <string>
#include <vector>

#include "app/editor.h"

namespace terra::qt {

class QtUi;

// After StartUp made `ui` the application's Ui.
void InstallView3D(QtUi& ui, Application& app);

// The input-to-frame times painted so far (milliseconds), for tests and the log's summary.
const std::vector<double>& View3DLatencies(QtUi& ui);

}  // namespace terra::qt
