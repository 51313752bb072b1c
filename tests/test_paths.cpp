#include "test_paths.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace terra::test {

std::string SourcePath(const std::string& relative) { return std::string(TM_SOURCE_DIR) + "/" + relative; }
std::string BinaryPath(const std::string& relative) { return std::string(TM_BINARY_DIR) + "/" + relative; }
std::string CliPath() { return BinaryPath("bin/terramolder-cli"); }

std::string TempFolder(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(TM_BINARY_DIR) / "test-tmp" / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string() + "/";
}

int RunShell(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace terra::test
