#pragma once
// The real editor on a virtual X display of its own, driven by xdotool as a person would drive it:
// the pointer moves over windows, keys are pressed, and what the editor wrote (packs, scheme files)
// is read back. Programs are started with argument vectors, never through a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace terra::test {

// The program's path found along PATH, or "".
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Starts a program with these arguments and extra environment entries; its output goes to log
// (when given). Returns its process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const std::string& log = "", int passFd = -1, int asFd = -1) {
  std::vector<std::string> env = extraEnv;
  for (char** v = environ; *v; ++v) {
    const std::string entry = *v;
    bool replaced = false;
    for (const std::string& e : extraEnv)
      if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  std::vector<std::string> argv = args;
  std::vector<char*> a, e;
  for (std::string& s : argv) a.push_back(s.data());
  for (std::string& s : env) e.push_back(s.data());
  a.push_back(nullptr);
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1.
inline int Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               const std::string& log = "") {
  const pid_t pid = Spawn(args, extraEnv, log);
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until the condition holds; false when it did not within the bound (which only keeps a
// broken run from hanging the suite).
inline bool WaitFor(const std::function<bool()>& condition, int boundMs = 60'000) {
  for (int waited = 0; waited < boundMs; waited += 20) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5000)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A virtual X display (Xvfb picks a free number and tells it through a pipe) and xdotool on it.
struct XDisplay {
  pid_t server = -1;
  std::string name;  // ":N"
  std::string xdotool = FindProgram("xdotool");
  std::string log;

  XDisplay(int width, int height, const std::string& logFile) : log(logFile) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty() || xdotool.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    server = Spawn({xvfb, "-displayfd", "3", "-screen", "0",
                    std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                   {}, log, fds[1], 3);
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~XDisplay() { Stop(server); }
  bool Ready() const { return !name.empty(); }

  int Xdo(std::vector<std::string> args) const {
    args.insert(args.begin(), xdotool);
    return Run(args, {"DISPLAY=" + name}, log);
  }
  // The pointer to a point, then a step further, so that the window under it sees it arrive and
  // move.
  void Hover(int x, int y) const {
    Xdo({"mousemove", std::to_string(x), std::to_string(y)});
    Pause(150);
    Xdo({"mousemove", std::to_string(x + 2), std::to_string(y + 2)});
    Pause(250);
  }
  void Keys(const std::vector<std::string>& keys) const {
    for (const std::string& k : keys) {
      Xdo({"key", k});
      Pause(150);
    }
  }
};

inline ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace terra::test
