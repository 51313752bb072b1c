// Re-running from a changed command gives what a full run gives: every example program, each of
// its commands changed, inserted before and deleted in turn, re-run on one workspace and run whole
// on another with the same history, compared layer for layer, with the panel, the report and the
// random state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime_random.h"
#include "texgen/texture_text.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

std::vector<std::string> Programs() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(test::SourcePath("examples")))
    if (e.path().extension() == ".ttx") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  files.push_back(test::SourcePath("bench/reference.ttx"));
  return files;
}

void Load(TextureFixture& f, const std::string& text) {
  ASSERT_TRUE(ReadTextureText(text, f.ws->slots[0]).ok);
  MakeSlotCurrent(*f.ws, 0);
  f.ws->sourceFolder = test::SourcePath("examples") + "/";
}

bool HasOutsideInput(const TextureSlot& s) {
  for (int i = 1; i < s.commandEnd; ++i) {
    const int op = s.program[i].operation;
    if ((op >= kOpSetTxBase && op <= kOpCycleAnimP) || op == kOpRenderScene || op == kOpLoadTGA) return true;
  }
  return false;
}

enum class Edit { Change, Insert, Delete };

// The edits the panel makes: a slider moved (the first parameter, or a second command of the
// same kind where there is none), a command inserted before command i, command i deleted.
void Apply(TextureWorkspace& ws, Edit edit, int i) {
  TextureSlot& s = ws.slots[ws.currentSlot];
  int& end = ws.currentStep;
  switch (edit) {
    case Edit::Change: {
      TextureCommand& c = s.program[i];
      const TextureOperation& e = OperationEntry(c.operation);
      if (e.parameterCount == 0) {
        c.operation = c.operation == kOpInvert ? kOpEmboss : kOpInvert;
      } else {
        c.p[0] = c.p[0] < e.maximum[0] ? c.p[0] + 1 : c.p[0] - 1;
      }
      break;
    }
    case Edit::Insert:
      std::copy_backward(s.program + i, s.program + end, s.program + end + 1);
      s.program[i] = TextureCommand{};
      s.program[i].operation = kOpSinDistort;
      s.program[i].p[0] = 8, s.program[i].p[1] = 40, s.program[i].p[2] = 8, s.program[i].p[3] = 20;
      ++end;
      break;
    case Edit::Delete:
      std::copy(s.program + i + 1, s.program + end, s.program + i);
      --end;
      break;
  }
}

void ExpectSame(TextureFixture& a, TextureFixture& b, int layers, const std::string& what) {
  const size_t bytes = static_cast<size_t>(a.S()) * a.S() * 4;
  for (int k = 0; k <= layers; ++k) {
    if (!a.Layer(k)) break;
    ASSERT_EQ(std::memcmp(a.Layer(k), b.Layer(k), bytes), 0) << what << ": layer " << k;
  }
  const TextureWorkspace &x = *a.ws, &y = *b.ws;
  EXPECT_EQ(x.currentStep, y.currentStep) << what;
  EXPECT_EQ(x.uploadLayer, y.uploadLayer) << what;
  EXPECT_EQ(x.lastRun.ran, y.lastRun.ran) << what;
  EXPECT_EQ(x.lastRun.nothing, y.lastRun.nothing) << what;
  EXPECT_EQ(x.lastRun.unavailable, y.lastRun.unavailable) << what;
  EXPECT_EQ(x.lastRun.doesNotFit, y.lastRun.doesNotFit) << what;
  EXPECT_EQ(x.lastRun.firstUnavailable, y.lastRun.firstUnavailable) << what;
  EXPECT_EQ(a.panel.listingCount, b.panel.listingCount) << what;
  for (int n = 0; n < a.panel.listingCount; ++n)
    EXPECT_STREQ(a.panel.listing[n], b.panel.listing[n]) << what << ": listing line " << n;
  EXPECT_STREQ(a.panel.function, b.panel.function) << what;
  EXPECT_EQ(a.panel.operationSelection, b.panel.operationSelection) << what;
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(a.panel.rows[r].value, b.panel.rows[r].value) << what << ": row " << r;
    EXPECT_EQ(a.panel.rows[r].visible, b.panel.rows[r].visible) << what << ": row " << r;
  }
}

TEST(RerunFromChangedCommand, EqualsFullRunForEveryCommandOfEveryExample) {
  TextureFixture a, b;
  for (const std::string& file : Programs()) {
    const std::string text = test::ReadFile(file);
    for (Edit edit : {Edit::Change, Edit::Insert, Edit::Delete}) {
      Load(a, text);
      const int commands = a.ws->currentStep - 1;
      ASSERT_GE(commands, 3) << file;
      for (int i = 1; i <= commands; ++i) {
        const std::string what = file + " command " + std::to_string(i) + " edit " +
                                 std::to_string(static_cast<int>(edit));
        // The same history on both: the original program run whole, from the same random state.
        Load(a, text);
        Load(b, text);
        ProcessRandom().state = 12345;
        RunTexture(*a.ws);
        ProcessRandom().state = 12345;
        RunTexture(*b.ws);

        Apply(*a.ws, edit, i);
        Apply(*b.ws, edit, i);
        const bool outside = HasOutsideInput(a.ws->slots[0]);
        // A change to command i keeps the commands before it.
        a.ws->slots[0].commandEnd = a.ws->currentStep;
        EXPECT_EQ(FirstChangedCommand(*a.ws), i) << what;

        ProcessRandom().state = 777;
        RerunTexture(*a.ws);
        const uint32_t randomA = ProcessRandom().state;
        ProcessRandom().state = 777;
        RunTexture(*b.ws);
        const uint32_t randomB = ProcessRandom().state;

        EXPECT_EQ(a.ws->lastRun.firstRun, outside ? 1 : i) << what;
        EXPECT_EQ(b.ws->lastRun.firstRun, 1) << what;
        EXPECT_EQ(randomA, randomB) << what;
        ExpectSame(a, b, commands + 2, what);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// What cannot be built on is run whole: another size, a layer changed by a command run on its
// own, a command before the start point changed after all.
TEST(RerunFromChangedCommand, RunsWholeWhereTheLastRunCannotBeBuiltOn) {
  const std::string text = test::ReadFile(test::SourcePath("examples/cells.ttx"));
  struct Case {
    const char* name;
    void (*disturb)(TextureFixture&);
    int start;
  };
  const Case cases[] = {
      {"nothing", [](TextureFixture&) {}, 4},
      {"another size", [](TextureFixture& f) { f.SetSize(128); }, 4},
      {"a command run alone", [](TextureFixture& f) {
         const int32_t p[7] = {};
         const int end = f.ws->currentStep;
         f.ws->currentStep = 2;
         RunCommand(*f.ws, kOpInvert, p);
         f.ws->currentStep = end;
       }, 4},
      {"an earlier command changed", [](TextureFixture& f) { f.ws->slots[0].program[2].p[0] += 1; }, 4},
      {"start at the first command", [](TextureFixture&) {}, 1},
  };
  for (const Case& c : cases) {
    TextureFixture a, b;
    Load(a, text);
    RunTexture(*a.ws);
    c.disturb(a);
    Load(b, text);
    b.ws->slots[0].program[2] = a.ws->slots[0].program[2];
    b.SetSize(a.S());
    RunTexture(*b.ws);
    RunProgramFrom(*a.ws, c.start, true);
    const bool partial = std::string(c.name) == "nothing";
    EXPECT_EQ(a.ws->lastRun.firstRun, partial ? c.start : 1) << c.name;
    ExpectSame(a, b, a.ws->currentStep, c.name);
  }
}

}  // namespace
}  // namespace terra
