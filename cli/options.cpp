/*
 * Turns a subcommand's arguments into checked options. ParseCommandLine passes the names its form
 * allows to ParseOptions, then checks the input count and a required -o; commands afterwards read
 * values through Get, Has and RangeOption. ParseOptions and ParseInt print nothing, while
 * ParseCommandLine, RangeOption and OutputsAreSafe have already reported through Fail when they
 * return false.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "platform/file_io.h"

namespace terra::cli {

bool Options::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The first match wins, so "--fps 25 --fps 30" gives 25. The pointer refers into named and is
// valid only while that stays unchanged.
const std::string* Options::Get(const std::string& name) const {
  for (const auto& [n, v] : named)
    if (n == name) return &v;
  return nullptr;
}

bool ParseOptions(const Args& args, const std::vector<std::string>& valueNames,
                  const std::vector<std::string>& flagNames, Options& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" counts as positional, but "-5" is looked up as an option.
    if (a.size() > 1 && a[0] == '-') {
      if (std::find(flagNames.begin(), flagNames.end(), a) != flagNames.end()) {
        out.flags.push_back(a);
      } else if (std::find(valueNames.begin(), valueNames.end(), a) != valueNames.end()) {
        if (i + 1 >= args.size()) {
          error = "option " + a + " needs a value";
          return false;
        }
        // The next argument is taken even if it starts with a dash, so "--trace -" stores "-".
        out.named.emplace_back(a, args[++i]);
      } else {
        error = "unknown option " + a;
        return false;
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

bool ParseInt(const std::string& text, long lo, long hi, long& value) {
  if (text.empty()) return false;
  // strtol signals overflow through errno but never clears it, so an older error would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool ParseCommandLine(const Args& args, const CommandLine& form, Options& o, const std::string** out) {
  std::vector<std::string> values = form.values;
  if (form.output) values.push_back("-o");
  std::string error;
  // Fail returns 1, which would convert to true; the comma makes the result false.
  if (!ParseOptions(args, values, form.flags, o, error)) return Fail(error), false;
  if (o.positional.size() != form.inputs) return Fail(std::string(form.command) + ": " + form.inputsHint), false;
  if (form.output) {
    *out = o.Get("-o");
    if (!*out) return Fail(std::string(form.command) + ": -o " + form.output + " is required"), false;
  }
  return true;
}

bool RangeOption(const Options& o, const CommandLine& form, const std::string& name, long lo, long hi,
                 long& value) {
  const std::string* text = o.Get(name);
  // An absent option succeeds and leaves value alone, so callers set their default beforehand.
  if (!text || ParseInt(*text, lo, hi, value)) return true;
  Fail(std::string(form.command) + ": " + name + " must be " + std::to_string(lo) + ".." + std::to_string(hi));
  return false;
}

bool OutputsAreSafe(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  const std::string problem = CheckOutputs(inputs, outputs);
  if (problem.empty()) return true;
  Fail(problem);
  return false;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "terramolder-cli: %s\n", message.c_str());
  return 1;
}

}  // namespace terra::cli
