/*
 * Finds where resources are read and state is kept, using the /proc/self/exe link and environment
 * variables; folder names come back ending in '/', so a file name can be appended directly.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace terra {

namespace fs = std::filesystem;

std::string ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ResourcePath(const std::string& name) {
  const std::string beside = ProgramFolder() + name;
  std::error_code ec;
  if (fs::exists(beside, ec)) return beside;
  const fs::path shared = fs::path(ProgramFolder()) / ".." / "share" / "terramolder" / name;
  // Normalizing removes the "..": /opt/t/bin/../share/terramolder/a.png becomes
  // /opt/t/share/terramolder/a.png.
  if (fs::exists(shared, ec)) return shared.lexically_normal().string();
  return beside;
}

std::string StateFolder() {
  std::string folder;
  // A variable that is set but empty counts as unset, here and for the two fallbacks below.
  if (const char* v = std::getenv("TERRAMOLDER_STATE_DIR"); v && *v) {
    folder = v;
  } else if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
    folder = std::string(x) + "/terramolder";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    folder = std::string(h) + "/.local/state/terramolder";
  } else {
    folder = "/tmp/terramolder-" + std::to_string(getuid());
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace terra
