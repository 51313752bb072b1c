#include "platform/file_type.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

extern char** environ;

namespace terra {

namespace fs = std::filesystem;

std::string UserDataFolder() {
  // XDG base directories ignore relative paths in their variables.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
    std::string f = x;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
  }
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/.local/share";
  return {};
}

std::string PackMimeInfo() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + std::string(kPackMimeType) + "\">\n"
         "    <comment>Terramolder Complex Pack</comment>\n"
         "    <glob pattern=\"*.tsc\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

namespace {

// A desktop entry is UTF-8 text; a path in another encoding cannot be named in it.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || (extra == 1 && c < 0xC2) || i + size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

}  // namespace

std::string DesktopExecArgument(const std::string& path) {
  if (path.empty() || !ValidUtf8(path)) return {};
  std::string quoted = "\"";
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value's own escaping
    // doubles every backslash, and '%' is a field code unless doubled.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string DesktopEntry(const std::string& executable) {
  const std::string exec = DesktopExecArgument(executable);
  if (exec.empty()) return {};
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Terramolder\n"
         "GenericName=Intro content editor\n"
         "Comment=Textures, scenes, timeline and samples of 64k intros\n"
         "Exec=" + exec + " %f\n"
         "MimeType=" + std::string(kPackMimeType) + ";\n"
         "Terminal=false\n"
         "Categories=Graphics;3DGraphics;\n";
}

namespace {

// Writes text to path unless the file already holds exactly it. Returns whether it wrote;
// problem is set when it could not.
bool WriteIfChanged(const std::string& path, const std::string& text, std::string& problem) {
  std::string old;
  if (ReadFileBounded(path, text.size() + 1, old).empty() && old == text) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (const std::string e = WriteFileAtomic(path, text); !e.empty()) {
    problem = e;
    return false;
  }
  return true;
}

// The program of that name on PATH, or "".
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = std::min(all.find(':', start), all.size());
    const std::string folder = all.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/') {  // a relative PATH entry would depend on the cwd
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Runs program with one argument, its output dropped, and waits for it. Returns whether it ran
// and ended with status 0.
bool RunQuietly(const std::string& program, const std::string& argument) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = program, arg1 = argument;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

FileTypeRegistration RegisterFileType(const std::string& executable, const std::string& dataFolder) {
  FileTypeRegistration r;
  const std::string desktop = DesktopEntry(executable);
  if (desktop.empty()) {
    r.problem = executable + ": the program's path cannot be written into a desktop entry";
    return r;
  }
  const std::string mimeFolder = dataFolder + "/mime";
  const std::string appsFolder = dataFolder + "/applications";
  const std::string mimeFile = mimeFolder + "/packages/terramolder.xml";
  const std::string desktopFile = appsFolder + "/terramolder.desktop";
  bool mimeChanged = WriteIfChanged(mimeFile, PackMimeInfo(), r.problem);
  if (mimeChanged) r.written.push_back(mimeFile);
  const bool desktopChanged = WriteIfChanged(desktopFile, desktop, r.problem);
  if (desktopChanged) r.written.push_back(desktopFile);
  // The database is built from the packages; a package already in place whose type the database
  // lacks (the cache was removed, or the updater was missing last time) is built again.
  std::error_code ec;
  const std::string built = mimeFolder + "/" + kPackMimeType + ".xml";
  if (!mimeChanged && fs::exists(mimeFile, ec) && !fs::exists(built, ec)) mimeChanged = true;
  if (mimeChanged)
    if (const std::string tool = FindOnPath("update-mime-database"); !tool.empty()) {
      RunQuietly(tool, mimeFolder);
      r.ran.push_back("update-mime-database");
    }
  if (desktopChanged)
    if (const std::string tool = FindOnPath("update-desktop-database"); !tool.empty()) {
      RunQuietly(tool, appsFolder);
      r.ran.push_back("update-desktop-database");
    }
  return r;
}

FileTypeRegistration RegisterFileTypeAtStart() {
  if (const char* v = std::getenv("TERRAMOLDER_NO_REGISTER"); v && std::strcmp(v, "1") == 0) return {};
  const std::string data = UserDataFolder();
  if (data.empty()) return {};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return RegisterFileType(exe.string(), data);
}

}  // namespace terra
