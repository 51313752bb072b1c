#pragma once
// The pieces of an X session a test drives the editor in: a private Xvfb, programs started with
// an environment of the test's own, xdotool and screenshots. Every program is started from an
// argument vector, never through a shell.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace terra::e2e {

// The program of that name on PATH, or "".
std::string FindProgram(const std::string& name);

using Environment = std::map<std::string, std::string>;

// A started program; stopped (SIGTERM, then SIGKILL) when dropped.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const Environment& env, const std::string& log = "");
  explicit Child(pid_t pid);  // one started elsewhere, stopped by this from now on
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  bool running();
  // Stops it; returns its exit status, or -1 when a signal ended it.
  int stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a program to its end (at most timeoutMs) and returns its exit status; output gets its
// standard output.
int RunProgram(const std::vector<std::string>& argv, const Environment& env, std::string* output = nullptr,
               int timeoutMs = 20000);

// A virtual X server on a free display number (Xvfb -displayfd).
class XServer {
 public:
  XServer(int width, int height);
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
 private:
  Child server_;
  std::string display_;
};

}  // namespace terra::e2e
