#pragma once
// Subcommands of terramolder-cli. Each takes the arguments after its name, prints a one-line
// summary on success and returns the process exit code (non-zero with a message on stderr).
#include <string>
#include <vector>

namespace terra::cli {

using Args = std::vector<std::string>;

int TextureCommand(const Args& args);
int SampleCommand(const Args& args);
int ExportCommand(const Args& args);
int StatsCommand(const Args& args);
int MergeCommand(const Args& args);
int MeshCommand(const Args& args);

// Small shared helpers for argument parsing.
struct Options {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;  // --name value
  std::vector<std::string> flags;                          // --flag
  bool Has(const std::string& flag) const;
  const std::string* Get(const std::string& name) const;
};
// valueNames: options that take a value (e.g. "-o", "--slot"); flagNames: switches.
// Returns false with error set on an unknown or incomplete option.
bool ParseOptions(const Args& args, const std::vector<std::string>& valueNames,
                  const std::vector<std::string>& flagNames, Options& out, std::string& error);
// Parses a whole decimal integer within [lo, hi]; false when it is not one.
bool ParseInt(const std::string& text, long lo, long hi, long& value);
int Fail(const std::string& message);

}  // namespace terra::cli
