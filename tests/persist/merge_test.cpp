// Merging packs and the statistics of unused items.
#include <gtest/gtest.h>

#include <string>

#include "persist/merge.h"
#include "persist/pack.h"
#include "persist/project_fixture.h"
#include "platform/ui.h"

namespace terra {
namespace {

using test::ProjectFixture;

// The pack that gets loaded: `scenes` scenes, objects using materials 0..4 and slots 0..2.
std::string WriteLoadedPack(const std::string& dir, int scenes) {
  ProjectFixture b;
  for (int m = 0; m < 5; ++m) {
    ObjectRecord& o = b.AddObject(m % scenes, kTypeSphere);
    o.material = static_cast<uint8_t>(m);
    o.textureSlot = static_cast<uint8_t>(m % 3);
  }
  b.project.sceneCount = static_cast<uint8_t>(scenes);
  b.Material(0, 1, 0, 0, 1, "b red");
  b.SetSlot(0, 32, "b0", {{kOpInvert, {}}});
  Application& p = b.View();
  const std::string path = dir + "b.tsc";
  EXPECT_EQ(WritePack(p, path), "");
  return path;
}

// The project being edited: two scenes, a layer naming its scene 1, a material with stages, a
// program drawing its scene 1.
void BuildEdited(ProjectFixture& a) {
  ObjectRecord& ball = a.AddObject(0, kTypeSphere);
  ball.material = 0;
  ball.textureSlot = 0;
  a.AddObject(0, kTypeRenderScene).x = 1;
  a.AddObject(1, kTypeCube).material = 1;
  MaterialRecord& m = a.Material(0, 0, 1, 0, 2, "a green");
  m.stage1Slot = 1;
  m.stage2Slot = 250;
  m.displaceSlot = 2;
  a.SetSlot(0, 64, "a0", {{kOpRenderScene, {1, 0}}, {kOpInvert, {}}});
  a.SetSlot(1, 32, "a1", {{kOpClear, {}}});
}

TEST(Merge, AppendsTheEditedProjectAfterTheLoadedPackAndShiftsItsIndexes) {
  const std::string dir = test::TempFolder("merge");
  const std::string b = WriteLoadedPack(dir, 3);
  ProjectFixture a;
  BuildEdited(a);
  HeadlessUi ui;
  Application& p = a.View();
  ASSERT_FALSE(MergePack(p, b, ui));

  EXPECT_EQ(a.project.sceneCount, 5);
  // The loaded pack's scenes stay first.
  EXPECT_STREQ(a.materials->materials[0].materialName, "b red");
  EXPECT_STREQ(a.ws().slots[0].name, "b0");
  // The former scene 0 is scene 3, its objects point 5 materials and 3 slots further.
  ASSERT_EQ(a.project.objectCount[3], 2);
  EXPECT_EQ(a.scenes->objects[3][0].material, 5);
  EXPECT_EQ(a.scenes->objects[3][0].textureSlot, 3);
  EXPECT_EQ(a.scenes->objects[3][1].x, 4);  // the layer names former scene 1, now scene 4
  EXPECT_EQ(a.scenes->objects[4][0].type, kTypeCube);
  EXPECT_EQ(a.scenes->objects[4][0].material, 6);
  // The former material 0 is material 5, with its slots shifted (modulo 256).
  const MaterialRecord& m = a.materials->materials[5];
  EXPECT_STREQ(m.materialName, "a green");
  EXPECT_EQ(m.stage1Slot, 4);
  EXPECT_EQ(m.stage2Slot, (250 + 3) % 256);
  EXPECT_EQ(m.displaceSlot, 5);
  // The former slot 0 is slot 3; its RenderScene names scene 1 + 3.
  const TextureSlot& s = a.ws().slots[3];
  EXPECT_STREQ(s.name, "a0");
  EXPECT_EQ(s.size, 64);
  EXPECT_EQ(s.commandEnd, 3);
  EXPECT_EQ(s.program[1].p[0], 4);
  EXPECT_STREQ(a.ws().slots[4].name, "a1");

  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Merging complete");
  EXPECT_EQ(ui.shown[0].text, "Save pack with an name, restart application and reopen pack");
}

TEST(Merge, AFullPackTakesNoMoreScenesAndAnUnreadablePackChangesNothing) {
  const std::string dir = test::TempFolder("merge-full");
  const std::string b = WriteLoadedPack(dir, 64);
  ProjectFixture a;
  BuildEdited(a);
  HeadlessUi ui;
  Application& p = a.View();
  ASSERT_FALSE(MergePack(p, b, ui));
  EXPECT_EQ(a.project.sceneCount, 64);
  EXPECT_EQ(a.project.objectCount[63], 0);

  ProjectFixture c;
  BuildEdited(c);
  Application& q = c.View();
  const std::string before = PackText(q);
  const auto refused = MergePack(q, dir + "missing.tsc", ui);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("missing.tsc"), std::string::npos);
  EXPECT_EQ(PackText(q), before);
}

TEST(Statistics, ListsWhatNothingUses) {
  ProjectFixture f;
  f.SetSlot(0, 32, "", {{kOpCells, {}}, {kOpInvert, {}}});
  f.SetSlot(3, 32, "", {{kOpBlur, {}}});
  for (int t = 0; t <= 27; ++t)
    if (t != 4) f.AddObject(t / 14, static_cast<uint8_t>(t));
  for (int k = 0; k < 64; ++k)
    if (k != 7 && k != 62) f.AddModifier(0, 0, static_cast<uint8_t>(k), {});
  // A program beyond its commandEnd does not count.
  f.ws().slots[5].program[1].operation = kOpMixer;
  Application& p = f.View();
  HeadlessUi ui;
  const std::string text = ShowStatistics(p, ui);
  std::string unusedOps;
  for (int op = 2; op < kTextureOperationCount; ++op)
    if (op != kOpInvert && op != kOpBlur) unusedOps += std::to_string(op) + ",";
  EXPECT_EQ(text, "unused texture commands:" + unusedOps + "unused objects:4,unused modifers:7,62,");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Statistic");

  f.AddObject(1, 4);
  EXPECT_NE(StatisticsText(*p.project).find("unused objects:unused modifers:"), std::string::npos);
}

}  // namespace
}  // namespace terra
