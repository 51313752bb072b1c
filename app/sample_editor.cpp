#include "app/sample_editor.h"

namespace terra {

void RefreshSamplePanel(Application& app) {}
void SamplePanelControl(Application& app, int control, ControlEvent event) {}

}  // namespace terra
