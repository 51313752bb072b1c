// What terramolder-cli says about inputs its readers cannot take as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "sampler/sample_fixture.h"
#include "sampler/sample_files.h"
#include "test_paths.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;

// Tests that need a damaged pack change a copy of its bytes in a temporary folder.
const std::string kDemo = test::SourcePath("examples/demo.tsc");

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(ReadersCli, FoldersAndMissingFilesAreNamedWithTheReason) {
  const std::string dir = test::TempFolder("cli-folders");
  // The folders carry the extensions of real inputs, so a check of the name alone would let them
  // through. On Linux a folder can be opened for reading and fails only when read, which is why
  // the reason has to be looked for.
  std::filesystem::create_directories(dir + "pack.tsc");
  std::filesystem::create_directories(dir + "stone.ttx");
  std::filesystem::create_directories(dir + "drum.tsm");
  // The merge case puts the folder second, after a good pack, so the message must name the input
  // at fault and not just the first one. The last two cases expect the system's own wording for a
  // missing file.
  test::ExpectCliRefusals({
      {"texture file", "texture " + dir + "stone.ttx -o " + dir + "o.png", "stone.ttx: is a directory"},
      {"texture of a pack", "texture " + dir + "pack.tsc -o " + dir + "o.png", "pack.tsc: is a directory"},
      {"export", "export " + dir + "pack.tsc -o " + dir + "o.h", "pack.tsc: is a directory"},
      {"stats", "stats " + dir + "pack.tsc", "pack.tsc: is a directory"},
      {"mesh", "mesh " + dir + "pack.tsc -o " + dir + "o.obj", "pack.tsc: is a directory"},
      {"merge", "merge " + kDemo + " " + dir + "pack.tsc -o " + dir + "m.tsc", "pack.tsc: is a directory"},
      {"sample", "sample " + dir + "drum.tsm -o " + dir + "o.wav", "drum.tsm: is a directory"},
      {"missing texture", "texture " + dir + "none.ttx -o " + dir + "o.png",
       "none.ttx: cannot open: No such file or directory"},
      {"missing pack", "export " + dir + "none.tsc -o " + dir + "o.h",
       "none.tsc: cannot open: No such file or directory"},
  });
}

// One byte inserted into the track part of the bundled pack: refused, not exported without its
// track.
TEST(ReadersCli, APackWithADamagedTrackPartIsRefused) {
  const std::string dir = test::TempFolder("cli-track");
  const std::string demo = test::ReadFile(kDemo);
  // The track part ends the pack: "track_", 40,000 bytes of rows and the 100-byte music name.
  const size_t at = demo.size() - 40106;
  // Guards the offset: if the layout of the pack's end changes, the test stops here instead of
  // putting its byte somewhere else.
  ASSERT_EQ(demo.compare(at, 6, "track_"), 0);
  // The byte goes in after the "t", giving "tXrack_", and all that follows moves up by one. The
  // other file keeps the whole part intact and has one byte too many at its end.
  const std::string bad = test::WriteFile(dir + "bad.tsc", demo.substr(0, at + 1) + "X" + demo.substr(at + 1));
  const std::string tail = test::WriteFile(dir + "tail.tsc", demo + "X");
  test::ExpectCliRefusals({
      {"a byte in \"track_\"", "export " + bad + " -o " + dir + "o.h", "bad.tsc: after the last texture slot"},
      {"a byte after the music name", "export " + tail + " -o " + dir + "o.h",
       "tail.tsc: track_: 1 byte(s) after the music name"},
  });
  EXPECT_FALSE(Exists(dir + "o.h"));
}

