#pragma once
// Filters and distortions: operations that reshape or smooth an existing picture.
#include "texgen/texture_program.h"

namespace terra {}  // namespace terra
