#include "app/panels.h"

namespace terra {

void RefreshObjectsPanel(Application& app) {}
void ShowCloneFields(Application& app) {}
void ShowObjectPosition(Application& app) {}
void RefreshModifierFields(Application& app) {}
void RefreshModifiersPanel(Application& app) {}
void RefreshMaterialPanel(Application& app) {}
void FillTrackerList(Application& app) {}
void ObjectsPanelControl(Application& app, int control, ControlEvent event) {}
void ModifiersPanelControl(Application& app, int control, ControlEvent event) {}
void MaterialPanelControl(Application& app, int control, ControlEvent event) {}
void TrackerPanelControl(Application& app, int control, ControlEvent event) {}
void CreateObject(Application& app, int type) {}
void InsertObjectCopy(Application& app) {}
void AppendObjectCopy(Application& app) {}
void DeleteObject(Application& app) {}

}  // namespace terra
