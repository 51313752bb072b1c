// Every test of this program writes the editor's per-user state (layout schemes, the recent list,
// undo snapshots, recovery packs) under the build folder, never into the user's own state folder.
// Tests that need a folder of their own set TERRAMOLDER_STATE_DIR themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_paths.h"

namespace {

class StateFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string folder = terra::test::BinaryPath("test-state/app/");
    ::setenv("TERRAMOLDER_STATE_DIR", folder.c_str(), 1);
  }
};

[[maybe_unused]] ::testing::Environment* const kStateFolder =
    ::testing::AddGlobalTestEnvironment(new StateFolderEnvironment);

}  // namespace
