// The subcommands' saves, run as a user would: an output never replaces an input, another output,
// a device or a link, and a command with two outputs writes both or neither.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_paths.h"

namespace terra {
namespace {

namespace fs = std::filesystem;
using test::CliPath;
using test::RunShell;

// Copies of the examples in a folder of the test's own, so a failing case cannot hurt them.
struct Inputs {
  // The folder, then the paths of the three copies, not their contents. dir is set in the
  // initializer list because the body builds the other paths from it.
  std::string dir, ttx, tsc, tsm;
  explicit Inputs(const char* name) : dir(test::TempFolder(name)) {
    ttx = test::WriteFile(dir + "stone.ttx", test::ReadFile(test::SourcePath("examples/stone.ttx")));
    tsc = test::WriteFile(dir + "demo.tsc", test::ReadFile(test::SourcePath("examples/demo.tsc")));
    tsm = test::WriteFile(dir + "fx.tsm", test::ReadFile(test::SourcePath("examples/effects.tsm")));
  }
};

TEST(SaveCli, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  Inputs in("cli-save-same");
  // The bytes before any run, compared at the end to show that no refused command touched its
  // input.
  const std::string ttx = test::ReadFile(in.ttx), tsc = test::ReadFile(in.tsc), tsm = test::ReadFile(in.tsm);
  // The target is relative and resolves from the link's own folder, so alias.ttx is stone.ttx
  // under another name; comparing the paths as text would miss it.
  fs::create_symlink("stone.ttx", in.dir + "alias.ttx");
  // In the log and wave case x.wav does not exist yet, so the clash has to be found without a file
  // to look at. The merge case is refused only for lack of --force, as the next test shows.
  test::ExpectCliRefusals({
      {"texture over its input", "texture " + in.ttx + " -o " + in.ttx, "is the input"},
      {"texture over its input through a link", "texture " + in.ttx + " -o " + in.dir + "alias.ttx",
       "is the input"},
      {"sample over its input", "sample " + in.tsm + " -o " + in.tsm, "is the input"},
      {"export over its pack", "export " + in.tsc + " -o " + in.tsc, "is the input"},
      {"log and wave one file", "sample " + in.tsm + " -o " + in.dir + "x.wav --log " + in.dir + "x.wav",
       "is also the output"},
      {"merge into an input", "merge " + in.tsc + " " + in.tsc + " -o " + in.tsc, "is the input"},
  });
  EXPECT_EQ(test::ReadFile(in.ttx), ttx);
  EXPECT_EQ(test::ReadFile(in.tsc), tsc);
  EXPECT_EQ(test::ReadFile(in.tsm), tsm);
  EXPECT_FALSE(fs::exists(in.dir + "x.wav"));
}

// The pack is both inputs and the output, so it has to be read in full before it is replaced. An
// exit status of 0 would not prove that; stats and export therefore read the result back.
TEST(SaveCli, MergeIntoAnInputWhenForced) {
  Inputs in("cli-save-force");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " merge " + in.tsc + " " + in.tsc + " -o " + in.tsc + " --force", &out), 0)
      << out;
  ASSERT_EQ(RunShell(CliPath() + " stats " + in.tsc, &out), 0) << out;
  ASSERT_EQ(RunShell(CliPath() + " export " + in.tsc + " -o " + in.dir + "m.h", &out), 0) << out;
  EXPECT_NE(test::ReadFile(in.dir + "m.h").find("short int geo[]={10,"), std::string::npos);
}

TEST(SaveCli, TwoOutputsAreWrittenBothOrNeither) {
  Inputs in("cli-save-two");
  std::string out;
  // The folder "missing" does not exist, so the log cannot be written although the wave could be.
  // The second run differs just in the log's path and must leave both files.
  EXPECT_NE(RunShell(CliPath() + " sample " + in.tsm + " -o " + in.dir + "x.wav --log " + in.dir +
                         "missing/x.slog", &out), 0);
  EXPECT_NE(out.find("x.slog"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(in.dir + "x.wav")) << "the wave must not be left without its log";
  ASSERT_EQ(RunShell(CliPath() + " sample " + in.tsm + " -o " + in.dir + "x.wav --log " + in.dir + "x.slog",
                     &out), 0) << out;
  EXPECT_EQ(test::ReadFile(in.dir + "x.wav").substr(0, 4), "RIFF");
  EXPECT_FALSE(test::ReadFile(in.dir + "x.slog").empty());
}

TEST(SaveCli, DevicesStandardOutputAndLinksAreWrittenNotReplaced) {
  Inputs in("cli-save-special");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " mesh " + in.tsc + " -o /dev/null", &out), 0) << out;
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  // Writing a new file and renaming it over the path would put a regular file in the device's
  // place.
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null must stay a device";

  ASSERT_EQ(RunShell(CliPath() + " export " + in.tsc + " -o - > " + in.dir + "piped.h", &out), 0) << out;
  // rfind from position 0 matches at the very start or not at all, so no message may precede the
  // exported text on standard output.
  EXPECT_EQ(test::ReadFile(in.dir + "piped.h").rfind("unsigned char tdt[]={", 0), 0u);

  const std::string real = test::WriteFile(in.dir + "real.png", "old");
  ::chmod(real.c_str(), 0600);
  fs::create_symlink("real.png", in.dir + "link.png");
  ASSERT_EQ(RunShell(CliPath() + " texture " + in.ttx + " -o " + in.dir + "link.png", &out), 0) << out;
  // The link must remain and the picture must arrive in the file it points to.
  EXPECT_TRUE(fs::is_symlink(in.dir + "link.png"));
  // A PNG file starts with one byte that is not text, then the letters "PNG".
  EXPECT_EQ(test::ReadFile(real).substr(1, 3), "PNG");
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits. A mode still at 0600 shows that the save kept the
  // permissions of the file behind the link.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace terra
