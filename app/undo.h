#pragma once
// Undo snapshots of the geometry, redo, and the recovery pack.
#include "app/editor.h"

namespace terra {

struct UndoHistory {};

// After every change of objects or modifiers.
void StoreSnapshot(Application& app);
// After a load: the history starts again from the loaded geometry.
void RestartHistory(Application& app);
// Undo and redo from the menu and keys. Returns false for any other number.
bool RunUndoCommand(Application& app, int command);
// The background save of unsaved work; called from Idle.
void RecoveryIdle(Application& app, uint32_t nowMs);

}  // namespace terra
