/*
 * Completes file names for saving; an empty extension leaves the name unchanged.
 */
#include "persist/project.h"

namespace terra {

std::string WithExtension(const std::string& name, const std::string& extension) {
  if (name.find(extension) != std::string::npos) return name;
  return name + extension;
}

}  // namespace terra
