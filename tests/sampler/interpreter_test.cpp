// The operation table, the placement of the stage areas and the interpreter's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "sample_fixture.h"
#include "sampler/effects.h"
#include "sampler/sample_program.h"
#include "sampler/stage_operations.h"

namespace terra {
namespace {

using test::AllZero;
using test::RawStage;
using test::SampleFixture;
using test::Stage;

TEST(SampleOperationTable, HoldsTheFortyThreeOperations) {
  struct Case {
    int code;
    const char* name;
    int count;
    int32_t firstDefault, firstMaximum, lastDefault, lastMaximum;
    const char* firstLabel;
  };
  const Case cases[] = {
      {0, "Sinus", 3, 440, 1760, 0, 255, "частота"},
      {6, "Noise", 2, 440, 1760, 255, 255, "частота"},
      {7, "Mixer", 7, 1, 255, 0, 255, "стадия 1"},
      {9, "Env", 4, 0, 100, 0, 255, "амп1-оффсет"},
      {12, "Reverse", 0, 0, 0, 0, 0, nullptr},
      {16, "Reverb", 3, 1, 10000, 22, 255, "задержка"},
      {19, "Resample", 1, 1, 2550, 1, 2550, "частота,Гц*100"},
      {24, "SSawPack", 7, 220, 1760, 128, 255, "частота"},
      {28, "SetSize", 1, 1, 100, 1, 100, "десятых долей сек."},
      {36, "qor_LP_Filter", 2, 127, 256, 127, 256, "сutoff"},
      {41, "qor_Chorus", 5, 0, 20, 127, 255, "voices"},
      {42, "qor_TelvEQ", 6, 200, 255, 200, 255, "0-80 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleOperation* op = SampleOperationEntry(c.code);
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->name, c.name);
    ASSERT_EQ(op->parameterCount, c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(op->defaults[0], c.firstDefault);
    EXPECT_EQ(op->maximum[0], c.firstMaximum);
    EXPECT_EQ(op->defaults[c.count - 1], c.lastDefault);
    EXPECT_EQ(op->maximum[c.count - 1], c.lastMaximum);
    EXPECT_STREQ(op->labels[0], c.firstLabel);
  }
  EXPECT_EQ(SampleOperationEntry(43), nullptr);
  EXPECT_EQ(SampleOperationEntry(-1), nullptr);
  for (int code = 0; code < kSampleOperationCount; ++code) {
    const SampleOperation& op = SampleOperations()[code];
    for (int k = 0; k < op.parameterCount; ++k) {
      EXPECT_NE(op.labels[k], nullptr) << op.name << " p" << k + 1;
      EXPECT_LE(op.defaults[k], op.maximum[k]) << op.name << " p" << k + 1;
    }
  }
  // The cutoff labels begin with the Cyrillic letter es (U+0441), not a Latin c.
  for (int code : {36, 39}) EXPECT_EQ(std::memcmp(SampleOperationEntry(code)->labels[0], "\xD1\x81utoff", 7), 0);
}

TEST(SampleWorkspace, StartsAsTheSessionBegins) {
  SampleFixture f;
  EXPECT_EQ(f.ws->currentStage, -1);
  EXPECT_EQ(f.ws->currentSlot, 0);
  for (int s = 0; s < kSampleSlotCount; ++s) {
    ASSERT_EQ(f.ws->length[s], 44100);
    ASSERT_EQ(f.ws->stageCount[s], 0);
  }
  EXPECT_EQ(f.ws->stageBlock.size(), kStageBlockSamples * 2);
}

TEST(StageAreas, ArePlacedByTheLengthAndBoundedByTheBlock) {
  SampleFixture f;
  const int16_t* base = f.ws->Base();
  EXPECT_EQ(StageArea(*f.ws, 0, 44100), base);
  EXPECT_EQ(StageArea(*f.ws, 3, 44100), base + 6 * 44100);
  EXPECT_EQ(StageArea(*f.ws, -1, 441000), base - 882000);  // the very start of the block
  EXPECT_EQ(StageArea(*f.ws, -2, 44100), nullptr);
  struct Case {
    int32_t L;
    int fit;
  };
  for (const Case c : {Case{441000, 29}, Case{44100, 256}, Case{88200, 145}, Case{0, 256}}) {
    SCOPED_TRACE(c.L);
    EXPECT_EQ(StagesThatFit(c.L), c.fit);
    EXPECT_NE(StageArea(*f.ws, c.fit - 1, c.L), nullptr);
  }
  EXPECT_EQ(StageArea(*f.ws, 29, 441000), nullptr);  // 29 stages plus stage -1 fill the block
  EXPECT_EQ(StageArea(*f.ws, 289, 44100), base + 2 * 289 * 44100);
  EXPECT_EQ(StageArea(*f.ws, 290, 44100), nullptr);
  EXPECT_EQ(StageArea(*f.ws, 0, 441001), nullptr);
}

TEST(RunProgram, NewSlotsFirstOscillatorWritesAFullSecond) {
  SampleFixture f;
  f.ws->currentSlot = 17;
  f.Program({"Square(440,255,0)"});
  RunProgram(*f.ws);
  const int16_t* a = f.Area(0);
  ASSERT_EQ(f.L(), 44100);
  EXPECT_EQ(a[0], 32639);           // 32767 * 255 div 256
  EXPECT_NE(a[44099], 0);           // the last sample is written
  EXPECT_TRUE(AllZero(a + 44100, 44100));  // the spare half is not
  EXPECT_EQ(f.ws->lastRun.ran, 1);
}

TEST(RunProgram, SetSizeAsFirstStagePlacesLaterStagesByTheNewLength) {
  SampleFixture f;
  f.Program({"SetSize(20)", "Square(440,255,0)"});
  RunProgram(*f.ws);
  ASSERT_EQ(f.L(), 88200);
  EXPECT_TRUE(AllZero(f.Area(0), 2 * 88200));  // SetSize's own area is not written
  const int16_t* a = f.Area(1);
  EXPECT_EQ(a, f.ws->Base() + 2 * 88200);
  EXPECT_EQ(a[88199], -32639);  // the full 88,200 samples: index 64882, the square's lower half
  EXPECT_EQ(f.Sample(), f.Samples(1));
}

TEST(RunProgram, SetSizeReachesTenSecondsAndZero) {
  SampleFixture f;
  f.Program({"SetSize(100)", "Saw(100,255,0)"});
  RunProgram(*f.ws);
  EXPECT_EQ(f.L(), 441000);
  EXPECT_EQ(f.Sample().size(), 441000u);
  EXPECT_NE(f.Sample()[440999], 0);

  // Something at the base first: a length of 0 must leave it alone.
  SampleFixture z;
  z.Program({"Noise(1760,255)"});
  RunProgram(*z.ws);
  const std::vector<int16_t> before = z.Samples(0);
  z.Program({"SetSize(0)", "Sinus(440,255,0)", "Reverse()"});
  RunProgram(*z.ws);
  EXPECT_EQ(z.L(), 0);
  EXPECT_EQ(std::vector<int16_t>(z.ws->Base(), z.ws->Base() + 44100), before);
  EXPECT_EQ(WavBytes(SlotSample(*z.ws, 0), z.L()).size(), kWavHeaderBytes);
}

TEST(RunProgram, ReverseOfStageMinusOneIsSilence) {
  SampleFixture f;
  f.Program({"Noise(1000,255)"});
  RunProgram(*f.ws);
  ASSERT_FALSE(AllZero(f.Area(0), 44100));
  f.Program({"Reverse()"});
  RunProgram(*f.ws);
  EXPECT_TRUE(AllZero(f.Area(0), 44100));
}

TEST(RunStage, SourceIsThePreviousStageButNoLaterThanTheSecondToLast) {
  SampleFixture f;
  f.Program({"Sinus(440,255,0)", "Square(220,255,0)", "Saw(330,255,0)"});
  RunProgram(*f.ws);
  // A stage past the end of the program (the panel's "no selection") reads stage count - 2.
  f.ws->programs[0].stage[3] = Stage("Invert()");
  f.RunStageNumber(3);
  const std::vector<int16_t> square = f.Samples(1), out = f.Samples(3);
  for (int i : {0, 100, 44099}) EXPECT_EQ(out[i], -square[i]);
  // Effects always read the stage just before.
  f.ws->programs[0].stage[3] = Stage("qor_Normalise()");
  f.RunStageNumber(3);
  std::vector<int16_t> want(44100);
  const int32_t p[7] = {};
  ASSERT_TRUE(RunEffectStage(37, f.Area(2), want.data(), 44100, p));
  EXPECT_EQ(f.Samples(3), want);
}

TEST(RunStage, MixerStageNumbersAreLimitedToTheSecondToLastStage) {
  SampleFixture f;
  f.Program({"Sinus(440,255,0)", "Square(220,200,0)", "Mixer(200,250,128,128,0,0,0)"});
  RunProgram(*f.ws);
  // Both named stages exceed the program: stage 1 is read twice, and (a + a) * 128 / 256 = a.
  EXPECT_EQ(f.Samples(2), f.Samples(1));
  // Negative stage numbers (only a file can hold them) are taken as 0.
  f.ws->programs[0].stage[2] = RawStage(sample_op::Mixer, {-7, -300, 128, 128, 0, 0, 0});
  RunProgram(*f.ws);
  EXPECT_EQ(f.Samples(2), f.Samples(0));
}

TEST(RunStage, CodesOutsideTheTableAndNoCurrentStageDoNothing) {
  SampleFixture f;
  f.Program({"Noise(900,255)"});
  RunProgram(*f.ws);
  const std::vector<int16_t> noise = f.Samples(0);
  for (int32_t code : {43, 255, -1}) {
    SCOPED_TRACE(code);
    f.Program({RawStage(code, {440, 255, 0})});
    RunProgram(*f.ws);
    EXPECT_EQ(f.Samples(0), noise);
    EXPECT_EQ(f.ws->lastRun.nothing, 1);
  }
  f.Program({"Sinus(440,255,0)"});
  for (int c : {-1, -5, 256, 1000}) {
    SCOPED_TRACE(c);
    f.RunStageNumber(c);
    EXPECT_EQ(f.Samples(0), noise);
  }
}

TEST(RunProgram, RestoresTheCurrentStageAndSavesTheLastStage) {
  SampleFixture f;
  f.Program({"Sinus(440,255,0)", "Square(220,255,0)", "Invert()"});
  f.ws->currentStage = 1;
  RunProgram(*f.ws);
  EXPECT_EQ(f.ws->currentStage, 1);
  // No copy of the selected stage over the next one: the sample is the inverted square.
  EXPECT_EQ(f.Sample()[0], -32639);
  EXPECT_EQ(f.Samples(2)[0], -32639);
}

TEST(RunStage, ParametersBeyondTheirRangeAreTakenAtTheLimit) {
  SampleFixture f;
  f.Program({RawStage(sample_op::SetSize, {1000}), RawStage(sample_op::Square, {440, 9999, 0})});
  RunProgram(*f.ws);
  EXPECT_EQ(f.L(), 441000);
  EXPECT_EQ(f.Sample()[0], 32639);  // amplitude 255
  f.Program({RawStage(sample_op::SetSize, {-3})});
  RunProgram(*f.ws);
  EXPECT_EQ(f.L(), 0);
}

// What a run did not take as stored is noted stage by stage; the sound is the same as from the
// values the operations received.
TEST(RunProgram, NotesCodesOutsideTheTableAndParametersTakenAtTheirLimit) {
  SampleFixture f;
  f.Program({RawStage(sample_op::Sinus, {5000, 300, -4, 99}), RawStage(77, {1, 2, 3}),
             RawStage(sample_op::Mixer, {0, 0, 128, 300, 0, 9000, 0})});
  RunProgram(*f.ws);
  const std::vector<int16_t> sound = f.Sample();
  const SampleRunReport& r = f.ws->lastRun;
  EXPECT_EQ(r.nothing, 1);
  EXPECT_EQ(r.clamped, 5);  // the fourth Sinus word is not one of its parameters
  struct Note {
    int stage, parameter;
    int32_t code, stored, used;
  };
  const Note want[] = {{0, 0, sample_op::Sinus, 5000, 1760}, {0, 1, sample_op::Sinus, 300, 255},
                       {0, 2, sample_op::Sinus, -4, 0},      {1, -1, 77, 0, 0},
                       {2, 3, sample_op::Mixer, 300, 255},   {2, 5, sample_op::Mixer, 9000, 8192}};
  ASSERT_EQ(r.notes.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.notes[i].stage, want[i].stage);
    EXPECT_EQ(r.notes[i].code, want[i].code);
    EXPECT_EQ(r.notes[i].parameter, want[i].parameter);
    EXPECT_EQ(r.notes[i].stored, want[i].stored);
    EXPECT_EQ(r.notes[i].used, want[i].used);
  }
  // The same program with the values as used: the same sound, and only the code to note.
  f.Program({RawStage(sample_op::Sinus, {1760, 255, 0, 99}), RawStage(77, {1, 2, 3}),
             RawStage(sample_op::Mixer, {0, 0, 128, 255, 0, 8192, 0})});
  RunProgram(*f.ws);
  EXPECT_EQ(f.Sample(), sound);
  EXPECT_NE(*std::max_element(sound.begin(), sound.end()), 0);
  EXPECT_EQ(f.ws->lastRun.clamped, 0);
  EXPECT_EQ(f.ws->lastRun.notes.size(), 1u);
  // Every run starts its own report.
  f.Program({"Sinus(440,255,0)"});
  RunProgram(*f.ws);
  EXPECT_TRUE(f.ws->lastRun.notes.empty());
}

TEST(RunProgram, StagesBeyondTheBlockDoNotRun) {
  // Built in memory, past the checks of the file readers: 40 stages at ten seconds.
  SampleFixture f;
  SampleProgram& program = f.ws->programs[0];
  program.stage[0] = Stage("SetSize(100)");
  for (int k = 1; k < 40; ++k) program.stage[k] = Stage("Sinus(440,255,0)");
  f.ws->stageCount[0] = 40;
  RunProgram(*f.ws);
  EXPECT_EQ(f.ws->lastRun.ran, 29);  // SetSize and stages 1..28
  EXPECT_EQ(f.ws->lastRun.doesNotFit, 11);
  EXPECT_EQ(SlotSample(*f.ws, 0), nullptr);
  // A stage count above the program's records runs only the records.
  f.ws->stageCount[0] = 100000;
  RunProgram(*f.ws);
  EXPECT_EQ(f.ws->lastRun.ran + f.ws->lastRun.doesNotFit, 256);
}

TEST(CheckStageCount, RefusesCountsTheProgramOrBlockCannotHold) {
  SampleProgram plain{};
  for (SampleStage& st : plain.stage) st = Stage("Sinus(440,255,0)");
  SampleProgram tenSeconds = plain;
  tenSeconds.stage[0] = Stage("SetSize(100)");
  SampleProgram lengthensLater = plain;  // runs at 1 s the first time, at 10 s from then on
  lengthensLater.stage[40] = Stage("SetSize(100)");
  SampleProgram shortens = tenSeconds;
  shortens.stage[3] = Stage("SetSize(10)");
  struct Case {
    const char* name;
    const SampleProgram& program;
    int32_t count;
    int32_t startLength;
    const char* mention;  // nullptr: accepted
  };
  const Case cases[] = {
      {"no stages", plain, 0, 44100, nullptr},
      {"negative", plain, -1, 44100, "negative"},
      {"above the records", plain, 257, 0, "above the 256"},
      {"all records at 1 s", plain, 256, 44100, nullptr},
      {"all records at 10 s", plain, 256, 441000, "stage 29"},
      {"29 stages at 10 s", plain, 29, 441000, nullptr},
      {"SetSize 100 first, 29 stages", tenSeconds, 29, 44100, nullptr},
      {"SetSize 100 first, 30 stages", tenSeconds, 30, 44100, "stage 29"},
      {"later SetSize lengthens the next run", lengthensLater, 41, 44100, "441000"},
      {"SetSize back to 1 s", shortens, 200, 44100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = CheckStageCount(c.program, c.count, c.startLength);
    if (c.mention)
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}

TEST(WaveTables, HoldTheirDefinedValues) {
  SampleFixture f;
  const WaveTables& t = f.ws->tables;
  EXPECT_EQ(t.square[32767], 32767);
  EXPECT_EQ(t.square[32768], -32767);
  EXPECT_EQ(t.triangle[0], -32767);
  EXPECT_EQ(t.triangle[32767], 32767);
  EXPECT_EQ(t.triangle[65535], -32769);
  EXPECT_EQ(t.saw[0], 32767);
  EXPECT_EQ(t.saw[65535], -32768);
  EXPECT_EQ(t.softSaw[0], 32767);
  EXPECT_EQ(t.softSaw[1000], static_cast<int32_t>(std::min(32767 * std::cos(1000 * 3.14 / 65536), 31767.0)));
  EXPECT_EQ(t.softSaw[60000], static_cast<int32_t>(32767 * std::cos(60000 * 3.14 / 65536)));
  // The first draws of the runtime generator seeded with 0 are 38, 7719, 21238.
  EXPECT_EQ(t.noise[0], 38 * 2 - 32768);
  EXPECT_EQ(t.noise[1], 7719 * 2 - 32768);
  EXPECT_EQ(t.noise[2], 21238 * 2 - 32768);
}

}  // namespace
}  // namespace terra
