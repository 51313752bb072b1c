#pragma once
// Where tests find the sources, the build and the command-line tool.
#include <string>
#include <vector>

namespace terra::test {

std::string SourcePath(const std::string& relative);  // under the source folder
std::string BinaryPath(const std::string& relative);  // under the build folder
std::string CliPath();                                // the built terramolder-cli
// A fresh empty folder under the build folder, private to the running test.
std::string TempFolder(const std::string& name);
// Runs a shell command line, capturing stdout and stderr together; returns the exit status.
int RunShell(const std::string& command, std::string* output = nullptr);
// The whole file as bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes bytes to path and returns path.
std::string WriteFile(const std::string& path, const std::string& bytes);
// One command line terramolder-cli must refuse, and what its one line of error must name.
struct CliRefusal {
  const char* name;
  std::string args;
  const char* mention;
};
// Runs each case and expects a refusal: non-zero exit and one line naming its mention.
void ExpectCliRefusals(const std::vector<CliRefusal>& cases);

}  // namespace terra::test
