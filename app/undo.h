#pragma once
// Undo snapshots of the geometry, redo, and the recovery pack.
#include "app/editor.h"

namespace terra {

struct UndoHistory {};

void StoreSnapshot(Application& app);
// The background save of unsaved work; called from Idle.
void RecoveryIdle(Application& app, uint32_t nowMs);

}  // namespace terra
