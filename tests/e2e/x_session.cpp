/*
 * Starts programs with a chosen environment, ends and reaps them, captures their output, and
 * brings up an Xvfb for tests. Programs start through the file-local Spawn; its pid goes either
 * into a Child, which owns it until it is reaped, or to RunProgram, which reaps it itself. A pid
 * of -1 means there is nothing to own, after a failed start as well as after reaping. XServer
 * keeps its server in a Child, so the server ends together with it.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace terra::e2e {

namespace {

std::vector<std::string> EnvironmentLines(const Environment& env) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : env) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers lead into the strings of words, so words must outlive the result and stay unchanged
// until posix_spawn has run. The closing null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Starts argv[0] (looked up on PATH) with exactly env. Standard output goes to outFd, or to log
// (appended; /dev/null when empty) with standard error; closeInChild is closed in the child.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env, int outFd, const std::string& log,
            int closeInChild = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const char* sink = log.empty() ? "/dev/null" : log.c_str();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, sink, O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, sink, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  std::vector<std::string> args = argv, lines = EnvironmentLines(env);
  std::vector<char*> a = Pointers(args), e = Pointers(lines);
  // posix_spawn does not search PATH itself. A bare name is looked up on the PATH of the test
  // process, not on one given in env; a name with a slash is taken as it stands.
  const std::string program = argv[0].find('/') == std::string::npos ? FindProgram(argv[0]) : argv[0];
  pid_t pid = -1;
  // posix_spawn returns an error number and 0 on success, so a program that was not found joins
  // the same test as ENOENT.
  const int failed =
      program.empty() ? ENOENT : posix_spawn(&pid, program.c_str(), &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    // Without a further colon find gives npos, which min turns into the length; start then passes
    // the length and the loop ends. For "/bin", end is 4 and start becomes 5.
    const size_t end = std::min(all.find(':', start), all.size());
    const std::string candidate = all.substr(start, end - start) + "/" + name;
    // An empty entry of PATH is skipped, not read as the current directory.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

Child::Child(const std::vector<std::string>& argv, const Environment& env, const std::string& log)
    : pid_(Spawn(argv, env, -1, log)) {}

Child::Child(pid_t pid) : pid_(pid) {}

Child::~Child() { stop(); }

// The source gives up its pid, so that its destructor does not stop the program that now belongs
// here.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The program held so far is ended before its pid is overwritten; otherwise nobody could stop
    // or reap it any more.
    stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

// Asking also reaps: once the program has ended, its status is kept and pid_ becomes -1, so a
// later stop() cannot signal a process that has since been given the same number.
bool Child::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  return true;
}

int Child::stop() {
  if (!running()) return status_;
  kill(pid_, SIGTERM);
  // The program gets 100 polls of 20 ms, about two seconds, to end by itself before SIGKILL. Each
  // poll reaps it if it has ended, and stop() then returns the stored status.
  for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = -1;
  }
  return status_;
}

int RunProgram(const std::vector<std::string>& argv, const Environment& env, std::string* output, int timeoutMs) {
  int pipeFds[2];
  // Both ends close on exec. The dup2 in Spawn makes a copy on descriptor 1 without that flag, so
  // the program holds the pipe as its standard output only.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Spawn(argv, env, pipeFds[1], "");
  // While this process kept a write end open, the read below would not see the end of the output.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  for (;;) {
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    // 0 is the end of the output, which comes when the last holder of the write end has closed it.
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(pipeFds[0]);
  // The output is closed; the program ends now, or is ended at the deadline.
  int status = 0;
  // One deadline covers both the reading and this wait. A program killed here gives -1 and leaves
  // output untouched.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XServer::XServer(int width, int height) {
  int pipeFds[2];
  // A plain pipe without O_CLOEXEC, since the write end has to survive exec under the number
  // passed after -displayfd. The server's copy of the read end is closed through closeInChild.
  if (pipe(pipeFds) != 0) return;
  // The server writes the display number it took to this descriptor once it accepts clients,
  // so no number is guessed and none is taken from another session.
  Environment env;
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = Child(Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp", "-noreset"},
                        env, -1, "", pipeFds[0]));
  // With this end closed, a server that dies early ends the read loop instead of leaving it to
  // wait.
  close(pipeFds[1]);
  std::string number;
  // The bound of 10 seconds applies to each byte, not to the whole number.
  pollfd p{pipeFds[0], POLLIN, 0};
  char c = 0;
  while (server_.started() && poll(&p, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  // Without a number display_ stays empty and ok() is false.
  if (!number.empty()) display_ = ":" + number;
}

}  // namespace terra::e2e
