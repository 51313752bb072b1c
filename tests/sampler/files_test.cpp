// Sample files, stage lines and logs, the WAV writer, and terramolder-cli sample read back by sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_fixture.h"
#include "sampler/sample_files.h"
#include "test_paths.h"

namespace terra {
namespace {

using test::RawStage;
using test::SampleFixture;
using test::Stage;

// Reads four bytes as little-endian. The cast to uint8_t matters where char is signed: 123456 is
// stored as 40 E2 01 00, and a sign-extended E2 would set all the upper bits. The caller must make
// sure at + 3 is inside the string.
int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
  return static_cast<int32_t>(u);
}
// The cast to int16_t brings back the sign, so FF FF reads as -1. For the same reason a two-byte
// field above 32767 would come out negative.
int32_t Int16At(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}
// Overwrites four bytes in place in the order Int32At reads them, so -5 becomes FB FF FF FF. It
// never grows the string, so the field must already exist.
void SetInt32(std::string& bytes, size_t at, int32_t v) {
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
}


// A single sample is 256 stage records of 44 bytes, then the current stage and the stage count as
// 32-bit integers: 256 * 44 + 4 + 4 = 11272 bytes.
TEST(SingleSampleFile, IsTheRawProgramThenStageAndCount) {
  SampleFixture f;
  f.ws->currentSlot = 4;
  f.Program({"Sinus(440,255,0)", "Reverse()"});
  f.ws->programs[4].stage[1].reserved[2] = -77;  // kept as it stands
  f.ws->programs[4].stage[200].p[6] = 123456;    // records past the program are saved too
  f.ws->currentStage = 1;
  const std::string bytes = SingleSampleBytes(*f.ws);
  ASSERT_EQ(bytes.size(), 11272u);
  EXPECT_EQ(Int32At(bytes, 0), 0);             // stage 0: Sinus
  EXPECT_EQ(Int32At(bytes, 4), 440);
  EXPECT_EQ(Int32At(bytes, 44), 12);           // stage 1: Reverse
  // A record is the operation (4 bytes), seven parameters (28) and the reserved words, so
  // reserved[2] lies at 4 + 28 + 8 = 40.
  EXPECT_EQ(Int32At(bytes, 44 + 40), -77);
  // p[6] lies at 4 + 6 * 4 = 28 within its record. Stage 200 is far past the count of 2, so this
  // shows that unused records reach the file too.
  EXPECT_EQ(Int32At(bytes, 200 * 44 + 28), 123456);
  EXPECT_EQ(Int32At(bytes, 11264), 1);         // current stage
  EXPECT_EQ(Int32At(bytes, 11268), 2);         // stage count

  // The file carries no slot number: what was saved from slot 4 lands in the reader's current
  // slot, 9, and slot 4 there stays empty.
  SampleFixture g;
  g.ws->currentSlot = 9;
  ASSERT_EQ(ReadSingleSample(*g.ws, bytes), "");
  EXPECT_EQ(std::memcmp(&g.ws->programs[9], &f.ws->programs[4], sizeof(SampleProgram)), 0);
  EXPECT_EQ(g.ws->stageCount[9], 2);
  EXPECT_EQ(g.ws->currentStage, 1);
  EXPECT_EQ(g.ws->stageCount[4], 0);
}

// A pack is 256 programs of 11264 bytes, the current stage at 2883584, then the counts from
// 2883588. There are only 255 counts, so the size is 2883588 + 255 * 4 = 2884608.
TEST(SamplesPackFile, HoldsEveryProgramAndCount) {
  SampleFixture f;
  for (int slot : {0, 100, 254}) {
    f.ws->currentSlot = slot;
    f.Program({"Noise(1000,200)", "Env(0,64,100,0)", "Invert()"});
    // Gives the three slots different counts, so that a shifted count table would show: slot 0
    // gets 1, slot 100 gets 2 and slot 254 gets 3.
    f.ws->stageCount[slot] = slot % 3 + 1;
  }
  f.ws->programs[255].stage[0].operation = 5;  // the 256th program is stored as it stands
  // -1 is a legal current stage and has to survive the round trip, unlike a negative stage count,
  // which the readers refuse.
  f.ws->currentStage = -1;
  const std::string bytes = SamplePackBytes(*f.ws);
  ASSERT_EQ(bytes.size(), 2884608u);
  EXPECT_EQ(Int32At(bytes, 100 * 11264), 6);
  EXPECT_EQ(Int32At(bytes, 255 * 11264), 5);
  EXPECT_EQ(Int32At(bytes, 2883584), -1);
  EXPECT_EQ(Int32At(bytes, 2883588 + 4 * 100), 2);
  EXPECT_EQ(Int32At(bytes, 2883588 + 4 * 254), 3);

  SampleFixture g;
  ASSERT_EQ(ReadSamplePack(*g.ws, bytes), "");
  EXPECT_EQ(std::memcmp(g.ws->programs, f.ws->programs, sizeof(f.ws->programs)), 0);
  EXPECT_EQ(std::memcmp(g.ws->stageCount, f.ws->stageCount, sizeof(f.ws->stageCount)), 0);
  EXPECT_EQ(g.ws->currentStage, -1);
}

// Each case damages one thing in a valid file, and the reader must name it in its error and leave
// the workspace as it was.
TEST(SampleFileReaders, RefuseMalformedFilesAndChangeNothing) {
  SampleFixture src;
  src.Program({"Sinus(440,255,0)"});
  const std::string single = SingleSampleBytes(*src.ws);
  const std::string pack = SamplePackBytes(*src.ws);
  // Takes the bytes by value, so each case edits its own copy and the valid files stay intact for
  // the next one.
  const auto withInt = [](std::string b, size_t at, int32_t v) {
    SetInt32(b, at, v);
    return b;
  };
  std::string tenSeconds = single;  // SetSize(100) first, then 30 stages: one too many
  // Turns stage 0 from Sinus into SetSize: 28 replaces the operation at offset 0, and the length
  // goes into p[0] at offset 4.
  SetInt32(tenSeconds, 0, 28);
  SetInt32(tenSeconds, 4, 100);
  SetInt32(tenSeconds, 11268, 30);
  // A SetSize unit is 4410 samples, so both limits come to the same total: 29 stages of 441000
  // samples and 145 stages of 88200 are each 12789000. Stages count from 0, so the first that does
  // not fit is 29 or 145.
  std::string twoSeconds = tenSeconds;  // SetSize(20): 145 stages fit
  SetInt32(twoSeconds, 4, 20);
  SetInt32(twoSeconds, 11268, 146);
  struct Case {
    const char* name;
    bool isPack;
    std::string bytes;
    const char* mention;
  };
  const Case cases[] = {
      {"single, one byte short", false, single.substr(0, 11271), "11271 bytes"},
      {"single, empty", false, "", "0 bytes"},
      {"single, one byte long", false, single + "x", "11273 bytes"},
      {"a pack read as a single sample", false, pack, "2884608 bytes"},
      {"negative stage count", false, withInt(single, 11268, -1), "negative"},
      {"stage count above the records", false, withInt(single, 11268, 257), "above the 256"},
      {"more stages than the block holds at 2 s", false, twoSeconds, "stage 145 does not fit"},
      {"more stages than fit at ten seconds", false, tenSeconds, "stage 29"},
      {"current stage beyond any program", false, withInt(single, 11264, 300), "current stage 300"},
      {"pack, short", true, pack.substr(0, 2884607), "2884607 bytes"},
      {"pack, bad count in slot 7", true, withInt(pack, 2883588 + 4 * 7, -5), "slot 7"},
      {"pack, huge count in slot 254", true, withInt(pack, 2883588 + 4 * 254, 1 << 30), "slot 254"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleFixture f;
    // Starts from a slot that already holds a program, as a partial load into an empty workspace
    // could go unnoticed.
    f.ws->currentSlot = 3;
    f.Program({"Square(100,100,0)", "Reverse()"});
    f.ws->currentStage = 1;
    // The pack bytes serve as a snapshot of all programs, the current stage and all counts.
    const std::string before = SamplePackBytes(*f.ws);
    const std::string error = c.isPack ? ReadSamplePack(*f.ws, c.bytes) : ReadSingleSample(*f.ws, c.bytes);
    // A file that was wrongly accepted fails here as well, because an empty error cannot contain
    // the mention.
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    // Compares to a bool so that a failure does not print two strings of 2.8 MB.
    EXPECT_EQ(SamplePackBytes(*f.ws) == before, true) << "the workspace changed";
  }
}

TEST(SampleFileReaders, LoadNamesTheFile) {
  SampleFixture f;
  const std::string dir = test::TempFolder("sample-load");
  EXPECT_NE(LoadSingleSample(*f.ws, dir + "missing.tsm").find("missing.tsm"), std::string::npos);
  // The length is given explicitly, since a literal of null characters would end at the first one.
  const std::string shortFile = test::WriteFile(dir + "short.tsp", std::string(100, '\0'));
  const std::string error = LoadSamplePack(*f.ws, shortFile);
  EXPECT_NE(error.find("short.tsp: 100 bytes"), std::string::npos) << error;
  const std::string longFile = test::WriteFile(dir + "long.tsm", std::string(20000, '\0'));
  EXPECT_NE(LoadSingleSample(*f.ws, longFile).find("longer than"), std::string::npos);
}

// The number is padded to two digits but not cut, so 3 gives 03 and 255 stays 255. How many
// parameters are shown depends on the operation, not on which of them are set.
TEST(StageLines, NumberNameAndParameters) {
  struct Case {
    SampleStage stage;
    int number;
    const char* want;
  };
  SampleStage extra = Stage("Noise(440,255)");
  extra.p[2] = 999;  // beyond the parameter count: not shown
  const Case cases[] = {
      {Stage("Sinus(440,255,0)"), 3, "03:Sinus(440,255,0)"},
      {Stage("Reverse()"), 0, "00:Reverse()"},
      {extra, 10, "10:Noise(440,255)"},
      {Stage("qor_TelvEQ(200,200,200,200,200,200)"), 255, "255:qor_TelvEQ(200,200,200,200,200,200)"},
      {RawStage(77, {1, 2}), 4, "04:/* unknown operation 77 */"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(StageLine(c.stage, c.number), c.want);
  }
}

TEST(SampleLog, ListsTheProgramAsCalls) {
  SampleFixture f;
  f.Program({"Reverse()"});
  EXPECT_EQ(SampleLog(*f.ws), "Reverse();\n");
  f.Program({"SetSize(20)", "Sinus(440,255,0)", "Mixer(0,1,128,128,0,0,1)"});
  EXPECT_EQ(SampleLog(*f.ws), "SetSize(20);\nSinus(440,255,0);\nMixer(0,1,128,128,0,0,1);\n");
  // The log reads back stage by stage.
  std::istringstream lines(SampleLog(*f.ws));
  std::string line;
  // getline removes the newline but leaves the semicolon, so ParseStageCall has to accept a call
  // that ends in one.
  for (int k = 0; std::getline(lines, line); ++k) {
    SampleStage st;
    ASSERT_EQ(ParseStageCall(line, st), "");
    // Compares whole records, so parameters the call does not mention and the reserved words must
    // match too.
    EXPECT_EQ(std::memcmp(&st, &f.ws->programs[0].stage[k], sizeof st), 0) << line;
  }
}

TEST(ParseStageCall, RefusesWhatIsNotACallOfTheTable) {
  struct Case {
    const char* text;
    const char* mention;
  };
  const Case cases[] = {
      {"Sinus(440,255)", "takes 3"},   {"Sinus(440,255,0,1)", "takes 3"}, {"Sine(1,2,3)", "not a sample operation"},
      {"Sinus(440,2x5,0)", "2x5"},     {"Sinus(2000,255,0)", "0..1760"},  {"Sinus(-1,255,0)", "0..1760"},
      {"Reverse", "not a call"},       {"Sinus(440,255,)", "\"\" is not a whole number"},    {"Reverse(1)", "takes 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a recognisable stage, so the check below can tell that a refused call left the
    // operation alone.
    SampleStage st = RawStage(5, {9});
    const std::string error = ParseStageCall(c.text, st);
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    EXPECT_EQ(st.operation, 5);
  }
}

// The header takes 46 bytes because the format chunk is 18 bytes long, running from 20 to 38. With
// 44100 samples of two bytes the file is 46 + 88200 = 88246 bytes, and the RIFF size leaves out
// the first 8: 88238.
TEST(WavWriter, HeaderIsExactlyAsTabled) {
  SampleFixture f;
  f.Program({"Square(440,255,0)"});
  RunProgram(*f.ws);
  const std::string wav = WavBytes(SlotSample(*f.ws, 0), 44100);
  ASSERT_EQ(wav.size(), 88246u);
  struct Field {
    size_t at;
    int size;
    int32_t want;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(38, 4), "data");
  for (const Field& fl : {Field{4, 4, 88238}, Field{16, 4, 18}, Field{20, 2, 1}, Field{22, 2, 1},
                          Field{24, 4, 44100}, Field{28, 4, 88200}, Field{32, 2, 2}, Field{34, 2, 16},
                          Field{36, 2, 0}, Field{42, 4, 88200}, Field{46, 2, 32639}}) {
    SCOPED_TRACE(fl.at);
    EXPECT_EQ(fl.size == 4 ? Int32At(wav, fl.at) : Int16At(wav, fl.at), fl.want);
  }
}

// Saving works without any stages: the file still has one second of samples, and every byte after
// the 46-byte header is zero.
TEST(WavWriter, SlotWithoutStagesWritesSilenceOfItsLength) {
  SampleFixture f;
  const std::string dir = test::TempFolder("sample-wav");
  ASSERT_EQ(SaveWave(*f.ws, dir + "empty.wav"), "");
  std::string wav;
  std::ifstream in(dir + "empty.wav", std::ios::binary);
  wav.assign(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(wav.size(), 88246u);
  EXPECT_EQ(wav.find_first_not_of('\0', 46), std::string::npos);
}

// ---- the command-line tool, read back by sox -------------------------------------------------

struct SoxInfo {
  // The -1 defaults match no real result, so a sox command that fails makes the caller's
  // comparison fail.
  long samples = -1;
  long rate = -1;
  double peak = -1;  // in 16-bit units
};

SoxInfo AskSox(const std::string& wav) {
  SoxInfo info;
  std::string out;
  if (test::RunShell("sox --i -s " + wav, &out) == 0) info.samples = std::atol(out.c_str());
  if (test::RunShell("sox --i -r " + wav, &out) == 0) info.rate = std::atol(out.c_str());
  // The stat effect reports on standard error, so this relies on RunShell capturing that stream as
  // well.
  if (test::RunShell("sox " + wav + " -n stat", &out) == 0) {
    const auto value = [&](const char* key) {
      const size_t at = out.find(key);
      // A missing key gives NAN rather than 0, which would look like silence.
      return at == std::string::npos ? NAN : std::atof(out.c_str() + out.find(':', at) + 1);
    };
    // The larger magnitude may be on the negative side, so both ends are read. sox scales samples
    // to -1..1, and multiplying by 32768 returns to 16-bit units.
    info.peak = std::max(std::fabs(value("Maximum amplitude")), std::fabs(value("Minimum amplitude"))) * 32768;
  }
  return info;
}

// Reads the number after the first occurrence of the key; atol skips spaces and stops at the first
// character that is not a digit. Gives -1 if the key is absent.
long NumberAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

TEST(SampleCli, WavIsReadBackBySoxWithItsLengthAndPeak) {
  const std::string dir = test::TempFolder("sample-cli");
  SampleFixture f;
  f.ws->currentSlot = 2;
  f.Program({"SetSize(15)", "Sinus(330,200,0)", "Env(0,64,100,32)"});
  const std::string pack = test::WriteFile(dir + "three.tsp", SamplePackBytes(*f.ws));
  const std::string single = test::WriteFile(dir + "three.tsm", SingleSampleBytes(*f.ws));
  // The same program goes in as a pack, which needs its slot named, and as a single sample, which
  // does not. Both must give the same results, and the second run overwrites the output of the
  // first.
  for (const std::string& input : {pack + " --slot 2", single}) {
    SCOPED_TRACE(input);
    std::string out;
    ASSERT_EQ(test::RunShell(test::CliPath() + " sample " + input + " -o " + dir + "out.wav --log " + dir +
                                 "out.slog",
                             &out),
              0)
        << out;
    EXPECT_NE(out.find("3 stage(s), 66150 samples"), std::string::npos) << out;
    const long peak = NumberAfter(out, "peak ");
    // Rules out silence, where the tool and sox would agree on a peak of zero, and also the -1 of
    // a missing key.
    EXPECT_GT(peak, 20000);
    const SoxInfo sox = AskSox(dir + "out.wav");
    EXPECT_EQ(sox.samples, 66150);
    EXPECT_EQ(sox.rate, 44100);
    // Allows one unit because sox prints the amplitude as a rounded decimal.
    EXPECT_NEAR(sox.peak, peak, 1.0);
    std::ifstream log(dir + "out.slog");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "SetSize(15);");
  }
}

// Each row holds a label, the arguments and a text the error must contain, such as the file, the
// option or the bad value.
TEST(SampleCli, BadInputGivesOneLineAndNonZeroExit) {
  const std::string dir = test::TempFolder("sample-cli-bad");
  SampleFixture f;
  f.Program({"Sinus(440,255,0)"});
  const std::string good = test::WriteFile(dir + "good.tsm", SingleSampleBytes(*f.ws));
  std::string bad = SingleSampleBytes(*f.ws);
  // 5000 is far above the 256 records, while the file keeps its correct size, so only the count
  // can be refused.
  SetInt32(bad, 11268, 5000);
  const std::string badCount = test::WriteFile(dir + "count.tsm", bad);
  const std::string odd = test::WriteFile(dir + "notes.txt", "just notes\n");
  test::ExpectCliRefusals({
      {"missing file", "sample " + dir + "none.tsm -o " + dir + "o.wav", "none.tsm"},
      {"stage count out of range", "sample " + badCount + " -o " + dir + "o.wav", "stage count 5000"},
      {"neither format", "sample " + odd + " -o " + dir + "o.wav", "11 bytes"},
      {"no output", "sample " + good, "-o"},
      {"slot out of range", "sample " + good + " --slot 255 -o " + dir + "o.wav", "--slot"},
      {"unwritable output", "sample " + good + " -o " + dir + "no/such/o.wav", "o.wav"},
      {"unknown option", "sample " + good + " --loud -o " + dir + "o.wav", "--loud"},
  });
}

}  // namespace
}  // namespace terra