TEST(ReadersCli, TextureWarningsNameTheLineAndStrictWritesNothing) {
  const std::string dir = test::TempFolder("cli-strict");
  const std::string header = "texture generation log\ntsize=32;\nttype=0;\ntname=t;\n";
  const std::string warned =
      test::WriteFile(dir + "w.ttx", header + "Clods(1,2,3);\nClouds(40,7,64)\nInvert();\nend\n");
  const std::string clean = test::WriteFile(dir + "c.ttx", header + "Clouds(40,7,64);\nend\n");
  std::string demo = test::ReadFile(kDemo);
  // The newline in the search finds a command at the start of a line, and the + 1 keeps that
  // newline. The first match lies in texture slot 0, which the strict case below names.
  demo.replace(demo.find("\nClouds(") + 1, 6, "Clods");
  const std::string pack = test::WriteFile(dir + "p.tsc", demo);

  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " texture " + warned + " -o " + dir + "w.png", &out), 0) << out;
  EXPECT_NE(out.find(warned + ":5: unknown command \"Clods\""), std::string::npos) << out;
  EXPECT_NE(out.find(warned + ":6: no \";\" ends the Clouds command"), std::string::npos) << out;
  // The unknown Clods counts too: Clods, Clouds and Invert make 3, while "end" is not counted, as
  // the clean file's 1 shows.
  EXPECT_NE(out.find("3 command(s)"), std::string::npos) << out;  // Invert was read after it
  // The time differs from run to run, so only its form is matched. The $ makes this summary the
  // last thing printed, after the warnings.
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(, layer 3 -> .*w\.png in [0-9]+\.[0-9] ms\n$)"))) << out;
  EXPECT_TRUE(Exists(dir + "w.png"));

  struct Case {
    const char* name;
    std::string args;
    int status;
    const char* mention;
  };
  const Case cases[] = {
      {"a texture file with warnings", "texture " + warned + " --strict -o " + dir + "s1.png", 1,
       "2 warning(s) and --strict"},
      {"a pack slot with warnings", "texture " + pack + " --slot 0 --strict -o " + dir + "s2.png", 1,
       "texture slot 0: unknown command \"Clods\""},
      {"a clean texture file", "texture " + clean + " --strict -o " + dir + "s3.png", 0, "1 command(s)"},
      {"the bundled pack", "texture " + kDemo + " --slot 3 --strict -o " + dir + "s4.png", 0, "4 command(s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = RunShell(CliPath() + " " + c.args, &out);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.mention), std::string::npos) << out;
    // Takes the last word of the arguments as the output path, so each case must end with its -o
    // file, and the path must hold no space.
    const std::string png = c.args.substr(c.args.rfind(' ') + 1);
    // The picture must exist exactly when the run succeeds: --strict leaves nothing behind after
    // warnings and still writes when there are none.
    EXPECT_EQ(Exists(png), c.status == 0) << png;
  }
}

// Stages that do not run as stored are named; the sound is written as the program gives it.
TEST(ReadersCli, SampleStagesNotRunAsStoredAreWarnedAbout) {
  const std::string dir = test::TempFolder("cli-sample-notes");
  test::SampleFixture f;
  // Stage 0 has a code outside the table, stage 1 a p1 above its limit of 1760, and stage 2 is
  // sound, to show that the program runs on past both.
  f.Program({test::RawStage(99, {}), test::RawStage(sample_op::Sinus, {5000, 255, 0}),
             test::RawStage(sample_op::Reverse, {})});
  // The bytes must be taken before the next Program call, which sets other stages in the same
  // fixture.
  const std::string stored = test::WriteFile(dir + "stored.tsm", SingleSampleBytes(*f.ws));
  // The same program with p1 already at the limit, so equal waves prove that 5000 was taken as
  // 1760.
  f.Program({test::RawStage(99, {}), test::RawStage(sample_op::Sinus, {1760, 255, 0}),
             test::RawStage(sample_op::Reverse, {})});
  const std::string limited = test::WriteFile(dir + "limited.tsm", SingleSampleBytes(*f.ws));
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " sample " + stored + " -o " + dir + "stored.wav", &out), 0) << out;
  EXPECT_NE(out.find("warning: stage 1 (Sinus): p1 is 5000, outside 0..1760; taken as 1760\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("warning: stage 0: operation code 99 is outside the table (0..42); the stage does nothing\n"),
            std::string::npos)
      << out;
  ASSERT_EQ(RunShell(CliPath() + " sample " + limited + " -o " + dir + "limited.wav", &out), 0) << out;
  // The earlier output did hold this text, so the check relies on RunShell replacing out and not
  // adding to it.
  EXPECT_EQ(out.find("p1 is"), std::string::npos) << out;
  EXPECT_EQ(test::ReadFile(dir + "stored.wav"), test::ReadFile(dir + "limited.wav"));
  // The reversed tone, not silence.
  const std::string wave = test::ReadFile(dir + "stored.wav");
  ASSERT_GT(wave.size(), 46u);
  // Two silent files would also equal each other, so the comparison above needs this check for a
  // byte other than zero.
  EXPECT_NE(wave.find_first_not_of('\0', 46), std::string::npos);
}

}  // namespace
}  // namespace terra
