// Playing the track as the tracker panel does: where the music file is found, and a track that
// plays on silently, saying why once, when the music or the output is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/playback.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "render/timeline.h"
#include "test_paths.h"

namespace terra {
namespace {

namespace fs = std::filesystem;

// The stored name is cut to its last part and tried in the pack's folder, then in the program's.
// When nothing is found the result is empty and the last argument receives the reason.
TEST(Playback, TheMusicFileIsLookedUpBesideThePackThenInTheProgramFolder) {
  const std::string dir = test::TempFolder("music-lookup");
  fs::create_directories(dir + "pack");
  fs::create_directories(dir + "program");
  fs::create_directories(dir + "pack/song.xm");  // a folder is no music file
  // In both folders, so the result tells which is tried first; shipped.mod is in the second one
  // only.
  test::WriteFile(dir + "pack/beside.mod", "x");
  test::WriteFile(dir + "program/beside.mod", "x");
  test::WriteFile(dir + "program/shipped.mod", "x");
  // The pack itself is never written: the lookup needs its folder, not its contents.
  const std::string pack = dir + "pack/demo.tsc";
  struct Case {
    const char* name;
    const char* stored;
    std::string found;
    const char* why;  // what the reason names, when nothing is found
  };
  // Backslashes count as separators on every platform, so a path saved on Windows still gives its
  // last part. A name ending in a slash has no last part and yields a reason, while an empty name
  // means no music and yields none.
  const Case cases[] = {
      {"beside the pack first", "beside.mod", dir + "pack/beside.mod", ""},
      {"then in the program folder", "shipped.mod", dir + "program/shipped.mod", ""},
      {"a name saved with another machine's folders", "C:\\intro\\music\\beside.mod", dir + "pack/beside.mod", ""},
      {"a name with folders is looked up by its last part", "../../etc/shipped.mod", dir + "program/shipped.mod", ""},
      {"nowhere", "lost.mod", "", "\"lost.mod\" is neither beside the pack nor in the program folder"},
      {"a folder of that name", "song.xm", "", "\"song.xm\""},
      {"a name that names no file", "music/", "", "names no file"},
      {"no music", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[kMusicNameBytes] = {};
    std::snprintf(name, sizeof name, "%s", c.stored);
    // Filled beforehand to show that a successful lookup, or one with no name, clears it.
    std::string why = "stale";
    EXPECT_EQ(FindMusicFile(name, pack, dir + "program", why), c.found);
    if (*c.why) EXPECT_NE(why.find(c.why), std::string::npos) << why;
    else EXPECT_EQ(why, "");
  }
}

// The application is declared last and so destroyed first, while the user interface and the clock
// it was started with still exist.
struct Session {
  HeadlessUi ui;
  ManualClock clock;
  Application app;
  Session() {
    StartOptions o;
    o.programFolder = test::BinaryPath("bin/");
    o.withDevice = false;
    o.clock = &clock;
    StartUp(app, ui, o);
  }
};

TEST(Playback, TheTrackPlaysOnSilentlyAndEachReasonIsShownOnce) {
  // The session keeps the pack's path in 100 bytes: a folder with a short path.
  char shortDir[] = "/tmp/tm-musicXXXXXX";
  // mkdtemp writes the final name over the X's, so the path has to be a writable array.
  ASSERT_NE(mkdtemp(shortDir), nullptr);
  const std::string dir = std::string(shortDir) + "/";
  test::WriteFile(dir + "broken.mod", "not a module");
  fs::copy_file(test::SourcePath("examples/demo.mod"), dir + "demo.mod");
  // SDL takes its audio driver from this variable. A name it does not know makes opening the
  // output fail, even on a machine with sound.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  struct Case {
    const char* name;
    const char* music;
    const char* shown;  // "" when nothing is shown
  };
  // Each case gets one stage further than the one before: no name, no file, a file that cannot be
  // read, and a good module without an output.
  const Case cases[] = {
      {"no music named", "", ""},
      {"a file that is not there", "gone.mod", "gone.mod"},
      {"a file that is not a module", "broken.mod", "cannot read the music"},
      {"a module but no sound output", "demo.mod", "no sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session per case, because what has already been shown is remembered within a session.
    Session s;
    // Only the folder of this path matters; no pack is written there.
    std::snprintf(s.app.editor.packPath, sizeof s.app.editor.packPath, "%s", (dir + "p.tsc").c_str());
    std::snprintf(s.app.project->track.musicName, kMusicNameBytes, "%s", c.music);
    // The second start proves that the reason is not repeated. It comes at 1000 ms, so the start
    // tick has to be taken anew as well.
    for (int start = 0; start < 2; ++start) {
      s.clock.now = 1000 * start;
      // Missing music is no failure: the track starts all the same.
      ASSERT_TRUE(StartTrack(s.app, s.ui));
      EXPECT_EQ(s.app.renderer->settings.timelinePlaying, 1);
      EXPECT_EQ(s.app.timeline->startTick, 1000 * start);
      EXPECT_EQ(s.app.music->Position(), 0u);
      StopTrack(s.app);
      EXPECT_EQ(s.app.renderer->settings.timelinePlaying, 0);
    }
    if (*c.shown) {
      ASSERT_EQ(s.ui.shown.size(), 1u) << "once, not at every start";
      EXPECT_NE(s.ui.shown[0].text.find(c.shown), std::string::npos) << s.ui.shown[0].text;
    } else {
      EXPECT_TRUE(s.ui.shown.empty());
    }
  }
  // The variable belongs to the whole process and would otherwise reach the tests that run later.
  unsetenv("SDL_AUDIODRIVER");
  fs::remove_all(dir);
}

TEST(Playback, WithAnOutputTheMusicPlaysAndTheTitleFollowsIt) {
  // SDL's dummy driver takes the sound at normal speed and discards it, so the music advances
  // without a sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Session s;
  std::snprintf(s.app.editor.packPath, sizeof s.app.editor.packPath, "%s",
                test::SourcePath("examples/demo.tsc").c_str());
  std::snprintf(s.app.project->track.musicName, kMusicNameBytes, "%s", "demo.mod");
  ASSERT_TRUE(StartTrack(s.app, s.ui));
  EXPECT_TRUE(s.ui.shown.empty());
  EXPECT_TRUE(s.app.music->Playing());
  // The first row of the demo's music lasts about 128 ms; wait for the next however slow the machine.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The upper 16 bits of the position hold the row, so the loop ends once the music has left row 0
  // or the time is up.
  while ((s.app.music->Position() >> 16) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // With the frame tick at 0 the clock gives no progress, so a row other than 0 in the title must
  // come from the music.
  s.app.renderer->settings.frameTick = 0;
  TimelineStep(*s.app.timeline);
  EXPECT_NE(std::string(s.app.timeline->title), "Tracker: pos/row 0 - 0");
  // rfind with start 0 tests whether the title begins with this text: still position 0, whatever
  // the row.
  EXPECT_EQ(std::string(s.app.timeline->title).rfind("Tracker: pos/row 0 - ", 0), 0u);
  StopTrack(s.app);
  EXPECT_FALSE(s.app.music->Playing());
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace terra
