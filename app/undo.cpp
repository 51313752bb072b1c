#include "app/undo.h"

namespace terra {

void StoreSnapshot(Application& app) {}
void RecoveryIdle(Application& app, uint32_t nowMs) {}

}  // namespace terra
