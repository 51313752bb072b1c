// Every test of this program writes the editor's per-user state (layout schemes, the recent list,
// undo snapshots, recovery packs) into a fresh folder of its own under the build folder, never
// into the user's state folder nor into another test's (CTest runs them in parallel). Tests that
// start the editor twice over the same files set TERRAMOLDER_STATE_DIR themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "test_paths.h"

namespace {

class FreshStateFolder : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    const std::filesystem::path folder = std::filesystem::path(terra::test::BinaryPath("test-state")) /
                                         (std::string(test.test_suite_name()) + "." + test.name());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ::setenv("TERRAMOLDER_STATE_DIR", folder.c_str(), 1);
  }
};

[[maybe_unused]] const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateFolder);
  return true;
}();

}  // namespace
