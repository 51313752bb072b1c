#include "app/layout.h"

namespace terra {

void PointerInWindow(Application& app, WindowId w) {}

}  // namespace terra
