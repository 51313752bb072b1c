#pragma once
// What the core has to tell the user: errors (a file refused, a save that failed) and warnings
// (a command that could not run, a picture that was not found). The core only collects them; a
// front end decides how to show them (the editor as message boxes, the CLI on standard error).
#include <string>
#include <utility>
#include <vector>

namespace terra {

enum class Severity { Warning, Error };

struct Diagnostic {
  std::string message;  // names the file and what is wrong, e.g. "demo.tsc: section:materials missing"
  Severity severity = Severity::Error;
  // The title of the message box it was shown in, where the program always used one ("error"
  // for "unknown command"); empty for the front end's choice.
  std::string caption;

  Diagnostic() = default;
  explicit Diagnostic(std::string text, Severity level = Severity::Error, std::string title = {})
      : message(std::move(text)), severity(level), caption(std::move(title)) {}
};

// A refused read: the one error that ended it.
using ReadError = Diagnostic;

struct Diagnostics {
  std::vector<Diagnostic> items;

  void Warn(std::string message, std::string caption = {}) {
    items.emplace_back(std::move(message), Severity::Warning, std::move(caption));
  }
  void Error(std::string message, std::string caption = {}) {
    items.emplace_back(std::move(message), Severity::Error, std::move(caption));
  }
  void Append(const Diagnostics& other) { items.insert(items.end(), other.items.begin(), other.items.end()); }
  bool HasErrors() const {
    for (const Diagnostic& d : items)
      if (d.severity == Severity::Error) return true;
    return false;
  }
  bool empty() const { return items.empty(); }
};

}  // namespace terra
