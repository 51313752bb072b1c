#pragma once
// The objects, modifiers, material and tracker panels: their refreshes from the tables and their
// handlers, which write what the user edits back into the records.
#include "app/editor.h"

namespace terra {

void RefreshObjectsPanel(Application& app);
void ShowCloneFields(Application& app);
void ShowObjectPosition(Application& app);
// The current modifier's x, y and z boxes alone, as a drag in the 3D view moves them.
void ShowModifierPosition(Application& app);
void RefreshModifierFields(Application& app);
void RefreshModifiersPanel(Application& app);
void RefreshMaterialPanel(Application& app);
// The tracker panel: the 1000 rows of the track, the selected row's editors, the sound box.
void FillTrackerList(Application& app);

void ObjectsPanelControl(Application& app, int control, ControlEvent event);
void ModifiersPanelControl(Application& app, int control, ControlEvent event);
void MaterialPanelControl(Application& app, int control, ControlEvent event);
void TrackerPanelControl(Application& app, int control, ControlEvent event);

// The tracker panel's Play and Stop. Stop puts the objects, modifier stacks and materials back as
// they were when Play started; it does nothing while the track is not playing.
void StartTrackerPlayback(Application& app);
void StopTrackerPlayback(Application& app);
// What a timeline step shows in the tracker panel: its title and the playing row.
void ShowTimelineStep(Application& app, const char* title, int row);

// The object actions on the current scene.
void CreateObject(Application& app, int type);
void InsertObjectCopy(Application& app);
void AppendObjectCopy(Application& app);
void DeleteObject(Application& app);

// Makes object `index` of the current scene the selected one, as picking does: the modifier
// selection goes to the end of its stack, and with "Texture and Material autofocus" its material
// and texture become current. Refreshes the panels. An index outside the scene's objects does
// nothing.
void SelectObject(Application& app, int index);
// A new modifier of `kind` right after the current one of the selected object (the modifier
// menu's commands): it takes the current modifier's centre and radius, or the origin and radius 2
// in an empty stack, and the neutral amount of its kind. A full stack (64) takes none.
void CreateModifier(Application& app, int kind);

}  // namespace terra
