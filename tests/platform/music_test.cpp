// The track's music: module files read or refused, the sound rendered as playing gives it, the
// position while it plays on SDL's dummy output, and silence with a reason when there is no output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/music.h"
#include "test_paths.h"

namespace terra {
namespace {

const std::string kDemoModule = test::SourcePath("examples/demo.mod");

// Render's callback: user is the vector to append to. A frame is one left and one right sample, so
// 100 frames append 200 values.
bool Collect(void* user, const int16_t* stereo, size_t frames) {
  auto* out = static_cast<std::vector<int16_t>*>(user);
  out->insert(out->end(), stereo, stereo + 2 * frames);
  return true;
}

// from and to count frames, with to excluded: Rendered(m, 0, 100) gives frames 0 to 99. A failed
// Render marks the test failed and whatever was collected is still returned.
std::vector<int16_t> Rendered(Music& m, uint64_t from, uint64_t to) {
  std::vector<int16_t> s;
  EXPECT_EQ(m.Render(from, to, Collect, &s), "");
  return s;
}

// Sets an environment variable for the scope of a test.
struct Env {
  std::string name;
  // The variable is removed at the end of the scope, whatever it held before. Declare an Env ahead
  // of the Music that depends on it: locals are destroyed in reverse order, so the variable then
  // outlasts the player.
  explicit Env(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
  ~Env() { unsetenv(name.c_str()); }
};

TEST(Music, RefusesWhatIsNoModuleAndKeepsNothingOfIt) {
  const std::string dir = test::TempFolder("music-bad");
  struct Case {
    const char* name;
    std::string path;
    const char* mention;
  };
  const Case cases[] = {
      {"no file", dir + "none.mod", "none.mod"},
      {"a folder", dir, "directory"},
      {"text", test::WriteFile(dir + "notes.mod", "these are not the notes you are looking for\n"), "cannot read the music"},
      {"a module cut short", test::WriteFile(dir + "cut.mod", test::ReadFile(kDemoModule).substr(0, 600)), "cannot read the music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Music m;
    // A good module is loaded first in each case, so that the failing Load has something to drop.
    // Without it, the check on Loaded would pass even if the old module were kept.
    ASSERT_EQ(m.Load(kDemoModule), "");
    const std::string error = m.Load(c.path);
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    EXPECT_FALSE(m.Loaded()) << "the module before is dropped";
    EXPECT_NE(m.Play(), "");
    EXPECT_EQ(m.Position(), 0u);
  }
}

TEST(Music, RendersTheSameSoundFromAnyStartAsPlayingFromTheBeginning) {
  Music m;
  ASSERT_EQ(m.Load(kDemoModule), "");
  const std::vector<int16_t> whole = Rendered(m, 0, 3 * kAudioRate);
  // The extra 17 frames keep the start off a whole second. The tail is then kAudioRate - 17 frames
  // long and must equal the last samples of the whole rendering, value for value.
  const std::vector<int16_t> tail = Rendered(m, 2 * kAudioRate + 17, 3 * kAudioRate);
  ASSERT_EQ(whole.size(), 3u * kAudioRate * 2);
  ASSERT_EQ(tail.size(), 2u * (kAudioRate - 17));
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.end() - static_cast<std::ptrdiff_t>(tail.size())));
  int peak = 0;
  // The sample is widened to int before abs, because 32768, the magnitude of the lowest sample,
  // does not fit in int16_t.
  for (int16_t v : whole) peak = std::max(peak, std::abs(int{v}));
  EXPECT_GT(peak, 4000) << "the demo module is heard";
  // The song loops: 40 seconds of a 33-second song are all sound.
  const std::vector<int16_t> late = Rendered(m, 39 * kAudioRate, 40 * kAudioRate);
  peak = 0;
  for (int16_t v : late) peak = std::max(peak, std::abs(int{v}));
  EXPECT_GT(peak, 4000);
}

TEST(Music, ThePositionMovesWhilePlayingOnTheDummyOutput) {
  Env driver("SDL_AUDIODRIVER", "dummy");
  Music m;
  ASSERT_EQ(m.Load(kDemoModule), "");
  ASSERT_EQ(m.Play(), "");
  EXPECT_TRUE(m.Playing());
  // The null user pointer is harmless only because Render refuses before it calls Collect, which
  // would write through it.
  EXPECT_NE(m.Render(0, 10, Collect, nullptr), "") << "not while it plays";
  // Rows of the demo last about 128 ms; wait for the row to move, however slow the machine.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The row is in the bits from 16 up and the order in the low 16: row 2 of the first order reads
  // as 0x00020000. The deadline ends the loop if the position never moves, and the check after it
  // then fails.
  while ((m.Position() >> 16) < 2 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(m.Position() >> 16, 2u);
  EXPECT_EQ(m.Position() & 0xFFFF, 0u) << "still the first order";
  m.Stop();
  EXPECT_FALSE(m.Playing());
  EXPECT_EQ(m.Position(), 0u);
}

TEST(Music, WithoutAnOutputNothingPlaysAndTheReasonIsGivenOnce) {
  // SDL has no driver of this name, so opening the output fails on machines with and without
  // sound.
  Env driver("SDL_AUDIODRIVER", "no-such-driver");
  Music m;
  ASSERT_EQ(m.Load(kDemoModule), "");
  const std::string why = m.Play();
  EXPECT_NE(why.find("no sound"), std::string::npos) << why;
  EXPECT_FALSE(m.Playing());
  EXPECT_EQ(m.Position(), 0u);
  // The first report returns true; the reason from a second failed Play returns false, so a caller
  // that asks before showing a message does not repeat it.
  EXPECT_TRUE(m.FirstReport(why));
  EXPECT_FALSE(m.FirstReport(m.Play()));
  EXPECT_EQ(Rendered(m, 0, 100).size(), 200u) << "rendering needs no output";
}

TEST(Audio, TheWavHeaderDescribes16BitStereoAt44100) {
  const std::string h = StereoWavHeader(1000);
  ASSERT_EQ(h.size(), 44u);
  // Reads four bytes, lowest first. The cast to uint8_t keeps bytes above 127 from being
  // sign-extended where char is signed: 44100 is 0xAC44, and its 0xAC would otherwise fill the
  // upper bits with ones.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(h[at])) | uint32_t(uint8_t(h[at + 1])) << 8 | uint32_t(uint8_t(h[at + 2])) << 16 |
           uint32_t(uint8_t(h[at + 3])) << 24;
  };
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36 of header, plus 1000 frames of 4 bytes
  // each.
  EXPECT_EQ(u32(4), 36u + 4000u);
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 44100u * 4);
  EXPECT_EQ(h.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 4000u);
}

}  // namespace
}  // namespace terra
