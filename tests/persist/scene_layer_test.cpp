// Scene layer and single material files.
#include <gtest/gtest.h>

#include <string>

#include "persist/project_fixture.h"
#include "persist/scene_layer.h"

namespace terra {
namespace {

using test::ProjectFixture;

TEST(SceneLayer, EmptySceneIsCountEmptyLinesAndClones) {
  ProjectFixture f;
  // 23 empty column lines, one more after columns 21 and 22 and two after 23, then LF, "clones"
  // LF and the one LF that ends the clone part.
  EXPECT_EQ(SceneLayerText(f.project, f.editor.currentScene), "0,\n" + std::string(27, '\n') + "\nclones\n\n");
}

// A layer's clone part holds three numbers for each object, without coeff2, so the 77 set here
// must not show up in the text. The second object has no clone and gives 0,0,0.
TEST(SceneLayer, StoresNoCoeff2AndReadingKeepsIt) {
  ProjectFixture f;
  f.AddObject(0, kTypeSphere);
  f.AddObject(0, kTypeCube);
  f.scenes->clones[0][0] = CloneRecord{13, 1, 640, 77};
  const std::string text = SceneLayerText(f.project, f.editor.currentScene);
  const std::string clonePart = text.substr(text.find("clones\n") + 7);
  EXPECT_EQ(clonePart, "1,13,640,0,0,0,\n");  // count, type, coeff1 per object

  ProjectFixture g;
  // Each value differs from the one in the text, so the checks below can tell a field that was
  // read from one that was left alone.
  g.scenes->clones[0][0] = CloneRecord{2, 9, 5, 31};
  // The reader returns its error, so a false result means that the text was accepted.
  ASSERT_FALSE(ReadSceneLayerText(text, "a.tsl", g.editor.currentScene, g.project));
  const CloneRecord& c = g.scenes->clones[0][0];
  EXPECT_EQ(c.cloneType, 13);
  EXPECT_EQ(c.cloneCount, 1);
  EXPECT_EQ(c.coeff1, 640);
  EXPECT_EQ(c.coeff2, 31);  // kept
}

// Scene 0 of the demo has ten objects and scene 1 has five. Reading the layer lowers the count of
// scene 0 to 5 but leaves the records from index 5 on as they were.
TEST(SceneLayer, ReplacesOnlyTheCurrentScene) {
  ProjectFixture f;
  test::BuildDemoProject(f);
  f.editor.currentScene = 1;
  const std::string layer = SceneLayerText(f.project, f.editor.currentScene);

  ProjectFixture g;
  test::BuildDemoProject(g);
  g.editor.currentScene = 0;  // scene 1 of the demo goes over scene 0
  g.scenes->objects[0][7].sizeX = 4321;  // beyond the layer's 5 objects: kept
  ASSERT_FALSE(ReadSceneLayerText(layer, "s.tsl", g.editor.currentScene, g.project));
  EXPECT_EQ(g.project.sceneCount, 3);
  EXPECT_EQ(g.project.objectCount[0], 5);
  EXPECT_EQ(g.project.objectCount[1], 5);
  EXPECT_EQ(g.scenes->objects[0][0].type, kTypeCube);
  // The loft's three modifiers replace the four that object 1 had in the demo's scene 0.
  EXPECT_EQ(g.scenes->stacks[0][1].count, 3);
  EXPECT_EQ(g.scenes->objects[0][7].sizeX, 4321);
  EXPECT_EQ(g.scenes->objects[1][0].type, kTypeCube);  // scene 1 untouched

  // A malformed layer changes nothing.
  const int16_t before = g.scenes->objects[0][0].sizeX;
  // The count promises three objects, but the first column ends after two values, so object 2,
  // counted from 0, is the one named. The count was already parsed by then and must still not
  // reach the project.
  const auto refused = ReadSceneLayerText("3,\n1,1,", "bad.tsl", g.editor.currentScene, g.project);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("bad.tsl: scene layer, object 2: repeatU"), std::string::npos)
      << refused->message;
  EXPECT_EQ(g.project.objectCount[0], 5);
  EXPECT_EQ(g.scenes->objects[0][0].sizeX, before);
}

// Colours are stored as whole 64ths: 0.3 * 64 = 19.2 gives 19, and 0.99 * 64 = 63.36 gives 63. The
// ambient numbers 9, 31 and 16 come from the halved diffuse that Material() sets.
TEST(MaterialFile, RoundTripRoundsDown) {
  ProjectFixture f;
  f.editor.currentMaterial = 9;
  MaterialRecord& m = f.Material(9, 0.3f, 0.99f, 0.5f, 7.9f, "amber");
  m.stage2Type = 4;
  const std::string text = MaterialFileText(f.project, f.editor.currentMaterial);
  EXPECT_EQ(text, "19,63,32,64,64,64,9,31,16,7,0,0,0,0,4,0,mname=amber;\n");

  ProjectFixture g;
  // The file carries no material number, so what was written from 9 lands in the reader's current
  // material.
  g.editor.currentMaterial = 200;
  ASSERT_FALSE(ReadMaterialFileText(text, "a.tmt", g.editor.currentMaterial, g.project));
  const MaterialRecord& back = g.materials->materials[200];
  EXPECT_FLOAT_EQ(back.material.diffuse.r, 19 / 64.0f);
  EXPECT_FLOAT_EQ(back.material.diffuse.g, 63 / 64.0f);
  EXPECT_FLOAT_EQ(back.material.power, 7);
  EXPECT_EQ(back.stage2Type, 4);
  EXPECT_STREQ(back.materialName, "amber");

  const auto refused = ReadMaterialFileText("1,2,3,", "b.tmt", g.editor.currentMaterial, g.project);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("b.tmt: material: specular red"), std::string::npos) << refused->message;
  EXPECT_STREQ(g.materials->materials[200].materialName, "amber");
}

}  // namespace
}  // namespace terra
