// The pack file type on the desktop: what is written where, when the caches are rebuilt, and
// program paths that need quoting or cannot be named at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_type.h"
#include "test_paths.h"

namespace terra {
namespace {

// Puts the variables a test changes back as they were.
struct SavedEnvironment {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  SavedEnvironment() {
    for (const char* name : {"PATH", "HOME", "XDG_DATA_HOME", "TERRAMOLDER_NO_REGISTER"}) {
      const char* v = std::getenv(name);
      saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  ~SavedEnvironment() {
    for (const auto& [name, value] : saved)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
};

TEST(FileType, ExecArgumentsAreQuotedForTheDesktopEntry) {
  struct Case {
    const char* path;
    const char* want;  // "" when the path cannot be written
  };
  const Case cases[] = {
      {"/opt/tm/terramolder", "\"/opt/tm/terramolder\""},
      {"/home/a b/terramolder", "\"/home/a b/terramolder\""},
      {"/x/100%/tm", "\"/x/100%%/tm\""},
      {"/x/\"q\"/tm", "\"/x/\\\\\"q\\\\\"/tm\""},
      {"/x/$HOME/tm", "\"/x/\\\\$HOME/tm\""},
      {"/x/`id`/tm", "\"/x/\\\\`id\\\\`/tm\""},
      {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
      {"/x/\xc3\xa9t\xc3\xa9/tm", "\"/x/\xc3\xa9t\xc3\xa9/tm\""},
      {"/x/line\nExec=evil", ""},
      {"/x/\xff/tm", ""},
      {"/x/\xc3", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.want) << c.path;
  EXPECT_EQ(DesktopEntry("/x/line\nExec=evil"), "");
  const std::string entry = DesktopEntry("/opt/tm/terramolder");
  EXPECT_NE(entry.find("\nExec=\"/opt/tm/terramolder\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-terramolder-pack;\n"), std::string::npos) << entry;
  EXPECT_NE(PackMimeInfo().find("<glob pattern=\"*.tsc\"/>"), std::string::npos);
  EXPECT_NE(PackMimeInfo().find("<comment>Terramolder Complex Pack</comment>"), std::string::npos);
}

// Stand-ins for the cache updaters, found on PATH: each notes its argument in a file.
std::string FakeTools(const std::string& folder) {
  const std::string bin = folder + "bin/";
  std::filesystem::create_directories(bin);
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    const std::string path = test::WriteFile(
        bin + tool, std::string("#!/bin/sh\necho \"$1\" >> \"") + bin + tool + ".ran\"\n");
    chmod(path.c_str(), 0755);
  }
  return bin;
}

TEST(FileType, WritesBothFilesAndRebuildsOnlyWhatChanged) {
  const SavedEnvironment environment;
  const std::string folder = test::TempFolder("register");
  const std::string bin = FakeTools(folder);
  const std::string data = folder + "data";
  setenv("PATH", (bin.substr(0, bin.size() - 1) + ":/usr/bin:/bin").c_str(), 1);

  FileTypeRegistration r = RegisterFileType("/opt/tm/terramolder", data);
  EXPECT_EQ(r.problem, "");
  EXPECT_EQ(r.written.size(), 2u);
  EXPECT_EQ(r.ran, (std::vector<std::string>{"update-mime-database", "update-desktop-database"}));
  EXPECT_EQ(test::ReadFile(data + "/mime/packages/terramolder.xml"), PackMimeInfo());
  EXPECT_EQ(test::ReadFile(data + "/applications/terramolder.desktop"), DesktopEntry("/opt/tm/terramolder"));
  EXPECT_EQ(test::ReadFile(bin + "update-mime-database.ran"), data + "/mime\n");
  EXPECT_EQ(test::ReadFile(bin + "update-desktop-database.ran"), data + "/applications\n");

  // The same program again: nothing to write; the type database was not built by the stand-in,
  // so that one is asked again.
  r = RegisterFileType("/opt/tm/terramolder", data);
  EXPECT_TRUE(r.written.empty());
  EXPECT_EQ(r.ran, (std::vector<std::string>{"update-mime-database"}));
  std::filesystem::create_directories(data + "/mime/application");
  test::WriteFile(data + "/mime/application/x-terramolder-pack.xml", "built");
  r = RegisterFileType("/opt/tm/terramolder", data);
  EXPECT_TRUE(r.ran.empty());

  // Another program started last: the entry points to it.
  r = RegisterFileType("/usr/local/bin/terramolder", data);
  EXPECT_EQ(r.written, (std::vector<std::string>{data + "/applications/terramolder.desktop"}));
  EXPECT_EQ(r.ran, (std::vector<std::string>{"update-desktop-database"}));
  EXPECT_NE(test::ReadFile(data + "/applications/terramolder.desktop").find("/usr/local/bin/terramolder"),
            std::string::npos);

  // Without the updaters on PATH the files are still written.
  setenv("PATH", "/nonexistent", 1);
  r = RegisterFileType("/opt/other/terramolder", folder + "data2");
  EXPECT_EQ(r.written.size(), 2u);
  EXPECT_TRUE(r.ran.empty());
}

TEST(FileType, FailuresAreQuietAndTheSwitchTurnsItOff) {
  const SavedEnvironment environment;
  const std::string folder = test::TempFolder("register-fail");
  // A file where the data folder should be: nothing can be written, nothing is thrown.
  test::WriteFile(folder + "blocked", "x");
  const FileTypeRegistration r = RegisterFileType("/opt/tm/terramolder", folder + "blocked");
  EXPECT_TRUE(r.written.empty());
  EXPECT_NE(r.problem, "");
  EXPECT_NE(RegisterFileType("/bad\npath", folder + "data").problem, "");
  EXPECT_FALSE(std::filesystem::exists(folder + "data"));

  setenv("XDG_DATA_HOME", (folder + "xdg").c_str(), 1);
  setenv("TERRAMOLDER_NO_REGISTER", "1", 1);
  EXPECT_TRUE(RegisterFileTypeAtStart().written.empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "xdg"));
  unsetenv("TERRAMOLDER_NO_REGISTER");
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(RegisterFileTypeAtStart().written.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(folder + "xdg/applications/terramolder.desktop"));
}

TEST(FileType, TheUserDataFolder) {
  const SavedEnvironment environment;
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* want;
  };
  const Case cases[] = {{"/data/share/", "/home/u", "/data/share"},
                        {"relative/share", "/home/u", "/home/u/.local/share"},
                        {nullptr, "/home/u", "/home/u/.local/share"},
                        {"", "/home/u", "/home/u/.local/share"},
                        {nullptr, nullptr, ""}};
  for (const Case& c : cases) {
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(UserDataFolder(), c.want) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace terra
