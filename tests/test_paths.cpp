/*
 * Resolves test paths against TM_SOURCE_DIR and TM_BINARY_DIR, which the build must define, and
 * wraps shell and file access. ExpectCliRefusals joins CliPath and RunShell to check error output.
 * State passes between calls only through the disk.
 */
#include "test_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace terra::test {

std::string SourcePath(const std::string& relative) { return std::string(TM_SOURCE_DIR) + "/" + relative; }
std::string BinaryPath(const std::string& relative) { return std::string(TM_BINARY_DIR) + "/" + relative; }
std::string CliPath() { return BinaryPath("bin/terramolder-cli"); }

std::string TempFolder(const std::string& name) {
  // CTest runs tests in parallel: each test gets folders of its own, named after it.
  std::string owner = "no-test";
  if (const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info())
    owner = std::string(t->test_suite_name()) + "." + t->name();
  // A second call with the same name in one test wipes what the first left there.
  const std::filesystem::path p = std::filesystem::path(TM_BINARY_DIR) / "test-tmp" / owner / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  // The trailing slash lets callers append a file name directly.
  return p.string() + "/";
}

int RunShell(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The pipe is drained first, so a child with much output cannot block while pclose waits for it.
  const int status = pclose(p);
  if (output) *output = text;
  // Exit code 3 gives 3; death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void ExpectCliRefusals(const std::vector<CliRefusal>& cases) {
  for (const CliRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_NE(RunShell(CliPath() + " " + c.args, &out), 0);
    EXPECT_NE(out.find(c.mention), std::string::npos) << out;
    // The first newline must be the last character: "bad\n" gives 3 and 3, "a\nb\n" gives 1
    // against 3.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;  // one line
  }
}

}  // namespace terra::test
