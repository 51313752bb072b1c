#include "texgen/filters.h"

namespace terra {

TextureOpBindings FilterBindings() { return {nullptr, 0}; }

}  // namespace terra
