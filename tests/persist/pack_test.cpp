// The complex pack: the layout's edge cases, round trips, the reader's refusals and atomic saves.
#include "persist/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "persist/project_fixture.h"
#include "platform/ui.h"

namespace terra {
namespace {

using test::ProjectFixture;


// Records what the pack reader asks of the device.
struct DeviceLog {
  struct Created {
    int slot, type, size;
  };
  std::vector<Created> created;
  std::vector<int> uploads;  // slot of every upload

  void Install(TextureWorkspace& ws) {
    ws.hooks.user = this;
    ws.hooks.createSlotTexture = [](void* u, TextureWorkspace& w, int slot, int type) {
      static_cast<DeviceLog*>(u)->created.push_back({slot, type, w.currentSize});
    };
    ws.hooks.upload = [](void* u, TextureWorkspace& w) {
      static_cast<DeviceLog*>(u)->uploads.push_back(w.currentSlot);
    };
  }
};

std::string DemoPackText() {
  ProjectFixture f;
  test::BuildDemoProject(f);
  Application& p = f.View();
  return PackText(p);
}

TEST(Pack, RoundTripGivesIdenticalBytes) {
  const std::string first = DemoPackText();
  ProjectFixture g;
  HeadlessUi ui;
  Application& p = g.View();
  ASSERT_FALSE(ReadPackText(first, "demo.tsc", true, p, ui));
  EXPECT_EQ(PackText(p), first);

  // What came back is the project, not only its bytes.
  EXPECT_EQ(g.project.sceneCount, 3);
  EXPECT_EQ(g.project.objectCount[0], 10);
  EXPECT_EQ(g.scenes->objects[0][1].x, -1);
  EXPECT_EQ(g.scenes->objects[0][1].sizeX, -300);
  EXPECT_EQ(g.scenes->stacks[0][1].count, 4);
  EXPECT_EQ(g.scenes->clones[1][2].coeff2, 12345);
  EXPECT_STREQ(g.materials->materials[2].materialName, "ground");
  EXPECT_EQ(g.materials->materials[2].displaceSlot, 4);
  EXPECT_DOUBLE_EQ(g.cameras->slots[1][kCamZoom], 1.5);
  EXPECT_EQ(g.track->tracks[0][1].command, kTrackSldCam);
  EXPECT_STREQ(g.track->musicName, "demo.mod");
  EXPECT_STREQ(g.ws().slots[3].program[3].text, "TERRA, END");
  EXPECT_EQ(g.ws().slots[7].type, 1);
  EXPECT_EQ(g.editor.packNamed, 0);  // only ReadPack of a file names the project
}

TEST(Pack, TheBundledDemoLoadsAndSavesUnchanged) {
  const std::string path = test::SourcePath("examples/demo.tsc");
  const std::string bytes = test::ReadFile(path);
  ASSERT_FALSE(bytes.empty());
  ProjectFixture f;
  HeadlessUi ui;
  Application& p = f.View();
  const auto refused = ReadPack(path, true, p, ui);
  ASSERT_FALSE(refused) << refused->message;
  EXPECT_EQ(f.editor.packNamed, 1);
  EXPECT_EQ(std::string(f.packPath), path);
  EXPECT_TRUE(ui.shown.empty());
  const std::string dir = test::TempFolder("pack-demo");
  ASSERT_EQ(WritePack(p, dir + "again.tsc"), "");
  EXPECT_EQ(test::ReadFile(dir + "again.tsc"), bytes);
}

TEST(Pack, EmptySlotIsItsHeaderAndGetsATextureWithoutRunning) {
  ProjectFixture f;
  f.SetSlot(5, 128, "blank", {}, 1);
  Application& p = f.View();
  const std::string text = PackText(p);
  EXPECT_NE(text.find("\n1,texture generation log\ntsize=128;\nttype=1;\ntname=blank;\nend\n"),
            std::string::npos);

  ProjectFixture g;
  DeviceLog log;
  log.Install(g.ws());
  HeadlessUi ui;
  Application& q = g.View();
  ASSERT_FALSE(ReadPackText(text, "t.tsc", true, q, ui));
  ASSERT_EQ(log.created.size(), 254u);
  EXPECT_EQ(log.created[5].slot, 5);
  EXPECT_EQ(log.created[5].type, 1);
  EXPECT_EQ(log.created[5].size, 128);
  EXPECT_TRUE(log.uploads.empty());  // nothing ran
  EXPECT_EQ(g.ws().slots[5].commandEnd, 1);
  EXPECT_STREQ(g.ws().slots[5].name, "blank");
}

TEST(Pack, RenderSceneProgramsAndNamesWithEndLoadEverySlotInPlace) {
  ProjectFixture f;
  f.SetSlot(0, 32, "end", {{kOpRenderScene, {1, 2}}, {kOpInvert, {}}});
  f.SetSlot(1, 32, "the end", {{kOpDrwTxt, {1, 2, 3}, "end"}});
  f.SetSlot(2, 64, "endless", {{kOpRenderScene, {0, 0}}});
  f.SetSlot(3, 32, "after", {{kOpClear, {}}});
  Application& p = f.View();
  const std::string text = PackText(p);
  ProjectFixture g;
  DeviceLog log;
  log.Install(g.ws());
  HeadlessUi ui;
  Application& q = g.View();
  ASSERT_FALSE(ReadPackText(text, "t.tsc", true, q, ui));
  struct Case {
    int slot;
    const char* name;
    int commandEnd, size;
  };
  const Case cases[] = {{0, "end", 3, 32}, {1, "the end", 2, 32}, {2, "endless", 2, 64},
                        {3, "after", 2, 32}, {4, "", 1, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_STREQ(g.ws().slots[c.slot].name, c.name);
    EXPECT_EQ(g.ws().slots[c.slot].commandEnd, c.commandEnd);
    EXPECT_EQ(g.ws().slots[c.slot].size, c.size);
  }
  EXPECT_EQ(g.ws().slots[0].program[1].operation, kOpRenderScene);
  EXPECT_EQ(g.ws().slots[0].program[1].p[1], 2);
  EXPECT_STREQ(g.ws().slots[1].program[1].text, "end");
  // Each non-empty program ran and was uploaded once; the last one stays current.
  EXPECT_EQ(log.uploads, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(g.ws().currentSlot, 3);
}

TEST(Pack, WithoutTexturesTheSlotsKeepTheirPrograms) {
  const std::string text = DemoPackText();
  ProjectFixture g;
  g.SetSlot(0, 512, "mine", {{kOpClear, {}}});
  HeadlessUi ui;
  Application& q = g.View();
  ASSERT_FALSE(ReadPackText(text, "t.tsc", false, q, ui));
  EXPECT_EQ(g.project.sceneCount, 3);
  EXPECT_STREQ(g.ws().slots[0].name, "mine");
  EXPECT_EQ(g.ws().slots[0].size, 512);
}

TEST(Pack, OlderPacksWithoutClonesOrTrackKeepThem) {
  std::string text = DemoPackText();
  const size_t clones = text.find("\nclones\n");
  const size_t materials = text.find("section:materials_");
  text.erase(clones + 1, materials - clones - 1);  // no clone part
  text.erase(text.find("track_"));                 // no track tail
  ProjectFixture g;
  g.scenes->clones[0][3].coeff1 = 999;
  g.track->tracks[0][0].command = kTrackSetSpd;
  std::snprintf(g.track->musicName, sizeof g.track->musicName, "%s", "keep.xm");
  HeadlessUi ui;
  Application& q = g.View();
  const auto refused = ReadPackText(text, "old.tsc", false, q, ui);
  ASSERT_FALSE(refused) << refused->message;
  EXPECT_EQ(g.scenes->clones[0][3].coeff1, 999);
  EXPECT_EQ(g.track->tracks[0][0].command, kTrackSetSpd);
  EXPECT_STREQ(g.track->musicName, "keep.xm");
}

TEST(Pack, MalformedPacksAreRefusedAndChangeNothing) {
  const std::string good = DemoPackText();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    const char* mention;
  };
  const Case cases[] = {
      {"not a pack", "hello\n", "no \"fontname:[\" line"},
      {"font name without ]", "fontname:[micra.wbmp\nsection:geometry_\n", "no \"]\" ends the font name"},
      {"font name too long", "fontname:[" + std::string(120, 'f') + "]\n", "longer than 99"},
      {"no materials section", replaced("section:materials_", "section:matrials_"),
       "section:materials missing"},
      {"65 scenes", replaced("section:geometry_\n3,", "section:geometry_\n65,"), "scene count is 65"},
      {"cut in the geometry", good.substr(0, 400), "geometry: scene 0"},
      {"cut in the materials", good.substr(0, good.find("mname=chrome")), "materials: material 1"},
      {"cut in the cameras", good.substr(0, good.find("section:rendersettings_") + 500), "cameras: slot"},
      {"texture size outside the table", replaced("tsize=128;", "tsize=77;"), "tsize=77"},
      {"a slot's text missing", replaced("3,texture generation log", "3,"), "no texture text"},
      {"track cut short", good.substr(0, good.size() - 50), "the track block is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture g;
    test::BuildDemoProject(g);
    Application& q = g.View();
    g.editor.currentScene = 2;
    const std::string before = PackText(q);
    const auto project = std::make_unique<Project>(g.project);
    HeadlessUi ui;
    const auto refused = ReadPackText(c.text, "bad.tsc", true, q, ui);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message.rfind("bad.tsc: ", 0), 0u) << refused->message;
    EXPECT_NE(refused->message.find(c.mention), std::string::npos) << refused->message;
    EXPECT_EQ(PackText(q), before);
    EXPECT_TRUE(g.project == *project);
    EXPECT_EQ(g.editor.currentScene, 2);  // nor is the session touched
  }
}

// The line of the byte at `at`, as an editor numbers them.
int LineOf(const std::string& text, size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// The refused read of c.text over the demo project: the message, with the project and session
// untouched.
std::string RefusalOf(const std::string& text) {
  ProjectFixture g;
  test::BuildDemoProject(g);
  Application& q = g.View();
  g.editor.currentScene = 2;
  const std::string before = PackText(q);
  const auto project = std::make_unique<Project>(g.project);
  HeadlessUi ui;
  const auto refused = ReadPackText(text, "bad.tsc", true, q, ui);
  if (!refused) return "(not refused)";
  EXPECT_EQ(PackText(q), before);
  EXPECT_TRUE(g.project == *project);
  EXPECT_EQ(g.editor.currentScene, 2);
  return refused->message;
}

// A pack either has all of its track part where it must start, or is refused: a track that is
// not found must never load as "no track".
TEST(Pack, TheTrackPartIsWholeAndInPlaceOrThePackIsRefused) {
  const std::string good = DemoPackText();
  const size_t track = good.rfind("track_");
  ASSERT_EQ(good.size() - track, 6 + kTrackTailBytes);
  const size_t end = good.size();
  const std::string lastEnd = "\nend\ntrack_";
  ASSERT_EQ(good.compare(track - 5, lastEnd.size(), lastEnd), 0);
  auto inserted = [&](size_t at, const std::string& what) {
    return good.substr(0, at) + what + good.substr(at);
  };
  // The track part is named by the line it starts on and the byte of the thing wrong.
  const int trackLine = LineOf(good, track);
  auto at = [&](int line, size_t byte) {
    return "(line " + std::to_string(line) + ", byte " + std::to_string(byte) + ")";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* mention;
    std::string place;
  };
  const Case cases[] = {
      {"a byte inside \"track_\"", inserted(track + 1, "X"),
       "its track part begin with \"track_\", not \"tXrack_", at(trackLine, track)},
      {"a line before \"track_\"", inserted(track, "\n"), "its track part begin with \"track_\"",
       at(trackLine, track)},
      {"a byte in the track rows", inserted(track + 6 + 1234, "X"),
       "track_: 1 byte(s) after the music name", at(trackLine, end)},
      {"bytes after the music name", good + "tail", "track_: 4 byte(s) after the music name",
       at(trackLine, end)},
      {"a line feed after the music name", good + "\n", "track_: 1 byte(s) after the music name",
       at(trackLine, end)},
      {"cut in the music name", good.substr(0, end - 10),
       "the track block is cut short: 40090 of 40100", at(trackLine, track)},
      // Its text would reach into the track part: the search for "end" stops at "track_".
      {"the last slot without its \"end\"",
       good.substr(0, track - 4) + "emd" + good.substr(track - 1),
       "texture slot 253: its texture text from line", "(line " + std::to_string(trackLine) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = RefusalOf(c.text);
    EXPECT_EQ(message.rfind("bad.tsc: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.mention), std::string::npos) << message;
    EXPECT_EQ(message.size() - message.rfind(c.place), c.place.size())
        << message << "\nwanted " << c.place;
  }

  // The bundled pack with one byte inserted into its track part.
  const std::string demo = test::ReadFile(test::SourcePath("examples/demo.tsc"));
  const size_t trackAt = demo.size() - 40106;  // "track_", the 40,000 track bytes, the music name
  ASSERT_EQ(demo.compare(trackAt, 6, "track_"), 0);
  EXPECT_NE(RefusalOf(demo.substr(0, trackAt + 1) + "X" + demo.substr(trackAt + 1)).find("\"track_\""),
            std::string::npos);

  // Without any track part, or with only line feeds where it would be, the track stays.
  for (const std::string& text : {good.substr(0, track), good.substr(0, track) + "\n\n"}) {
    ProjectFixture g;
    g.track->tracks[0][0].command = kTrackSetSpd;
    HeadlessUi ui;
    const auto refused = ReadPackText(text, "old.tsc", true, g.View(), ui);
    ASSERT_FALSE(refused) << refused->message;
    EXPECT_EQ(g.track->tracks[0][0].command, kTrackSetSpd);
    EXPECT_TRUE(ui.shown.empty());
  }
}

// Refusals name the line of the first thing wrong, after the item, and repeat numbers as written.
TEST(Pack, RefusalsNameTheLineAndTheNumberAsWritten) {
  const std::string good = DemoPackText();
  struct Case {
    const char* name;
    std::string from, to;
    size_t offset;        // where in `to` the thing wrong stands
    const char* message;  // the message after "bad.tsc: ", without its line
  };
  const std::string geometry = "section:geometry_\n";
  const Case cases[] = {
      {"65 scenes", geometry + "3,", geometry + "65,", 18,
       "geometry: scene count is 65, outside 1..64"},
      {"a count as written", geometry + "3,", geometry + "0065,", 18,
       "geometry: scene count is 0065, outside 1..64"},
      {"beyond 32 bits", geometry + "3,", geometry + "99999999999999999999,", 18,
       "geometry: scene count: 99999999999999999999 is out of range (-2147483648..2147483647)"},
      {"a material name", "mname=chrome;", "mname=chrome", 6,
       "materials: material 1: no \";\" ends the name on its line"},
      {"a slot's texture size", "tsize=128;", "tsize=77;", 0,
       "tsize=77 is not a texture size (32, 64, ... 2048)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = good;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const std::string message = RefusalOf(text);
    const std::string line = " (line " + std::to_string(LineOf(text, at + c.offset)) + ")";
    // A slot's text is named by its slot first.
    const std::string item = c.from.rfind("tsize=", 0) == 0 ? "texture slot " : "";
    EXPECT_EQ(message.rfind("bad.tsc: " + item, 0), 0u) << message;
    EXPECT_NE(message.find(c.message + line), std::string::npos)
        << message << "\nwanted " << c.message << line;
    EXPECT_EQ(message.size() - message.rfind(line), line.size()) << message;
  }
}

// What a pack's slot texts hold that is not read is shown with the pack, the slot and the line.
TEST(Pack, SlotWarningsNameThePackTheSlotAndTheLine) {
  const std::string good = DemoPackText();
  std::string text = good;
  const size_t at = text.find("\nClouds(") + 1;
  ASSERT_NE(at, 0u);
  text.replace(at, 6, "Clods");
  // The slot is the one whose text starts last before the line.
  int slot = -1;
  for (size_t f = good.find(",texture generation log"); f < at;
       f = good.find(",texture generation log", f + 1))
    ++slot;
  ProjectFixture g;
  HeadlessUi ui;
  ASSERT_FALSE(ReadPackText(text, "bad.tsc", true, g.View(), ui));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "bad.tsc: texture slot " + std::to_string(slot) +
                                  ": unknown command \"Clods\" (line " +
                                  std::to_string(LineOf(text, at)) + ")");
  EXPECT_EQ(ui.shown[0].caption, "error");

  // A command count that makes a slot empty while its text has commands: they are not taken,
  // and the load says so.
  text = good;
  const size_t count = text.find("\n3,texture generation log") + 1;
  ASSERT_NE(count, 0u);
  slot = -1;
  for (size_t f = good.find(",texture generation log"); f <= count + 1;
       f = good.find(",texture generation log", f + 1))
    ++slot;
  text.replace(count, 1, "1");
  ProjectFixture h;
  HeadlessUi ui2;
  ASSERT_FALSE(ReadPackText(text, "bad.tsc", true, h.View(), ui2));
  ASSERT_EQ(ui2.shown.size(), 1u);
  EXPECT_EQ(
      ui2.shown[0].text,
      "bad.tsc: texture slot " + std::to_string(slot) +
          ": the command count 1 makes it an empty slot; its 2 command(s) are not read (line " +
          std::to_string(LineOf(text, count)) + ")");
  EXPECT_EQ(h.ws().slots[slot].commandEnd, 1);
}

// A file stores clone masters only: the generated copies of the current scene go out blanked, and
// the project keeps them as the expansion made them.
TEST(Pack, SavingBlanksGeneratedClonesInTheTextNotInTheProject) {
  ProjectFixture f;
  test::BuildDemoProject(f);
  ObjectRecord& copy = f.scenes->objects[0][4];  // the first copy of the cylinder master 3
  copy = f.scenes->objects[0][3];
  copy.x = 1000;
  f.AddModifier(0, 3, kModTwistX, {0, 0, 0, 64, 16});  // the master's stack: one modifier
  f.scenes->stacks[0][4].count = 2;
  f.scenes->stacks[0][4].modifiers[0] = ModifierRecord{1, 2, 3, 4, 5, kModZoom};
  f.scenes->stacks[0][4].modifiers[1] = ModifierRecord{6, 7, 8, 9, 10, kModMove};
  const auto before = std::make_unique<Project>(f.project);

  const std::string text = terra::PackText(f.project, 0);
  EXPECT_TRUE(f.project == *before);
  ProjectFixture g;
  HeadlessUi ui;
  ASSERT_FALSE(ReadPackText(text, "c.tsc", false, g.View(), ui));
  const ObjectRecord& read = g.scenes->objects[0][4];
  EXPECT_EQ(read.x, 0);
  EXPECT_EQ(read.type, 0);
  EXPECT_EQ(read.sizeX, 0);
  EXPECT_EQ(g.scenes->stacks[0][4].count, 2) << "a stack longer than the master's keeps its count";
  EXPECT_EQ(g.scenes->stacks[0][4].modifiers[0].p1, 0);  // the master's part is blanked
  EXPECT_EQ(g.scenes->stacks[0][4].modifiers[1].kind, kModMove);
  EXPECT_EQ(g.scenes->objects[0][3].sizeZ, 200);  // the master is stored as it is

  // Another scene current: scene 0's copies are stored as they are.
  const std::string other = terra::PackText(f.project, 1);
  ProjectFixture h;
  ASSERT_FALSE(ReadPackText(other, "c.tsc", false, h.View(), ui));
  EXPECT_EQ(h.scenes->objects[0][4].x, 1000);
  (void)HeaderText(f.project, 0);
  EXPECT_TRUE(f.project == *before);
}

TEST(Pack, SaveNamesAndFailures) {
  struct Case {
    const char* chosen;
    const char* saved;
  };
  const Case names[] = {{"demo", "demo.tsc"}, {"demo.tsc", "demo.tsc"},
                        {"demo.tsc.bak", "demo.tsc.bak"}, {"tsc", "tsc.tsc"}};
  for (const Case& c : names) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(WithExtension(c.chosen, ".tsc"), c.saved);
  }

  const std::string dir = test::TempFolder("pack-save");
  ProjectFixture f;
  test::BuildDemoProject(f);
  Application& p = f.View();
  ASSERT_EQ(SavePackAs(p, dir + "first"), "");
  EXPECT_EQ(std::string(f.packPath), dir + "first.tsc");
  EXPECT_EQ(f.editor.packNamed, 1);

  // A failed save reports the failure, names the file and leaves what was there.
  std::filesystem::create_directories(dir + "taken.tsc/inside");
  const std::string error = WritePack(p, dir + "taken.tsc");
  EXPECT_NE(error.find("taken.tsc"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "taken.tsc/inside"));
  EXPECT_NE(WritePack(p, dir + "no/such/folder.tsc"), "");
  ProjectFixture g;
  Application& q = g.View();
  EXPECT_NE(SavePackAs(q, dir + "no/such/folder"), "");
  EXPECT_EQ(g.editor.packNamed, 0);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace terra
