#pragma once
// What the readers and writers of project files share: the project itself (model/project.h), the
// diagnostics they return, and the naming rule of the save commands.
#include <string>

#include "model/project.h"
#include "platform/diagnostics.h"

namespace terra {

// Save commands append their extension when the chosen name does not contain it anywhere (so a
// name ending in ".tsc.bak" keeps its name).
std::string WithExtension(const std::string& name, const std::string& extension);

}  // namespace terra
