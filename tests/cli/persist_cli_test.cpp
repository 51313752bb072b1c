// The pack subcommands of terramolder-cli, run as a user would.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "persist/project_fixture.h"
#include "platform/image_file.h"
#include "test_paths.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;

// The tests run the built command-line program through a shell and judge it by exit status,
// captured text and the files it writes, working in folders obtained from TempFolder. Packs come
// from this shared demo, from literal text, or from a fixture saved just before the run. ASSERT is
// used where later checks need the result, such as a successful run whose output file is then
// read. Expected numbers are hard-coded from the demo (five scenes, 27 objects in scene 2, 11
// textures), so editing it means updating them here.
const std::string kDemo = test::SourcePath("examples/demo.tsc");


TEST(PackCli, BadInputGivesOneLineAndNonZeroExit) {
  const std::string dir = test::TempFolder("cli-pack-bad");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program reads it.
  std::ofstream(dir + "broken.tsc") << "fontname:[micra.wbmp]\nsection:geometry_\n99,\n";
  // A row holds a label, the arguments and a fragment the answer must contain. Indexes start at 0,
  // so scene 5 and object 27 are the first values out of range.
  test::ExpectCliRefusals({
      {"missing pack", "stats " + dir + "none.tsc", "none.tsc"},
      {"malformed pack", "export " + dir + "broken.tsc -o " + dir + "o.h", "scene count is 99"},
      {"export without -o", "export " + kDemo, "-o"},
      {"merge with one pack", "merge " + kDemo + " -o " + dir + "m.tsc", "two packs"},
      {"merge of a malformed pack", "merge " + kDemo + " " + dir + "broken.tsc -o " + dir + "m.tsc",
       "broken.tsc"},
      {"slot beyond the slots", "texture " + kDemo + " --slot 254 -o " + dir + "t.png", "--slot"},
      {"scene beyond the pack", "mesh " + kDemo + " --scene 5 -o " + dir + "m.obj", "--scene must be 0..4"},
      {"object beyond the scene", "mesh " + kDemo + " --scene 2 --object 27 -o " + dir + "m.obj",
       "scene 2 has 27 objects"},
      {"object without a mesh", "mesh " + kDemo + " --scene 0 --object 8 -o " + dir + "m.obj", "no mesh"},
      {"unwritable output", "export " + kDemo + " -o " + dir + "no/such/o.h", "o.h"},
  });
}

TEST(PackCli, RunningOutOfMemoryIsAnAnswerNotAnAbort) {
  std::string out;
  // The limit is in KiB, about 150 MB of address space, and applies only to the shell started here
  // and its children, not to the test process.
  const int status =
      RunShell("ulimit -v 150000; " + CliPath() + " mesh " + kDemo + " -o /dev/null", &out);
  // An exact 1 is asked for because a process killed by a signal would also give a non-zero
  // status.
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(out.rfind("terramolder-cli: mesh: out of memory", 0), 0u) << out;
  // The first newline must also be the last character, which means exactly one line. On empty
  // output both sides would be npos, so the prefix check above is what rules that out.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST(PackCli, AMeshTooLargeToWriteIsRefusedAtOnceUnlessAskedFor) {
  const std::string dir = test::TempFolder("cli-pack-large");
  // Twenty cubes of full grids: some 5 GB of OBJ text.
  test::ProjectFixture f;
  for (int o = 0; o < 20; ++o) {
    ObjectRecord& cube = f.AddObject(0, kTypeCube);
    cube.gridU = cube.gridV = kMaxGrid;
  }
  ASSERT_EQ(SavePack(f.app, dir + "cubes.tsc"), "");
  const std::string path = dir + "cubes.tsc";
  std::string out;
  // Stats must accept the same pack, which shows that the refusal below concerns the size of the
  // mesh and not the file.
  ASSERT_EQ(RunShell(CliPath() + " stats " + path, &out), 0) << out;
  test::ExpectCliRefusals({{"twenty full cubes", "mesh " + path + " -o " + dir + "m.obj", "--large"}});
  // The refusal has to come before the output is opened, so not even an empty file may remain.
  EXPECT_FALSE(std::ifstream(dir + "m.obj").good());
  ASSERT_EQ(RunShell(CliPath() + " mesh " + path + " --object 3 -o " + dir + "one.obj", &out), 0) << out;
  // Six faces of 255 x 255 cells with six vertices a cell give 2340900, so one full cube still
  // passes without --large.
  EXPECT_NE(out.find("2340900 vertices"), std::string::npos) << out;
}

