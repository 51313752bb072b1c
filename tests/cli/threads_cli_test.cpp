// --threads and TERRAMOLDER_THREADS on terramolder-cli.
#include <gtest/gtest.h>

#include <string>

#include "test_paths.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;

// Layers large enough that the generators and the map shift spread their rows over threads,
// with rows of very different cost (the fractal).
const char* kLargeTexture =
    "texture generation log\ntsize=512;\nttype=0;\ntname=threads;\n"
    "Clouds(40,7,64);\nMandelbrot(-1000,2048,-400,2048);\nCells(1,100,32,64);\n"
    "Map2dPShift(1,32,32);\nAddNoise(12);\nend\n";

TEST(ThreadsCli, AnyThreadCountGivesTheSameBytes) {
  const std::string dir = test::TempFolder("threads");
  const std::string path = test::WriteFile(dir + "large.ttx", kLargeTexture);
  // --threads wherever it stands after the command, and the variable.
  const struct {
    const char* name;
    std::string command;
  } runs[] = {
      {"one", CliPath() + " texture --threads 1 " + path + " -o " + dir + "t1.png"},
      {"three", CliPath() + " texture " + path + " -o " + dir + "t3.png --threads 3"},
      {"eight, last of two", CliPath() + " texture " + path + " --threads 2 -o " + dir + "t8.png --threads 8"},
      {"variable", "TERRAMOLDER_THREADS=5 " + CliPath() + " texture " + path + " -o " + dir + "tv.png"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    std::string out;
    ASSERT_EQ(RunShell(r.command, &out), 0) << out;
    EXPECT_NE(out.find("512x512"), std::string::npos) << out;
  }
  const std::string one = test::ReadFile(dir + "t1.png");
  ASSERT_GT(one.size(), 1000u);
  EXPECT_TRUE(one == test::ReadFile(dir + "t3.png"));
  EXPECT_TRUE(one == test::ReadFile(dir + "t8.png"));
  EXPECT_TRUE(one == test::ReadFile(dir + "tv.png"));
}

TEST(ThreadsCli, BadCountsAreRefused) {
  const std::string dir = test::TempFolder("threads-bad");
  const std::string path = test::WriteFile(dir + "small.ttx",
                                           "texture generation log\ntsize=64;\nttype=0;\ntname=t;\nEmpty();\nend\n");
  const std::string tail = " -o " + dir + "o.png";
  test::ExpectCliRefusals({
      {"zero", "texture " + path + " --threads 0" + tail, "--threads must be 1..256"},
      {"too many", "texture " + path + " --threads 257" + tail, "--threads must be 1..256"},
      {"negative", "texture " + path + " --threads -4" + tail, "--threads must be 1..256"},
      {"not a number", "texture " + path + " --threads many" + tail, "--threads must be 1..256"},
      {"trailing text", "texture " + path + " --threads 4x" + tail, "--threads must be 1..256"},
      {"no value", "texture " + path + tail + " --threads", "--threads needs a value"},
      {"other commands too", "stats " + test::SourcePath("examples/demo.tsc") + " --threads 0",
       "--threads must be 1..256"},
  });
  EXPECT_TRUE(test::ReadFile(dir + "o.png").empty());  // refused before any work
}

// The usage names the option and the budget the process has: the variable's when it is valid,
// else the CPUs the process may run on.
TEST(ThreadsCli, UsageShowsTheBudget) {
  std::string out;
  ASSERT_EQ(RunShell("TERRAMOLDER_THREADS=7 " + CliPath() + " --help", &out), 0) << out;
  EXPECT_NE(out.find("--threads N"), std::string::npos) << out;
  EXPECT_NE(out.find("now 7,"), std::string::npos) << out;
  if (RunShell("taskset -c 0 true") != 0) GTEST_SKIP() << "no taskset here";
  ASSERT_EQ(RunShell("TERRAMOLDER_THREADS=0 taskset -c 0 " + CliPath() + " --help", &out), 0) << out;
  EXPECT_NE(out.find("now 1,"), std::string::npos) << out;
}

}  // namespace
}  // namespace terra
