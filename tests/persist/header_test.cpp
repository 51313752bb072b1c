// The C header export: the arrays' contents and line breaks, and a header that the system C
// compiler accepts and a C program can read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "persist/header_export.h"
#include "persist/project_fixture.h"

namespace terra {
namespace {

using test::ProjectFixture;

// Cuts out the text between `start` and the first "0};" after it. The closing 0 is dropped but the
// comma before it stays, so in an array of plain numbers the commas equal the numbers without that
// 0. A missing array gives a marker text naming it, which then shows up in the failed comparison.
std::string Array(const std::string& header, const std::string& start) {
  const size_t a = header.find(start);
  if (a == std::string::npos) return "<missing " + start + ">";
  const size_t b = header.find("0};", a);
  return header.substr(a + start.size(), b - a - start.size());
}

TEST(Header, TexturesUpToTheHighestSlotReferenced) {
  struct Case {
    const char* name;
    uint8_t objectSlot;
    int32_t mapSlot;
    const char* count;
  };
  // The count is the highest referenced slot plus one: map slot 3 gives 4, object slot 5 gives 6.
  // Slot byte 255 would give 256, but the count stops at 254.
  const Case cases[] = {{"only slot 0", 0, 0, "int textures_count=1;"},
                        {"map of a used material", 0, 3, "int textures_count=4;"},
                        {"object slot 5", 5, 0, "int textures_count=6;"},
                        {"slot byte beyond the slots", 255, 0, "int textures_count=254;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture f;
    f.AddObject(0, kTypeSphere).textureSlot = c.objectSlot;
    f.materials->materials[0].displaceSlot = c.mapSlot;
    f.materials->materials[1].displaceSlot = 100;  // not used by any object: no effect
    Application& p = f.View();
    EXPECT_NE(HeaderText(p).find(c.count), std::string::npos);
  }
}

TEST(Header, TextureRecordsAndLineBreaks) {
  ProjectFixture f;
  // Referencing slot 2 makes the export cover slots 0 to 2, so the empty slot 1 between them is
  // written too.
  f.AddObject(0, kTypeSphere).textureSlot = 2;
  // Seven commands in slot 0: the LF follows the fifth operation number and counting goes on
  // into slot 2 (slot 1 is empty: three numbers).
  f.SetSlot(0, 256, "a", {{kOpInvert, {}}, {kOpInvert, {}}, {kOpBlur, {3, 1}}, {kOpInvert, {}},
                          {kOpAddNoise, {9}}, {kOpInvert, {}}, {kOpDrwTxt, {1, 2, 3}, "AB"}});
  f.SetSlot(2, 32, "b", {{kOpInvert, {}}, {kOpInvert, {}}, {kOpInvert, {}}});
  Application& p = f.View();
  const std::string header = HeaderText(p);
  // A slot starts with its command count plus one, and its third number is the size divided by 32:
  // seven commands at size 256 give 8 and 8. Breaks count operation numbers only, so the first
  // falls between AddNoise's 16 and its parameter 9. DrwTxt's text follows its parameters as
  // character codes closed by a 0.
  EXPECT_EQ(Array(header, "unsigned char tdt[]={"),
            "8,0,8,50,50,31,3,1,50,16,\n9,50,14,1,2,3,65,66,0,"  // slot 0
            "1,0,1,"                                             // slot 1, empty
            "4,0,1,50,50,50,\n");                                // slot 2: tenth number
  EXPECT_NE(header.find("int textures_count=3;\n\nint tnp[]={"), std::string::npos);
  const std::string tnp = Array(header, "int tnp[]={");
  // One number per operation, the heading at index 0 included, so an operation's number is its
  // index here.
  EXPECT_EQ(std::count(tnp.begin(), tnp.end(), ','), kTextureOperationCount);
  EXPECT_EQ(tnp.substr(0, 12), "0,4,4,2,4,2,");  // heading, Cells, Plasm, ChessField, ...
}

TEST(Header, TrackMaterialsCamerasAndGeometry) {
  ProjectFixture f;
  test::BuildDemoProject(f);
  f.track->tracks[0][999].command = kTrackSetScn;  // row 999 is not exported
  Application& p = f.View();
  const std::string header = HeaderText(p);
  const std::string track = Array(header, "unsigned char track_data[]={");
  // Rows 0 to 998 at five numbers each make 4995; row 999 would raise it to 5000.
  EXPECT_EQ(std::count(track.begin(), track.end(), ','), 999 * 5);
  EXPECT_EQ(track.substr(0, 12), "1,3,0,0,0,3,");
  const std::string materials = Array(header, "unsigned char materials[]={");
  EXPECT_EQ(materials.substr(0, materials.find('\n') + 1),
            "64,64,64,64,64,64,32,32,32,12,0,0,0,0,0,0,//mname=white;\n");
  // Lines are counted here, not commas, because each material's name follows its numbers as a
  // comment.
  EXPECT_EQ(std::count(materials.begin(), materials.end(), '\n'), 255);
  const std::string cameras = Array(header, "short int camera_data[]={");
  // Eight numbers per camera slot, the zoom first and scaled by 64: zoom 1.5 is stored as 96.
  EXPECT_EQ(cameras.substr(0, cameras.find('\n')), "64,0,0,-640,0,0,0,0,");
  EXPECT_EQ(std::count(cameras.begin(), cameras.end(), '\n'), 254);
  EXPECT_NE(header.find("//fontname:[micra.wbmp]\nshort int geo[]={3,\n10,\n"), std::string::npos);
  // The geo array ends after the modifier part; the clone part is its own array.
  EXPECT_EQ(header.find("clones\n"), std::string::npos);
  EXPECT_NE(header.find("0};\nshort int clones_data[]={"), std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 4), "0};\n");
}

TEST(Header, CompilesWithTheSystemCCompilerAndReadsBack) {
  ProjectFixture f;
  test::BuildDemoProject(f);
  Application& p = f.View();
  const std::string dir = test::TempFolder("header-cc");
  ASSERT_EQ(ExportHeader(p, dir + "demo.h"), "");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the compiler reads it. The program ORs its checks into `bad`, which is also its exit
  // status.
  std::ofstream(dir + "check.c") << R"(#include <stdio.h>
#include "demo.h"
int main(void) {
  int bad = 0;
  bad |= textures_count != 6;          /* slots 0..5 referenced */
  bad |= tdt[0] != 4 || tdt[2] != 8;   /* slot 0: 3 commands, size 256 */
  bad |= tdt[3] != 7 || tdt[4] != 40;  /* Clouds(40, ...) */
  bad |= tnp[7] != 3;                  /* Clouds takes three parameters */
  bad |= track_data[0] != 1 || track_data[1] != 3 || track_data[5] != 3;
  bad |= materials[0] != 64 || materials[9] != 12;
  bad |= camera_data[8] != 96;         /* slot 1: zoom 1.5 */
  bad |= geo[0] != 3 || geo[1] != 10;  /* three scenes, ten objects in the first */
  bad |= clones_data[12] != 2 || clones_data[13] != 3 || clones_data[14] != 640;
  printf("%s\n", bad ? "wrong" : "right");
  return bad;
}
)";
  std::string out;
  // The chained commands return 0 only if the compile succeeds and the program finds every value
  // right.
  ASSERT_EQ(test::RunShell("cd " + dir + " && cc -std=c99 -o check check.c && ./check", &out), 0) << out;
  EXPECT_NE(out.find("right"), std::string::npos) << out;
}

}  // namespace
}  // namespace terra
