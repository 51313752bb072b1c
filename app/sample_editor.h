#pragma once
// The sample generator panel and its sound preview.
#include "app/editor.h"

namespace terra {

// The panel's selection and display state beside the sample workspace.
struct SampleEditor {};

void RefreshSamplePanel(Application& app);
void SamplePanelControl(Application& app, int control, ControlEvent event);

}  // namespace terra
