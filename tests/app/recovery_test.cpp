// The recovery pack: written in the background while work is unsaved, offered at the next start
// after a run that did not end cleanly (a child editor killed in the middle of its work), removed
// by a clean exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "layout_fixture.h"

extern char** environ;

namespace terra {
namespace {

using test::Geometry;
using test::StartedEditor;
namespace fs = std::filesystem;

// A cube created from the Objects menu and moved to x.
void AddCube(StartedEditor& e, int16_t x) {
  ASSERT_TRUE(RunCommand(e.app, 32788));
  e.project().scenes.objects[0][e.editor().currentObject[0]].x = x;
}

std::vector<std::string> SessionFolders(const std::string& state) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(state))
    if (entry.path().filename().string().rfind("session-", 0) == 0) out.push_back(entry.path().string() + "/");
  return out;
}

TEST(Recovery, WrittenAtMostEveryMinuteWhileWorkIsUnsaved) {
  StartedEditor e(test::TempFolder("state"));
  StartEditor(e.app, {});
  const std::string pack = SessionFolder(e.app) + "recovery.tsc";
  RecoveryIdle(e.app, 0);
  RecoveryIdle(e.app, 70'000);
  EXPECT_FALSE(RecoveryWriting(e.app));
  EXPECT_FALSE(fs::exists(pack)) << "nothing unsaved, nothing written";

  AddCube(e, 10);  // the minute counts from here
  RecoveryIdle(e.app, 70'000);
  RecoveryIdle(e.app, 129'999);
  WaitForRecovery(e.app);
  EXPECT_FALSE(fs::exists(pack));
  RecoveryIdle(e.app, 130'000);
  WaitForRecovery(e.app);
  ASSERT_TRUE(fs::exists(pack));
  auto back = NewProject();
  Diagnostics warnings;
  ASSERT_FALSE(ReadPackFile(pack, true, *back, warnings));
  EXPECT_TRUE(*back == e.project()) << "the recovery pack holds the whole project";

  AddCube(e, 20);
  RecoveryIdle(e.app, 189'999);
  WaitForRecovery(e.app);
  ASSERT_FALSE(ReadPackFile(pack, true, *back, warnings));
  EXPECT_EQ(back->objectCount[0], 1);
  RecoveryIdle(e.app, 190'000);
  WaitForRecovery(e.app);
  ASSERT_FALSE(ReadPackFile(pack, true, *back, warnings));
  EXPECT_EQ(back->objectCount[0], 2);

  // Saved: the recovery pack goes.
  e.editor().unsavedChanges = 0;
  RecoveryIdle(e.app, 200'000);
  EXPECT_FALSE(fs::exists(pack));
}

TEST(Recovery, NeverWrittenOverTheUsersOwnFile) {
  StartedEditor e(test::TempFolder("state"));
  StartEditor(e.app, {});
  const std::string pack = SessionFolder(e.app) + "recovery.tsc";
  AddCube(e, 10);
  RecoveryIdle(e.app, 0);
  RecoveryIdle(e.app, 60'000);
  WaitForRecovery(e.app);
  ASSERT_TRUE(fs::exists(pack));
  // The user opened the recovery pack itself (through a link of their own) and worked on.
  const test::ShortFolder packs;
  const std::string link = packs.path + "mine.tsc";
  fs::create_symlink(pack, link);
  std::snprintf(e.editor().packPath, sizeof e.editor().packPath, "%s", link.c_str());
  const std::string before = test::ReadFile(pack);
  AddCube(e, 20);
  RecoveryIdle(e.app, 120'000);
  WaitForRecovery(e.app);
  EXPECT_EQ(test::ReadFile(pack), before);
  EXPECT_NE(e.ui.statusText.find("recovery: "), std::string::npos) << e.ui.statusText;
}

// Run only as the child of OfferedAfterACrash: edits, waits for its recovery pack, says so, and
// waits to be killed.
TEST(Recovery, DISABLED_ChildThatIsKilled) {
  const char* marker = std::getenv("TM_CRASH_MARKER");
  ASSERT_NE(marker, nullptr);
  StartedEditor e(std::getenv("TM_CRASH_STATE"));
  StartEditor(e.app, {std::getenv("TM_CRASH_PACK")});
  ASSERT_EQ(e.project().objectCount[0], 1);
  AddCube(e, 300);
  AddCube(e, 400);
  RecoveryIdle(e.app, 0);
  RecoveryIdle(e.app, kRecoveryIntervalMs);
  WaitForRecovery(e.app);
  test::WriteFile(std::string(marker) + ".part", Geometry(e.project()));
  fs::rename(std::string(marker) + ".part", marker);
  for (;;) ::pause();
}

TEST(Recovery, OfferedAfterACrash) {
  const std::string state = test::TempFolder("state");
  const std::string dir = test::TempFolder("packs");
  const test::ShortFolder packs;
  const std::string pack = test::MakePack(packs.path + "work.tsc", 1);
  const std::string marker = dir + "ready";

  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {exe, "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=Recovery.DISABLED_ChildThatIsKilled"};
  std::vector<std::string> env = {"TM_CRASH_STATE=" + state, "TM_CRASH_MARKER=" + marker,
                                  "TM_CRASH_PACK=" + pack};
  for (char** v = environ; *v; ++v) env.push_back(*v);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& v : env) envp.push_back(v.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir + "child.log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // A bound on the wait only so that a broken child cannot hang the suite.
  bool ready = false, exited = false;
  for (int i = 0; i < 6000 && !ready && !exited; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready = fs::exists(marker);
    int status = 0;
    exited = ::waitpid(child, &status, WNOHANG) == child;
  }
  if (!exited) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(ready) << test::ReadFile(log);
  const std::string childGeometry = test::ReadFile(marker);
  ASSERT_EQ(SessionFolders(state).size(), 1u) << "the killed editor's folder stays behind";

  // An editor that is still running is never offered: a second one started now holds its own
  // folder and sees the killed one's.
  StartedEditor e(state);
  e.ui.answers = {MessageResult::Yes};
  StartEditor(e.app, {});
  ASSERT_EQ(e.ui.shown.size(), 1u);
  EXPECT_EQ(e.ui.shown[0].caption, "Recovery");
  EXPECT_EQ(e.ui.shown[0].buttons, MessageButtons::YesNoCancel);
  EXPECT_NE(e.ui.shown[0].text.find(pack), std::string::npos) << e.ui.shown[0].text;
  EXPECT_EQ(Geometry(e.project()), childGeometry);
  EXPECT_EQ(e.project().objectCount[0], 3);
  EXPECT_STREQ(e.editor().packPath, pack.c_str()) << "the work belongs to its pack";
  EXPECT_EQ(e.editor().packNamed, 0) << "but Save asks where: the pack does not hold it";
  EXPECT_EQ(e.editor().unsavedChanges, 1);
  EXPECT_EQ(e.editor().undoCounter, 1);
  const std::vector<std::string> left = SessionFolders(state);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], SessionFolder(e.app)) << "the killed editor's folder is gone";
  // The recovered pack is not listed among the recent packs.
  for (int i = 0; i < e.layout().recentCount; ++i)
    EXPECT_EQ(std::string(e.layout().recentPacks[i]).find(state), std::string::npos);
}

TEST(Recovery, TheAnswersOfTheOffer) {
  struct Case {
    const char* name;
    MessageResult answer;
    bool opened, kept;
  };
  const Case cases[] = {{"yes opens it", MessageResult::Yes, true, false},
                        {"no discards it", MessageResult::No, false, false},
                        {"cancel keeps it for the next start", MessageResult::Cancel, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string state = test::TempFolder("state");
    // What a killed editor leaves: its folder with a lock nobody holds, snapshots and the pack.
    const std::string leftover = state + "session-1-0/";
    fs::create_directories(leftover);
    test::WriteFile(leftover + "lock", "");
    test::WriteFile(leftover + "1", "1,");
    test::MakePack(leftover + "recovery.tsc", 5);
    {
      StartedEditor e(state);
      e.ui.answers = {c.answer};
      StartEditor(e.app, {});
      EXPECT_EQ(e.ui.shown.size(), 1u);
      EXPECT_NE(e.ui.shown[0].text.find("a pack never saved"), std::string::npos);
      EXPECT_EQ(e.project().objectCount[0], c.opened ? 5 : 0);
      EXPECT_EQ(fs::exists(leftover), c.kept);
    }
    StartedEditor next(state);
    StartEditor(next.app, {});
    EXPECT_EQ(next.ui.shown.size(), c.kept ? 1u : 0u) << "offered again only when kept";
  }
}

TEST(Recovery, ACleanExitLeavesNothingToOffer) {
  const std::string state = test::TempFolder("state");
  {
    StartedEditor e(state);
    StartEditor(e.app, {});
    AddCube(e, 1);
    RecoveryIdle(e.app, 0);
    RecoveryIdle(e.app, kRecoveryIntervalMs);
    WaitForRecovery(e.app);
    ASSERT_TRUE(fs::exists(SessionFolder(e.app) + "recovery.tsc"));
  }
  EXPECT_TRUE(SessionFolders(state).empty());
  StartedEditor next(state);
  StartEditor(next.app, {});
  EXPECT_TRUE(next.ui.shown.empty());
}

}  // namespace
}  // namespace terra
