// The example samples pack examples/sounds.tsp: written here from its readable description, and
// rendered to WAV by the command-line tool and read back by sox.
//
// To change a sound, edit its stages below and run
//   TM_WRITE_EXAMPLES=1 build/bin/sampler_tests --gtest_filter='ExamplePack.*'
// which rewrites the pack; the test then checks that the committed file matches the description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "sample_fixture.h"
#include "sampler/sample_files.h"
#include "test_paths.h"

namespace terra {
namespace {

struct ExampleSound {
  int slot;
  const char* name;
  int32_t samples;  // its length after the program's SetSize
  std::vector<const char*> stages;
};

const std::vector<ExampleSound>& Sounds() {
  static const std::vector<ExampleSound> sounds = {
      {0, "drum", 22050,
       {
           "SetSize(5)",                    // half a second
           "BaseDrum()",                    // falling sine sweep
           "Env(0,64,100,0)",               // 2: the body fades out
           "Noise(1760,110)",               // a click of noise
           "Env(0,64,6,0)",                 // fades within 30 ms ...
           "Env(6,0,100,0)",                // 5: ... and stays silent
           "Mixer(2,5,220,120,0,0,0)",      // body and click
       }},
      {1, "pad", 88200,
       {
           "SetSize(20)",                           // two seconds
           "SSawPack(110,200,120,90,60,40,30)",     // soft saw harmonics
           "SSawPack(111,200,120,90,60,40,30)",     // a hertz above: slow beating
           "Mixer(1,2,128,128,0,0,0)",
           "qor_LP_Filter(150,40)",                 // rounded off
           "Env(0,0,35,64)",                        // swells in
           "Env(65,64,100,0)",                      // and out
       }},
      {2, "pluck", 44100,
       {
           "SetSize(10)",
           "Saw(220,255,0)",
           "Noise(1760,160)",
           "Mixer(1,2,150,70,0,0,0)",          // a bright, noisy attack
           "Pluck(50,8,6)",                    // band filter closing from bright to dull
           "Env(0,64,25,24)",                  // quick decay ...
           "Env(25,24,100,0)",                 // ... and a long tail from there
       }},
      {3, "bell", 66150,
       {
           "SetSize(15)",                      // one and a half seconds
           "Sinus(660,200,0)",
           "qor_FM_Operator(6,60,120,9,90)",   // metallic partials
           "qor_Resonator(13,20,200,40)",      // a ringing body
           "Env(0,64,100,0)",                  // struck, then dying away
           "qor_Chorus(3,60,40,20,100)",       // a slight shimmer
           "qor_Reverb(60,120,90,127)",        // in a room
           "qor_HP_Filter(1,50)",              // no rumble
           "qor_Normalise()",
       }},
  };
  return sounds;
}

std::string PackFromDescription() {
  test::SampleFixture f;
  for (const ExampleSound& s : Sounds()) {
    f.ws->currentSlot = s.slot;
    int k = 0;
    for (const char* call : s.stages) f.ws->programs[s.slot].stage[k++] = test::Stage(call);
    f.ws->stageCount[s.slot] = k;
  }
  f.ws->currentStage = -1;
  return SamplePackBytes(*f.ws);
}

TEST(ExamplePack, MatchesItsDescription) {
  const std::string path = test::SourcePath("examples/sounds.tsp");
  const std::string want = PackFromDescription();
  if (std::getenv("TM_WRITE_EXAMPLES")) {
    ASSERT_EQ(WriteFileAtomic(path, want), "");
  }
  std::string have;
  ASSERT_EQ(ReadFileBounded(path, kSamplePackFileBytes + 1, have), "");
  EXPECT_TRUE(have == want) << path << " differs from the description in " << __FILE__;
}

TEST(ExamplePack, RendersEverySoundToAWavThatSoxReads) {
  const std::string dir = test::TempFolder("example-sounds");
  for (const ExampleSound& s : Sounds()) {
    SCOPED_TRACE(s.name);
    const std::string wav = dir + s.name + ".wav";
    std::string out;
    ASSERT_EQ(test::RunShell(test::CliPath() + " sample " + test::SourcePath("examples/sounds.tsp") + " --slot " +
                                 std::to_string(s.slot) + " -o " + wav,
                             &out),
              0)
        << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    test::RunShell("sox --i -s " + wav, &out);
    EXPECT_EQ(std::atol(out.c_str()), s.samples);
    test::RunShell("sox " + wav + " -n stat", &out);
    const auto value = [&](const char* key) { return std::atof(out.c_str() + out.find(':', out.find(key)) + 1); };
    // Loud enough to hear, and not a wall of clipping.
    EXPECT_GT(value("Maximum amplitude"), 0.3) << out;
    EXPECT_GT(value("RMS     amplitude"), 0.03) << out;
    EXPECT_LT(value("RMS     amplitude"), 0.6) << out;
  }
}

}  // namespace
}  // namespace terra
