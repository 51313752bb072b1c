#pragma once
// A project for the fuzz targets: one per process, reused by every input (each reader either
// commits a whole file or leaves the project as it was, so reuse is itself a test).
#include <memory>

#include "persist/project.h"

namespace terra::fuzz {

inline Project& Shared() {
  static Project* p = NewProject().release();
  return *p;
}

}  // namespace terra::fuzz
