// The project as a value: a copy is equal, any stored field tells two projects apart, and a copy
// owns its records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "model/project.h"

namespace terra {
namespace {

// Builds one base project with a few non-default values, then gives each case its own copy to
// alter in a single place, so equality has to notice that one field without help from any other
// difference.
TEST(Project, CopiesCompareEqualAndEveryPartTellsThemApart) {
  const std::unique_ptr<Project> a = NewProject();
  a->sceneCount = 2;
  a->objectCount[1] = 3;
  a->scenes.objects[1][2].type = kTypeTorus;
  a->slots[7].program[1].operation = 5;

  struct Case {
    const char* name;
    std::function<void(Project&)> change;
  };
  // Each change must write a value the base doesn't already hold, or the inequality check fails:
  // scene count goes from 2 to 3, slot size from the default 32 to 64. Several cases touch entries
  // past the counts in use, such as scene 5 when sceneCount is 2, so equality has to cover the
  // whole storage.
  const Case cases[] = {
      {"scene count", [](Project& p) { p.sceneCount = 3; }},
      {"object count", [](Project& p) { p.objectCount[1] = 4; }},
      {"object record", [](Project& p) { p.scenes.objects[1][2].gridU = 9; }},
      {"modifier beyond the stack's count", [](Project& p) { p.scenes.stacks[0][0].modifiers[63].p1 = 1; }},
      {"clone record", [](Project& p) { p.scenes.clones[5][5].coeff2 = -1; }},
      {"material colour", [](Project& p) { p.materials.materials[254].material.diffuse.g = 0.5f; }},
      {"material name", [](Project& p) { p.materials.materials[0].materialName[0] = 'x'; }},
      {"camera slot", [](Project& p) { p.cameras.slots[255][kCamRoll] = 0.25; }},
      {"track row", [](Project& p) { p.track.tracks[7][999].p4 = 1; }},
      {"music name", [](Project& p) { p.track.musicName[0] = 'm'; }},
      {"texture command", [](Project& p) { p.slots[7].program[254].text[30] = 'z'; }},
      {"texture slot size", [](Project& p) { p.slots[253].size = 64; }},
      {"font name", [](Project& p) { std::strcpy(p.fontFile, "other.wbmp"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = std::make_unique<Project>(*a);
    // Checked before the change, so that the inequality below can only come from the change.
    EXPECT_TRUE(*b == *a);
    c.change(*b);
    EXPECT_FALSE(*b == *a);
  }
  auto copy = std::make_unique<Project>(*a);
  copy->scenes.objects[1][2].type = kTypeSphere;
  EXPECT_EQ(a->scenes.objects[1][2].type, kTypeTorus);  // the copy owns its records
}

TEST(Project, StartsAsAnEmptyProjectWithTheBundledFont) {
  const std::unique_ptr<Project> p = NewProject();
  EXPECT_EQ(p->sceneCount, 1);
  EXPECT_EQ(p->objectCount[0], 0);
  EXPECT_STREQ(p->fontFile, "micra.wbmp");
  for (const TextureSlot& s : p->slots) {
    // An empty program still ends at 1, not 0, in every slot.
    EXPECT_EQ(s.commandEnd, 1);
    EXPECT_EQ(s.size, 32);
  }
}

}  // namespace
}  // namespace terra
