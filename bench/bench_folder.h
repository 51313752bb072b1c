#pragma once
// A folder of the benchmark run's own (made fresh under $TMPDIR, removed when the program ends),
// so that two runs at once never write into each other's files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace terra::bench {

inline const std::string& RunFolder() {
  struct Folder {
    std::string path;
    Folder() {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/terramolder-bench-XXXXXX";
      if (char* made = ::mkdtemp(pattern.data())) path = std::string(made) + "/";
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

}  // namespace terra::bench
