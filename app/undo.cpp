#include "app/undo.h"

namespace terra {

void StoreSnapshot(Application& app) {}
void RestartHistory(Application& app) {}
bool RunUndoCommand(Application& app, int command) { return false; }
void RecoveryIdle(Application& app, uint32_t nowMs) {}

}  // namespace terra