TEST(PackCli, ExportStatsAndMerge) {
  const std::string dir = test::TempFolder("cli-pack");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " export " + kDemo + " -o " + dir + "demo.h", &out), 0) << out;
  const std::string header = test::ReadFile(dir + "demo.h");
  EXPECT_EQ(header.rfind("unsigned char tdt[]={", 0), 0u);
  EXPECT_NE(header.find("int textures_count=11;"), std::string::npos);

  ASSERT_EQ(RunShell(CliPath() + " stats " + kDemo, &out), 0) << out;
  EXPECT_EQ(out.rfind("unused texture commands:", 0), 0u) << out;
  EXPECT_NE(out.find("unused objects:1,3,6,"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1);

  // The demo merged into itself: ten scenes, saved as a pack that loads again.
  ASSERT_EQ(RunShell(CliPath() + " merge " + kDemo + " " + kDemo + " -o " + dir + "twice.tsc", &out), 0)
      << out;
  EXPECT_NE(out.find("10 scene(s)"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  ASSERT_EQ(RunShell(CliPath() + " export " + dir + "twice.tsc -o " + dir + "twice.h", &out), 0) << out;
  // The first number of the geo array is the scene count, here 5 + 5.
  EXPECT_NE(test::ReadFile(dir + "twice.h").find("short int geo[]={10,"), std::string::npos);
}

TEST(PackCli, TextureOfAPackSlot) {
  const std::string dir = test::TempFolder("cli-pack-texture");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " texture " + kDemo + " --slot 3 -o " + dir + "logo.png", &out), 0) << out;
  EXPECT_NE(out.find("64x64, 4 command(s)"), std::string::npos) << out;
  // The summary ends with the generation time of the slot's program.
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(logo\.png in [0-9]+\.[0-9] ms\n$)"))) << out;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_EQ(ReadPng(dir + "logo.png", w, h, rgba), "");
  EXPECT_EQ(w, 64);
  // A second slot with another size shows that the dimensions follow the slot.
  ASSERT_EQ(RunShell(CliPath() + " texture " + kDemo + " --slot 0 -o " + dir + "stone.png", &out), 0) << out;
  EXPECT_NE(out.find("256x256"), std::string::npos) << out;
}

TEST(PackCli, MeshAsWavefrontObj) {
  const std::string dir = test::TempFolder("cli-pack-mesh");
  std::string out;
  // Scene 1, object 0: the 8 x 8 cube, 6 faces of 8 x 8 cells, two triangles each.
  ASSERT_EQ(RunShell(CliPath() + " mesh " + kDemo + " --scene 1 --object 0 -o " + dir + "cube.obj", &out), 0)
      << out;
  // 6 x 8 x 8 is 384 cells, hence 768 triangles; with three vertices each and none shared, that
  // makes 2304.
  EXPECT_NE(out.find("1 object(s), 2304 vertices, 768 triangles"), std::string::npos) << out;
  std::istringstream obj(test::ReadFile(dir + "cube.obj"));
  std::string line;
  int v = 0, vt = 0, vn = 0, f = 0;
  double maxAbs = 0;
  while (std::getline(obj, line)) {
    // The space after the letter keeps vt and vn lines out of this branch.
    if (line.rfind("v ", 0) == 0) {
      ++v;
      double x, y, z;
      ASSERT_EQ(std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z), 3) << line;
      maxAbs = std::max({maxAbs, std::abs(x), std::abs(y), std::abs(z)});
    }
    vt += line.rfind("vt ", 0) == 0;
    vn += line.rfind("vn ", 0) == 0;
    f += line.rfind("f ", 0) == 0;
  }
  EXPECT_EQ(v, 2304);
  EXPECT_EQ(vt, 2304);
  EXPECT_EQ(vn, 2304);
  EXPECT_EQ(f, 768);
  // A cube of size 64 (one unit) bent a little: its points stay near the unit box.
  EXPECT_GT(maxAbs, 0.9);
  // Coordinates left in raw units, 64 to one, would break this bound.
  EXPECT_LT(maxAbs, 1.6);

  // A whole scene leaves out the lights and the actions.
  ASSERT_EQ(RunShell(CliPath() + " mesh " + kDemo + " --scene 0 -o " + dir + "world.obj", &out), 0) << out;
  const std::string world = test::ReadFile(dir + "world.obj");
  EXPECT_NE(world.find("o object0_landscape\n"), std::string::npos);
  EXPECT_EQ(world.find("_sun"), std::string::npos);
  EXPECT_EQ(world.find("_fog"), std::string::npos);
}

TEST(PackCli, MeshOfASceneLayerSitsInTheWorld) {
  const std::string dir = test::TempFolder("cli-layer-mesh");
  // One sphere of radius 1 unit at x = 10 units (640), y = -5 units: the OBJ has it there.
  std::string layer = "1,\n1,\n1,\n0,\n0,\n8,\n8,\n0,\n64,\n0,\n64,\n0,\n64,\n0,\n0,\n130,\n128,\n"
                      "126,\n192,\n128,\n0,\n0,\n\n0,\n\n0,\n\n\n0,\n\nclones\n0,0,0,\n";
  // Positions are byte pairs, high byte first and offset by 128: 130,128 is (130 - 128) x 256 +
  // 128 = 640, and 126,192 is -512 + 192 = -320, or -5 units.
  std::ofstream(dir + "ball.tsl", std::ios::binary) << layer;
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " mesh " + dir + "ball.tsl -o " + dir + "ball.obj", &out), 0) << out;
  std::istringstream obj(test::ReadFile(dir + "ball.obj"));
  std::string line;
  // The bounds start inverted so that the first vertex replaces them; with no vertex read, the
  // extent stays hugely negative and the size check fails.
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  while (std::getline(obj, line)) {
    double p[3];
    // For vt and vn lines the number fails to parse right after the v, so they are skipped too.
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &p[0], &p[1], &p[2]) != 3) continue;
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  const double centre[3] = {10, -5, 0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR((lo[k] + hi[k]) / 2, centre[k], 0.05);
    // The extent is the diameter, twice the radius of 1; the tolerance leaves room for a sphere
    // built from flat cells.
    EXPECT_NEAR(hi[k] - lo[k], 2, 0.05);
  }
}

}  // namespace
}  // namespace terra
