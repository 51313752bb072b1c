// Every command-line example of the README runs as written: each shell block that calls the tool
// is run from a folder laid out as the top of a checkout (examples/, build/bin/), and must exit 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace terra {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShellBlocksCallingTheTool(const std::string& readme) {
  std::vector<std::string> blocks;
  std::istringstream in(readme);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```sh") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      if (block.find("build/bin/terramolder-cli ") != std::string::npos) blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

TEST(Readme, EveryCommandLineExampleRunsAsWritten) {
  const std::vector<std::string> blocks = ShellBlocksCallingTheTool(test::ReadFile(test::SourcePath("README.md")));
  ASSERT_GE(blocks.size(), 5u);
  const std::string dir = test::TempFolder("readme");
  fs::create_directory_symlink(test::SourcePath("examples"), dir + "examples");
  fs::create_directories(dir + "build");
  fs::create_directory_symlink(test::BinaryPath("bin"), dir + "build/bin");
  for (const std::string& block : blocks) {
    SCOPED_TRACE(block);
    const std::string script = test::WriteFile(dir + "example.sh", "set -e\nmkdir -p out\n" + block);
    std::string out;
    EXPECT_EQ(test::RunShell("cd " + dir + " && sh " + script, &out), 0) << out;
  }
  // The examples leave their results in out/, not beside the sources.
  EXPECT_TRUE(fs::exists(dir + "out/stone.png"));
  EXPECT_TRUE(fs::exists(dir + "out/study.obj"));
  EXPECT_TRUE(fs::exists(dir + "out/twice.tsc"));
  EXPECT_TRUE(fs::exists(dir + "out/effects.wav"));
}

}  // namespace
}  // namespace terra
