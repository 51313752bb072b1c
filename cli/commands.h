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
int RenderCommand(const Args& args);
int PickCommand(const Args& args);
int PlayCommand(const Args& args);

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

// What every subcommand's arguments share: options with values, switches, a fixed number of
// inputs, and for most a required output.
struct CommandLine {
  const char* command;                // "texture"
  std::vector<std::string> values;    // options taking a value, besides -o
  std::vector<std::string> flags;     // switches
  size_t inputs = 1;                  // positional arguments
  const char* inputsHint = "";        // "name one pack (pack.tsc)"
  const char* output = nullptr;       // "out.png": -o is required; nullptr: the command has no -o
};
// Parses args by the command's form into o (out: the -o value, when the command has one). On a
// mistake prints the message and returns false; the command then exits with 1.
bool ParseCommandLine(const Args& args, const CommandLine& form, Options& o, const std::string** out);
// An optional whole-number option within [lo, hi]: value keeps its default when the option is
// absent; false (with the message printed) when it is present but not such a number.
bool RangeOption(const Options& o, const CommandLine& form, const std::string& name, long lo, long hi,
                 long& value);
int Fail(const std::string& message);
// Refuses, before anything is written, outputs that are an input's file or each other's.
bool OutputsAreSafe(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace terra::cli
