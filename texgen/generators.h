#pragma once
// Generators: operations that create picture content in the target layer.
#include "texgen/texture_program.h"

namespace terra {

void Empty(TextureOpContext& c);

}  // namespace terra
