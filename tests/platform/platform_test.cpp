/*
 * Checks the small platform services one by one: the random generator, the clock, the folders,
 * bounded reads and whole-file saves, the page block and the headless UI. File tests work in
 * temporary folders and compare the returned error text, where an empty string means success. Some
 * tests touch state shared by the whole process, namely the common generator, the process clock
 * and environment variables. The clock test puts the default back and the folder test unsets its
 * variables, so later tests do not inherit them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/page_block.h"
#include "platform/runtime_random.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra {
namespace {

TEST(RuntimeRandom, MatchesTheRuntimeLibrarySequence) {
  RuntimeRandom r;
  r.Seed(1);
  // Each draw steps the state and returns bits from 16 up. From seed 1 the first state is 1 *
  // 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
  const int want[] = {41, 18467, 6334, 26500, 19169};
  for (int w : want) EXPECT_EQ(r.Next(), w);
  r.Seed(0);
  EXPECT_EQ(r.Next(), 38);  // state 2531011 >> 16
}

TEST(RuntimeRandom, SkipLeavesTheStateThatDrawingWould) {
  // Zero draws must leave the seed as it was, and the other counts mix small, odd, power-of-two
  // and large values.
  for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 255ull, 1000ull, 65536ull, 123457ull, 2304000ull}) {
    for (uint32_t seed : {0u, 1u, 255u, 0xDEADBEEFu}) {
      RuntimeRandom drawn, skipped;
      drawn.Seed(seed);
      skipped.Seed(seed);
      for (uint64_t i = 0; i < n; ++i) drawn.Next();
      skipped.Skip(n);
      // The states are compared rather than the next numbers, since a draw shows just part of the
      // state and two different states can give the same number.
      EXPECT_EQ(skipped.state, drawn.state) << n << " draws from " << seed;
    }
  }
}

TEST(RuntimeRandom, ProcessGeneratorIsSharedAndReseedable) {
  // Seeding right before each draw makes the result independent of what other tests drew from the
  // shared generator.
  srand_rt(1);
  const int first = rand_rt();
  srand_rt(1);
  EXPECT_EQ(rand_rt(), first);
}

TEST(Clock, ManualClockIsInjectable) {
  ManualClock manual;
  SetProcessClock(&manual);
  manual.Advance(1500);
  EXPECT_EQ(ProcessClock().Milliseconds(), 1500u);
  // The manual clock is a local variable, so it has to be taken out of the process before the test
  // returns.
  SetProcessClock(nullptr);
  EXPECT_NE(&ProcessClock(), &manual);
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st {};
  // Looks for the test program itself, so this name must follow the name of the built executable.
  EXPECT_EQ(stat((folder + "platform_tests").c_str(), &st), 0) << folder;
}

TEST(Folders, StateFolderHonoursTheOverride) {
  // The folder named here lies one level below the temporary one, so StateFolder has to create it.
  // The override is used as given plus a slash, while XDG_STATE_HOME gets a terramolder folder
  // added.
  const std::string dir = test::TempFolder("state") + "inner";
  setenv("TERRAMOLDER_STATE_DIR", dir.c_str(), 1);
  EXPECT_EQ(StateFolder(), dir + "/");
  struct stat st {};
  EXPECT_EQ(stat(dir.c_str(), &st), 0);  // created on first use
  unsetenv("TERRAMOLDER_STATE_DIR");
  setenv("XDG_STATE_HOME", dir.c_str(), 1);
  EXPECT_EQ(StateFolder(), dir + "/terramolder/");
  unsetenv("XDG_STATE_HOME");
}

TEST(FileIo, ReadIsBoundedAndSaysWhenItCut) {
  const std::string path = test::TempFolder("read") + "f.bin";
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // the read.
  std::ofstream(path) << "0123456789";
  std::string out;
  bool cut = false;
  // Reaching the limit is not an error: the message stays empty and cut tells the caller that
  // bytes are missing.
  EXPECT_EQ(ReadFileBounded(path, 4, out, &cut), "");
  EXPECT_EQ(out, "0123");
  EXPECT_TRUE(cut);
  // A limit equal to the file's 10 bytes is not a cut. The flag is still true from the call
  // before, so this also shows that it is reset.
  EXPECT_EQ(ReadFileBounded(path, 10, out, &cut), "");
  EXPECT_FALSE(cut);
  const std::string err = ReadFileBounded(path + ".missing", 10, out);
  EXPECT_NE(err.find("f.bin.missing"), std::string::npos) << err;
}

TEST(FileIo, ReadsThatFailSayWhy) {
  const std::string folder = test::TempFolder("read-why");
  mkdir((folder + "pack.tsc").c_str(), 0755);
  std::ofstream(folder + "plain") << "x";
  struct Case {
    const char* name;
    std::string path;
    const char* said;
  };
  const Case cases[] = {
      {"missing", folder + "none.tsc", "none.tsc: cannot open: No such file or directory"},
      {"a folder", folder + "pack.tsc", "pack.tsc: is a directory"},
      {"under a file", folder + "plain/x", "plain/x: cannot open: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both results start out wrong on purpose, to show that a failed read clears them instead of
    // leaving old data to be used.
    std::string out = "stale";
    bool cut = true;
    const std::string err = ReadFileBounded(c.path, 1 << 20, out, &cut);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    // rfind with position 0 can match at the very start alone, so this tests for a prefix.
    EXPECT_EQ(err.rfind(folder, 0), 0u) << err;  // the message names the path as given
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(cut);
  }
}

TEST(FileIo, FailedSaveKeepsTheOldFile) {
  const std::string folder = test::TempFolder("save");
  const std::string path = folder + "pack.tsc";
  ASSERT_EQ(WriteFileAtomic(path, "old"), "");
  // A target that is a directory cannot be replaced: the save must fail and say so.
  const std::string dirTarget = folder + "adir";
  mkdir(dirTarget.c_str(), 0755);
  // The entry inside keeps the target from being removed like an empty folder to make room for the
  // file.
  mkdir((dirTarget + "/x").c_str(), 0755);
  EXPECT_NE(WriteFileAtomic(dirTarget, "new"), "");
  std::string out;
  ASSERT_EQ(ReadFileBounded(path, 100, out), "");
  EXPECT_EQ(out, "old");
  EXPECT_NE(WriteFileAtomic(folder + "no/such/folder/f", "x"), "");
  ASSERT_EQ(WriteFileAtomic(path, "new"), "");
  ASSERT_EQ(ReadFileBounded(path, 100, out), "");
  EXPECT_EQ(out, "new");
}

TEST(PageBlock, IsZeroAndCheapUntilTouched) {
  PageBlock b(100'000'000);
  ASSERT_TRUE(b);
  // Reading just the two ends checks the zero fill without going through all 100,000,000 bytes.
  EXPECT_EQ(b.data()[0], 0);
  EXPECT_EQ(b.data()[b.size() - 1], 0);
  PageBlock moved(std::move(b));
  // The moved-from block is looked at on purpose: it must test false once the other one holds the
  // memory.
  EXPECT_FALSE(b);
  EXPECT_EQ(moved.size(), 100'000'000u);
}

TEST(HeadlessUi, RecordsMessagesAndAnswers) {
  HeadlessUi ui;
  // A message without a buttons argument returns Ok. A YesNo question returns the answer field,
  // which starts as Yes and can be changed between calls.
  EXPECT_EQ(ui.ShowMessage("unknown command", "error"), MessageResult::Ok);
  EXPECT_EQ(ui.ShowMessage("Do yo want to clear scene?", "Attention!!!", MessageButtons::YesNo),
            MessageResult::Yes);
  ui.answer = MessageResult::No;
  EXPECT_EQ(ui.ShowMessage("again?", "q", MessageButtons::YesNo), MessageResult::No);
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[0].text, "unknown command");
  EXPECT_EQ(ui.shown[0].caption, "error");
}

}  // namespace
}  // namespace terra
