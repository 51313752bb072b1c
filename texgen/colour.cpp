#include "texgen/colour.h"

namespace terra {

TextureOpBindings ColourBindings() { return {nullptr, 0}; }

}  // namespace terra
