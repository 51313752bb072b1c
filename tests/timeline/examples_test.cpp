// The demo pack's track and its music, and texture animation as playback runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/playback.h"
#include "persist/project_fixture.h"
#include "texgen/texture_fixture.h"
#include "test_paths.h"

namespace terra {
namespace {

TEST(DemoTrack, TheCommittedModuleIsTheOneItsToolWrites) {
  const std::string dir = test::TempFolder("demo-module");
  std::string out;
  ASSERT_EQ(test::RunShell(test::BinaryPath("bin/make_demo_mod") + " " + dir + "demo.mod", &out), 0) << out;
  const std::string built = test::ReadFile(dir + "demo.mod");
  ASSERT_GT(built.size(), 1084u);
  EXPECT_EQ(built.substr(1080, 4), "M.K.");
  EXPECT_TRUE(built == test::ReadFile(test::SourcePath("examples/demo.mod")))
      << "examples/demo.mod is stale: regenerate it with make_demo_mod";
}

TEST(DemoTrack, UsesEveryCommandAndNamesItsModuleBesideThePack) {
  test::ProjectFixture f;
  HeadlessUi ui;
  const std::string pack = test::SourcePath("examples/demo.tsc");
  ASSERT_FALSE(LoadPack(f.app, pack, ui, false, false));
  std::set<int> used;
  int last = 0;
  for (int r = 0; r < kTrackRows; ++r) {
    const TrackRow& row = f.track->tracks[0][r];
    if (row.command != kTrackEmpty) last = r;
    used.insert(row.command);
  }
  for (int c = kTrackEmpty; c <= kTrackPAnim; ++c) EXPECT_TRUE(used.count(c)) << "command " << c;
  EXPECT_LT(last, 40) << "a short track";
  std::string why;
  EXPECT_EQ(FindMusicFile(f.track->musicName, pack, test::BinaryPath("bin/"), why),
            test::SourcePath("examples/demo.mod"))
      << why;

  // The pack was saved from the demo project the tests build.
  test::ProjectFixture g;
  test::BuildDemoProject(g);
  EXPECT_TRUE(*f.track == *g.track);
}

TEST(TextureAnimation, WithAnimationOffTheAnimationCommandsChangeNothing) {
  // The same picture with and without SetTxAmp, SetTxSpd, SinAnimP and CycleAnimP, as long as
  // animation is off; with it on, the targets move.
  auto run = [](bool withAnimation, int32_t off) {
    test::TextureFixture f{64};
    f.ws->animationOff = off;
    f.ws->animTime = 3.5;
    if (withAnimation) {
      f.Add(kOpSetTxAmp, {40, 40, 40, 40, 40, 40, 40});
      f.Add(kOpSetTxSpd, {300, 300, 300, 300, 300, 300, 300});
      f.Add(kOpSinAnimP, {f.ws->currentStep + 2});
      f.Add(kOpCycleAnimP, {f.ws->currentStep + 2});
    }
    f.Add(kOpCells, {3, 100, 32, 64});
    f.Add(kOpLGradient, {255, 200, 0, 0, 0, 64});
    f.Add(kOpMixer, {f.ws->currentStep - 2, f.ws->currentStep - 1, 128, 128, 0});
    RunProgram(*f.ws, false);
    const uint32_t* last = f.Layer(f.ws->currentStep - 1);
    return std::string(reinterpret_cast<const char*>(last), 64 * 64 * 4);
  };
  EXPECT_TRUE(run(true, 1) == run(false, 1));
  EXPECT_FALSE(run(true, 0) == run(false, 0));
}

}  // namespace
}  // namespace terra
