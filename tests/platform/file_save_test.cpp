// Saves decide by what stands at the target: a file is replaced whole with its mode kept, a link
// is written through and stays a link, a device or FIFO is written directly, a folder is refused;
// and outputs that would destroy an input or each other are refused before anything is written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/image_file.h"
#include "test_paths.h"

namespace terra {
namespace {

namespace fs = std::filesystem;

// The result holds type and permission bits together, so callers mask with 0777 or pass it to
// S_ISCHR and S_ISFIFO. stat follows links, so a link reports the mode of its target. If stat
// fails the test is marked failed but goes on with the zeroed mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// Counts entries directly in the folder. is_regular_file follows links, so a link to a file meets
// both conditions and still adds one; a dangling link is counted through is_symlink. Subfolders
// add nothing.
int FilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() || e.is_symlink();
  return n;
}

TEST(FileSave, AFileIsReplacedWholeWithItsModeKept) {
  const std::string dir = test::TempFolder("save-file");
  const std::string path = test::WriteFile(dir + "a.txt", "old");
  // 0600 is narrower than what a new file gets under a usual umask, so a replacement that did not
  // take over the old mode would show below.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(WriteFileAtomic(path, "new"), "");
  EXPECT_EQ(test::ReadFile(path), "new");
  EXPECT_EQ(ModeOf(path) & 0777, 0600u);
  EXPECT_EQ(FilesIn(dir), 1) << "no temporary left behind";

  // A save dropped before its commit leaves the old file and no temporary.
  {
    // The inner block matters: the destructor runs at its closing brace, and the checks on the
    // folder have to come after that.
    FileSave save(path);
    ASSERT_EQ(save.error(), "");
    save.Write("half");
  }
  EXPECT_EQ(test::ReadFile(path), "new");
  EXPECT_EQ(FilesIn(dir), 1);
}

TEST(FileSave, ALinkIsWrittenThroughAndStaysALink) {
  const std::string dir = test::TempFolder("save-link");
  const std::string target = test::WriteFile(dir + "real.txt", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_directories(dir + "sub");
  // A relative link is resolved from the folder that holds it, so this names real.txt one level
  // above sub, wherever the test was started.
  fs::create_symlink("../real.txt", dir + "sub/link.txt");
  EXPECT_EQ(WriteFileAtomic(dir + "sub/link.txt", "through"), "");
  EXPECT_TRUE(fs::is_symlink(dir + "sub/link.txt"));
  EXPECT_EQ(test::ReadFile(target), "through");
  EXPECT_EQ(ModeOf(target) & 0777, 0640u);

  // A dangling link makes the file it names.
  fs::create_symlink("made.txt", dir + "dangling.txt");
  EXPECT_EQ(WriteFileAtomic(dir + "dangling.txt", "made"), "");
  EXPECT_TRUE(fs::is_symlink(dir + "dangling.txt"));
  EXPECT_EQ(test::ReadFile(dir + "made.txt"), "made");
}

TEST(FileSave, DevicesAndFifosAreWrittenDirectlyFoldersRefused) {
  const std::string dir = test::TempFolder("save-special");
  EXPECT_EQ(WriteFileAtomic("/dev/null", "gone"), "");
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))) << "/dev/null must stay a device";

  const std::string fifo = dir + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader needs its
  // own thread and must be started before the save. It sees the end of the data when the writer
  // closes.
  std::thread reader([&] { got = test::ReadFile(fifo); });
  EXPECT_EQ(WriteFileAtomic(fifo, "through the pipe"), "");
  // The join comes before got is read, since the other thread writes it.
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

  fs::create_directories(dir + "folder");
  const std::string error = WriteFileAtomic(dir + "folder", "x");
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir + "folder"));
  // The parent folders are not created on the way; the system's reason reaches the caller.
  const std::string missing = WriteFileAtomic(dir + "no/such/file", "x");
  EXPECT_NE(missing.find("No such file or directory"), std::string::npos) << missing;
}

TEST(FileSave, WhatStandsAtAnOldTemporaryNameIsNeverFollowed) {
  const std::string dir = test::TempFolder("save-temp");
  const std::string victim = test::WriteFile(dir + "victim.txt", "keep me");
  // The names a careless save would use beside out.png.
  for (const char* name : {"out.png.part", "out.png.tmp", ".out.png.save"})
    fs::create_symlink(victim, dir + name);
  // One pixel is enough here: the test is about which file is written, not about the image.
  const uint8_t rgba[4] = {1, 2, 3, 4};
  EXPECT_EQ(WritePng(dir + "out.png", 1, 1, rgba, 4), "");
  EXPECT_EQ(test::ReadFile(victim), "keep me");
  // A PNG file starts with a non-text byte and then the letters, hence the substring from index 1.
  EXPECT_EQ(test::ReadFile(dir + "out.png").substr(1, 3), "PNG");
}

TEST(FileSave, SavesOfOneFileAtOnceLeaveOneWholeResult) {
  const std::string dir = test::TempFolder("save-race");
  const std::string path = dir + "same.bin";
  // The two contents differ in letter and length, so a mixture of both saves equals neither:
  // 300,000 bytes starting with 200,000 of a and ending in b would fail.
  const std::string a(200'000, 'a'), b(300'000, 'b');
  std::vector<std::thread> runs;
  // Odd runs write a and even runs write b, four of each. Which one finishes last is open, so
  // either whole result is accepted.
  for (int i = 0; i < 8; ++i)
    runs.emplace_back([&, i] { EXPECT_EQ(WriteFileAtomic(path, i % 2 ? a : b), ""); });
  for (std::thread& t : runs) t.join();
  const std::string result = test::ReadFile(path);
  EXPECT_TRUE(result == a || result == b) << result.size() << " bytes";
  EXPECT_EQ(FilesIn(dir), 1);
}

TEST(CheckOutputs, RefusesAnInputOrAnotherOutput) {
  const std::string dir = test::TempFolder("save-check");
  const std::string in = test::WriteFile(dir + "in.ttx", "x");
  fs::create_symlink("in.ttx", dir + "alias.ttx");
  struct Case {
    const char* name;
    std::vector<std::string> outputs;
    const char* mention;  // "" when allowed
  };
  // The spellings differ as text but name one file, so comparing strings would not catch them.
  // o.wav does not exist yet, so its two spellings have to be matched without a file to look at.
  // /dev/null may be repeated, while "-" may not.
  const Case cases[] = {
      {"the input itself", {in}, "is the input"},
      {"the input through a link", {dir + "alias.ttx"}, "is the input"},
      {"the input by another spelling", {dir + "./in.ttx"}, "is the input"},
      {"two outputs, one file not yet made", {dir + "o.wav", dir + "./o.wav"}, "is also the output"},
      {"two standard outputs", {"-", "-"}, "is also the output"},
      {"a fresh file", {dir + "out.png"}, ""},
      {"standard output and a file", {"-", dir + "log.txt"}, ""},
      {"/dev/null twice", {"/dev/null", "/dev/null"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = CheckOutputs({in}, c.outputs);
    // Allowed cases must give an exactly empty message; find("") would match at 0 in whatever text
    // came back.
    if (*c.mention == 0) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.mention), std::string::npos) << problem;
    }
  }
}

}  // namespace
}  // namespace terra
