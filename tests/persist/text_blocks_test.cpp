// The shared text blocks: the layout's encodings byte for byte, and readers that refuse what does
// not fit the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persist/project_fixture.h"
#include "persist/text_blocks.h"

namespace terra {
namespace {

using test::ProjectFixture;

// Splits at each LF and keeps empty lines, so an index into the result is a line position in the
// block. Text after the last LF is dropped: "a\n\nb" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) break;
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

TEST(GeometryBlock, OneEmptySceneIsCountsAndEmptyLines) {
  ProjectFixture f;
  std::string out;
  WriteGeometryBlock(f.project, -1, out);
  // "1," "0,", 23 empty column lines with one more after columns 21, 22 and 23, the LF before
  // the modifier part, the scene's modifier LF, then LF "clones" LF and the scene's clone LF.
  EXPECT_EQ(out, "1,\n0,\n" + std::string(26, '\n') + "\n" + "\n" + "\nclones\n" + "\n");
}

// Every 16-bit value is written as two numbers in neighbouring columns, the high part first. With
// one scene and one object each column is a single line, which lets the test pick a column by line
// index.
TEST(GeometryBlock, EncodesSizesAndPositionsAsTheLayoutDoes) {
  struct Case {
    const char* name;
    int16_t ObjectRecord::*field;
    int16_t value;
    int highLine;  // 1-based column line of the object part
    const char *high, *low;
  };
  // Positions are shifted by 32768 and split into unsigned bytes: -1 becomes 32767, which is 127 *
  // 256 + 255. Sizes are divided by 256 with truncation towards zero, and both parts keep the
  // sign: -300 is -1 * 256 - 44, and -1 is 0 and -1. The two schemes are not interchangeable,
  // since a size of 0 is 0,0 while a position of 0 is 128,0.
  const Case cases[] = {
      {"position -1", &ObjectRecord::x, -1, 15, "127,", "255,"},
      {"position 0", &ObjectRecord::y, 0, 17, "128,", "0,"},
      {"position -32768", &ObjectRecord::z, -32768, 19, "0,", "0,"},
      {"position 32767", &ObjectRecord::x, 32767, 15, "255,", "255,"},
      {"size -300", &ObjectRecord::sizeX, -300, 7, "-1,", "-44,"},
      {"size 300", &ObjectRecord::sizeY, 300, 9, "1,", "44,"},
      {"size -32768", &ObjectRecord::sizeZ, -32768, 11, "-128,", "0,"},
      {"size -1", &ObjectRecord::sizeX, -1, 7, "0,", "-1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture f;
    ObjectRecord& o = f.AddObject(0, kTypeSphere);
    o.*c.field = c.value;
    std::string out;
    WriteGeometryBlock(f.project, -1, out);
    const std::vector<std::string> lines = Lines(out);
    // lines[0] scene count, lines[1] object count, lines[1 + k] column k
    EXPECT_EQ(lines[1 + c.highLine], c.high);
    EXPECT_EQ(lines[2 + c.highLine], c.low);

    // Reading takes two steps: ReadGeometryBlock fills a stage and is given no project, then
    // CommitGeometry copies the stage into one. A refused block therefore ends before the project
    // is involved.
    ProjectFixture back;
    TextReader r;
    r.text = out;
    GeometryStage stage;
    ASSERT_TRUE(ReadGeometryBlock(r, stage)) << r.error;
    CommitGeometry(stage, back.project);
    EXPECT_EQ(back.scenes->objects[0][0].*c.field, c.value);
  }
}

// The round trip runs over all three demo scenes, including the empty one, and also checks that
// the commit writes no further than the counts in the file.
TEST(GeometryBlock, ReadsBackEveryRecordAndKeepsWhatTheFileDoesNotHold) {
  ProjectFixture f;
  test::BuildDemoProject(f);
  std::string out;
  WriteGeometryBlock(f.project, -1, out);

  ProjectFixture back;
  // The demo's stack for this object has 4 modifiers and its scene 0 has 10 objects, so index 10
  // here and index 200 below lie outside what the block holds.
  back.scenes->stacks[0][1].modifiers[10].p1 = 99;  // beyond the stack's count: kept
  back.scenes->objects[0][200].gridU = 7;           // beyond the scene's count: kept
  TextReader r;
  r.text = out;
  GeometryStage stage;
  ASSERT_TRUE(ReadGeometryBlock(r, stage)) << r.error;
  EXPECT_TRUE(stage.clonesRead);
  CommitGeometry(stage, back.project);
  EXPECT_EQ(back.project.sceneCount, 3);
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(back.project.objectCount[s], f.project.objectCount[s]);
    for (int o = 0; o < f.project.objectCount[s]; ++o) {
      SCOPED_TRACE("scene " + std::to_string(s) + " object " + std::to_string(o));
      const ObjectRecord &a = f.scenes->objects[s][o], &b = back.scenes->objects[s][o];
      // Objects are compared as raw bytes, so a field of the record that the block fails to carry
      // shows up here once the demo gives it a value of its own. Modifiers and clones are compared
      // field by field, and a new field there has to be added to the tuples.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
      ASSERT_EQ(back.scenes->stacks[s][o].count, f.scenes->stacks[s][o].count);
      for (int k = 0; k < f.scenes->stacks[s][o].count; ++k) {
        const ModifierRecord &m = f.scenes->stacks[s][o].modifiers[k], &n = back.scenes->stacks[s][o].modifiers[k];
        EXPECT_EQ(std::make_tuple(m.mx, m.my, m.mz, m.p2, m.p1, m.kind),
                  std::make_tuple(n.mx, n.my, n.mz, n.p2, n.p1, n.kind));
      }
      const CloneRecord &c = f.scenes->clones[s][o], &d = back.scenes->clones[s][o];
      EXPECT_EQ(std::make_tuple(c.cloneType, c.cloneCount, c.coeff1, c.coeff2),
                std::make_tuple(d.cloneType, d.cloneCount, d.coeff1, d.coeff2));
    }
  }
  EXPECT_EQ(back.scenes->stacks[0][1].modifiers[10].p1, 99);
  EXPECT_EQ(back.scenes->objects[0][200].gridU, 7);
}

TEST(GeometryBlock, RefusesWhatDoesNotFitTheTables) {
  struct Case {
    const char* name;
    std::string text;
    const char* mention;
  };
  const std::string emptyColumns(26, '\n');
  // Each text stops at or soon after the thing refused, and only a fragment of the message is
  // compared. In the last case two objects are announced but only object 0 has its repeatU, so the
  // error names object 1.
  const Case cases[] = {
      {"no scenes", "0,\n", "scene count is 0"},
      {"65 scenes", "65,\n", "scene count is 65"},
      {"256 objects", "1,\n256,\n", "object count is 256"},
      {"not a number", "x,\n", "scene count: expected a number"},
      {"no comma", "1\n0,\n", "expected \",\""},
      {"beyond 32 bits", "99999999999,\n", "out of range"},
      {"cut short", "1,\n2,\n1,", "object 1: repeatU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader r;
    r.text = c.text;
    GeometryStage stage;
    EXPECT_FALSE(ReadGeometryBlock(r, stage));
    EXPECT_NE(r.error.find(c.mention), std::string::npos) << r.error;
  }
  // A stack longer than 64 modifiers.
  ProjectFixture f;
  f.AddObject(0, kTypeSphere);
  f.AddModifier(0, 0, kModMove, {12345});
  std::string out;
  WriteGeometryBlock(f.project, -1, out);
  // The leading LF ties the match to the start of a line, so the 1 is the whole count and not the
  // tail of a longer number. If nothing is found, npos + 1 wraps to 0, which the next check
  // catches.
  const size_t mods = out.find("\n1,12345,") + 1;  // the object's modifier count
  ASSERT_NE(mods, 0u);
  // Replaces the two characters "1," so that the count becomes 65 while the single modifier's
  // values stay behind it. The count must be refused by itself, before the reader looks for the
  // other modifiers.
  out.replace(mods, 2, "65,");
  TextReader r;
  r.text = out;
  GeometryStage stage;
  EXPECT_FALSE(ReadGeometryBlock(r, stage));
  EXPECT_NE(r.error.find("modifier count is 65"), std::string::npos) << r.error;
}

// A refusal names the place in full: scene, object, modifier and field, each read's name made
// only when it fails.
TEST(GeometryBlock, RefusalsNameTheSceneTheObjectTheModifierAndTheField) {
  ProjectFixture f;
  f.AddObject(0, kTypeSphere);
  for (int o = 0; o < 3; ++o) f.AddObject(1, kTypeSphere);
  // Unusual values serve as markers: each one can be found in the written text and leads to a
  // known field. The modifier values go in as mx, my, mz, p2, p1, so 1003 is z and 1005 is p1 of
  // modifier 1.
  f.scenes->objects[1][2].repeatU = 201;
  f.AddModifier(1, 2, kModMove, {901, 902, 903, 904, 905});
  f.AddModifier(1, 2, kModMove, {1001, 1002, 1003, 1004, 1005});
  f.scenes->clones[1][1] = {7, 2, 2001, 2002};
  std::string good;
  WriteGeometryBlock(f.project, -1, good);
  struct Case {
    const char* written;  // a text that occurs once in the block, at the start of a number
    const char* instead;
    std::string error;    // without the line, which follows
  };
  // "2,901," is the modifier count of object 2 followed by its first modifier's first value; 2
  // alone would occur in many places. Indices in the messages count from 0.
  const Case cases[] = {
      {"201,", "x,", "geometry: scene 1, object 2: repeatU: expected a number"},
      {"2,901,", "x,901,", "modifiers: scene 1, object 2: modifier count: expected a number"},
      {"2,901,", "65,901,", "modifiers: scene 1, object 2: modifier count is 65, outside 0..64"},
      {"1003,", "x,", "modifiers: scene 1, object 2, modifier 1: z: expected a number"},
      {"1005,", "1005;", "modifiers: scene 1, object 2, modifier 1: p1: expected \",\" after the number"},
      {"2002,", "x,", "clones: scene 1, object 1: coeff2: expected a number"},
      {"2001,", "99999999999,",
       "clones: scene 1, object 1: coeff1: 99999999999 is out of range (-2147483648..2147483647)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const size_t at = good.find(c.written);
    ASSERT_NE(at, std::string::npos);
    // A second match would mean that the replacement might hit another field, and the expected
    // place would then be wrong.
    ASSERT_EQ(good.find(c.written, at + 1), std::string::npos);
    std::string text = good;
    text.replace(at, std::strlen(c.written), c.instead);
    // The expected line is one more than the LFs before the changed number. The replacement leaves
    // the text before that position as it was, so the position still holds.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    TextReader r;
    r.text = text;
    auto stage = std::make_unique<GeometryStage>();
    EXPECT_FALSE(ReadGeometryBlock(r, *stage));
    EXPECT_EQ(r.error, c.error + " (line " + std::to_string(line) + ")");
  }
}

// The reader's messages name the line of the thing wrong and repeat the number as the file
// holds it, not as it was saturated or reduced.
TEST(TextReader, MessagesNameTheLineAndRepeatTheNumberAsWritten) {
  enum Kind { kNumber, kBounded, kShort, kByte };
  struct Case {
    const char* name;
    std::string text;
    Kind kind;
    const char* error;
  };
  // Blank lines and spaces before a number are skipped, and the line reported is the number's own.
  // A short or byte beyond 32 bits is reported with the 32-bit range, not with its own narrower
  // one. The run of 60 digits is cut in the message and followed by its full length.
  const Case cases[] = {
      {"beyond 32 bits", "\n\n  99999999999999999999,", kNumber,
       "n: 99999999999999999999 is out of range (-2147483648..2147483647) (line 3)"},
      {"below 32 bits", "1,\n-2147483649,", kShort,
       "n: -2147483649 is out of range (-2147483648..2147483647) (line 2)"},
      {"a byte beyond 32 bits", "1,\n\n4294967296,", kByte,
       "n: 4294967296 is out of range (-2147483648..2147483647) (line 3)"},
      {"outside the bounds, signed and padded", "1,\n+070,", kBounded,
       "n is +070, outside 0..64 (line 2)"},
      {"no comma after it", "1,\n7;", kNumber, "n: expected \",\" after the number (line 2)"},
      {"a run of digits", "1," + std::string(60, '9') + ",", kNumber,
       "n: 9999999999999999999999999999999999999999... (60 characters) is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader r;
    r.text = c.text;
    bool ok = true;
    // Most texts start with a valid 1, so the failure comes on the second read; the loop stops at
    // the first refusal, which keeps its message for the check.
    for (int i = 0; i < 2 && ok; ++i) {
      int32_t v = 0;
      int16_t h = 0;
      uint8_t b = 0;
      switch (c.kind) {
        case kNumber:
          ok = r.Number(v, "n");
          break;
        case kBounded:
          ok = r.Bounded(v, 0, 64, "n");
          break;
        case kShort:
          ok = r.Short(h, "n");
          break;
        case kByte:
          ok = r.Byte(b, "n");
          break;
      }
    }
    EXPECT_FALSE(ok);
    // Finding the text at position 0 is a starts-with test. The last case needs it, because its
    // expected text ends before the range and the line.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
  }
  TextReader r;
  r.text = "a\nb\n\nc";
  const int want[] = {1, 1, 2, 2, 3, 4, 4};
  for (size_t at = 0; at < 7; ++at) EXPECT_EQ(r.LineAt(at), want[at]) << at;
}

// The line holds diffuse, specular, ambient and power, in that order, then the displacement slot
// and depth and the type and slot of both stages. Truncation shows in 0.3 * 64 = 19.2, written as
// 19, and in the power 12.7, written as 12.
TEST(MaterialLine, WritesColoursTimes64AndPowerTruncated) {
  MaterialRecord m;
  m.material.diffuse = {1.0f, 0.5f, 0.3f, 0};
  m.material.specular = {0.25f, 0, 1.0f, 0};
  m.material.ambient = {0, 0.75f, 0, 0};
  m.material.power = 12.7f;
  m.displaceSlot = 4;
  m.displaceDepth = -20;
  m.stage1Type = 10;
  m.stage1Slot = 3;
  m.stage2Type = 7;
  m.stage2Slot = 2;
  std::snprintf(m.materialName, sizeof m.materialName, "%s", "gold leaf");
  std::string out;
  WriteMaterialLine(m, out);
  EXPECT_EQ(out, "64,32,19,16,0,64,0,48,0,12,4,-20,10,3,7,2,mname=gold leaf;\n");

  MaterialRecord back;
  TextReader r;
  r.text = out;
  ASSERT_TRUE(ReadMaterialLine(r, back, "m")) << r.error;
  // The reader must also take the LF after the semicolon, so that the next read starts on a new
  // line.
  EXPECT_EQ(r.pos, out.size());
  // Colours come back rounded down to 1/64, the power to an integer.
  EXPECT_FLOAT_EQ(back.material.diffuse.b, 19 / 64.0f);
  EXPECT_FLOAT_EQ(back.material.power, 12.0f);
  EXPECT_EQ(back.displaceDepth, -20);
  EXPECT_EQ(back.stage1Type, 10);
  EXPECT_STREQ(back.materialName, "gold leaf");
}

TEST(MaterialLine, CutsLongNamesAndRefusesBrokenLines) {
  const std::string numbers = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,";
  {
    TextReader r;
    const std::string text = numbers + "mname=" + std::string(150, 'n') + ";\n";
    r.text = text;
    MaterialRecord m;
    ASSERT_TRUE(ReadMaterialLine(r, m, "m")) << r.error;
    // An overlong name is no error: the first 99 characters are kept and the rest up to the
    // semicolon is dropped.
    EXPECT_EQ(std::string(m.materialName), std::string(99, 'n'));
  }
  struct Case {
    const char* name;
    std::string text;
    const char* mention;
  };
  // The semicolon must come before the line ends, so a name cannot run on into the next line. The
  // map slot is the eleventh number. With only fifteen numbers the reader meets "mname=" where the
  // sixteenth, the stage-2 slot, should be.
  const Case cases[] = {
      {"no terminator", numbers + "mname=abc", "no \";\""},
      {"name over two lines", numbers + "mname=abc\n;\n", "on its line"},
      {"no mname", numbers + "abc;\n", "\"mname=\" missing"},
      {"map slot beyond the slots", "1,2,3,4,5,6,7,8,9,10,300,12,13,14,15,16,mname=;\n",
       "displacement map is 300"},
      {"fifteen numbers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,mname=;\n", "stage-2 slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader r;
    r.text = c.text;
    MaterialRecord m;
    EXPECT_FALSE(ReadMaterialLine(r, m, "m"));
    EXPECT_NE(r.error.find(c.mention), std::string::npos) << r.error;
  }
}

TEST(CameraBlock, WritesZoomAndRollScaledAndReadsThemBack) {
  ProjectFixture f;
  // The order in memory is eye, three more coordinates, roll, zoom. The file puts zoom first and
  // roll last: 1.5 * 64 = 96 and 0.5 * 100 = 50. The coordinates lose their fraction towards zero,
  // so 10.9 becomes 10 and -20.5 becomes -20.
  const double cam[8] = {10.9, -20.5, 30, 1, 2, 3, 0.5, 1.5};
  std::memcpy(f.cameras->slots[1], cam, sizeof cam);
  std::string out;
  WriteCameraBlock(*f.cameras, out);
  const std::vector<std::string> lines = Lines(out);
  // The heading line is followed by one line for each slot, so slot k stands at lines[k + 1].
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(lines[0], "camera_");
  EXPECT_EQ(lines[1], "0,0,0,0,0,0,0,0,");
  EXPECT_EQ(lines[2], "96,10,-20,30,1,2,3,50,");

  ProjectFixture back;
  // Starts from a slot other than 0, so that the change to slot 0 can be seen after the pack is
  // applied.
  back.editor.currentCameraSlot = 7;
  TextReader r;
  r.text = out;
  ASSERT_TRUE(ReadCameraBlock(r, *back.cameras)) << r.error;
  ApplyLoadedPack(back.app, false);  // applying the read project makes slot 0 the camera
  EXPECT_DOUBLE_EQ(back.cameras->slots[1][kCamZoom], 1.5);
  EXPECT_DOUBLE_EQ(back.cameras->slots[1][kCamRoll], 0.5);
  EXPECT_DOUBLE_EQ(back.cameras->slots[1][kCamEyeX], 10);
  EXPECT_EQ(back.editor.currentCameraSlot, 0);
  EXPECT_DOUBLE_EQ(back.editor.camera[kCamZoom], 0);  // slot 0 became the current camera
}

}  // namespace
}  // namespace terra
