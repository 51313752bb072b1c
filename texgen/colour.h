#pragma once
// Colour and layer operations: per-pixel colour changes, layer mixing and the alpha channel.
#include "texgen/texture_program.h"

namespace terra {}  // namespace terra
