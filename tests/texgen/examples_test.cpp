// The example textures of examples/: together they use every generator, filter and colour
// operation, and each renders through the command-line tool to a picture that shows what the
// program draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image_file.h"
#include "test_paths.h"
#include "texgen/texture_program.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;
using test::SourcePath;


std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(SourcePath("examples")))
    if (e.path().extension() == ".ttx") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The keywords of a texture text's command lines (those after the four header lines).
std::set<std::string> Keywords(const std::string& text) {
  std::set<std::string> out;
  std::istringstream lines(text);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n)
    if (n >= 4 && line.find('(') != std::string::npos) out.insert(line.substr(0, line.find('(')));
  return out;
}

TEST(Examples, TogetherUseEveryGeneratorFilterAndColourOperation) {
  const std::vector<std::string> files = ExampleFiles();
  EXPECT_GE(files.size(), 5u);
  std::set<std::string> used;
  for (const std::string& f : files) {
    const std::set<std::string> k = Keywords(test::ReadFile(f));
    used.insert(k.begin(), k.end());
  }
  for (int op = kOpCells; op < kOpSetTxBase; ++op) {
    // RenderScene draws a 3D scene, which a lone texture file has none of.
    if (IsHeading(op) || op == kOpRenderScene) continue;
    const std::string name = OperationEntry(op).name;
    EXPECT_TRUE(used.count(name)) << name << " is used by no example";
  }
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first: the layer's last row
  const uint8_t* At(int x, int top) const { return &rgba[(size_t(top) * width + x) * 4]; }
  int R(int x, int top) const { return At(x, top)[0]; }
  int G(int x, int top) const { return At(x, top)[1]; }
  int B(int x, int top) const { return At(x, top)[2]; }
  int A(int x, int top) const { return At(x, top)[3]; }
  template <class F>
  int Count(F&& pred) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += pred(x, y) ? 1 : 0;
    return n;
  }
};

// Renders an example with the CLI; the tool must succeed without warnings.
Picture Render(const std::string& example, const std::string& options = "") {
  const std::string dir = test::TempFolder("examples-" + example);
  const std::string png = dir + example + ".png";
  std::string out;
  const int status = RunShell(CliPath() + " texture " + SourcePath("examples/" + example + ".ttx") + " " +
                                  options + " -o " + png,
                              &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  Picture p;
  const std::string error = ReadPng(png, p.width, p.height, p.rgba);
  EXPECT_EQ(error, "");
  return p;
}

struct Case {
  const char* name;
  int size;
  std::function<void(const Picture&)> check;
};

const Case kCases[] = {
    {"stone", 256,
     [](const Picture& p) {
       // Brown stone (red scaled up most, blue least); the only white is the text "STONE",
       // drawn at pen (10, 20): layer rows 21..36, columns 11..90.
       long r = 0, g = 0, b = 0;
       for (int y = 0; y < 256; ++y)
         for (int x = 0; x < 256; ++x) r += p.R(x, y), g += p.G(x, y), b += p.B(x, y);
       EXPECT_GT(r, g);
       EXPECT_GT(g, b);
       auto white = [&](int x, int y) { return p.R(x, y) == 255 && p.G(x, y) == 255 && p.B(x, y) == 255; };
       EXPECT_GT(p.Count(white), 100);
       EXPECT_EQ(p.Count([&](int x, int y) {
                   const int row = 255 - y;
                   return white(x, y) && !(row >= 21 && row <= 36 && x >= 11 && x <= 90);
                 }),
                 0);
     }},
    {"space", 256,
     [](const Picture& p) {
       // A dark sky with stars, a yellow sun at layer (60, 190) and a blue planet at (170, 90).
       long sum = 0;
       for (int y = 0; y < 256; ++y)
         for (int x = 0; x < 256; ++x) sum += p.R(x, y) + p.G(x, y) + p.B(x, y);
       EXPECT_LT(sum / (256 * 256 * 3), 80);
       EXPECT_GT(p.R(60, 255 - 190), 200);
       EXPECT_GT(p.R(60, 255 - 190), p.B(60, 255 - 190) + 60);
       EXPECT_GT(p.B(170, 255 - 90), p.R(170, 255 - 90) + 60);
       // Stars, dimmed by the radial blur, far from the sun and the planet.
       EXPECT_GT(p.Count([&](int x, int y) { return x > 200 && y < 100 && p.R(x, y) > 60; }), 5);
     }},
    {"tiles", 256,
     [](const Picture& p) {
       // Cross-faded both ways last: the first and last columns and rows are equal, so the
       // texture repeats without seams.
       for (int i = 0; i < 256; ++i) {
         ASSERT_EQ(std::vector<uint8_t>(p.At(0, i), p.At(0, i) + 3), std::vector<uint8_t>(p.At(255, i), p.At(255, i) + 3)) << i;
         ASSERT_EQ(std::vector<uint8_t>(p.At(i, 0), p.At(i, 0) + 3), std::vector<uint8_t>(p.At(i, 255), p.At(i, 255) + 3)) << i;
       }
       EXPECT_GT(p.G(128, 128), p.R(128, 128) + 40);  // the red box, turned green by AdjustColor
     }},
    {"fern", 256,
     [](const Picture& p) {
       // The fern saturates green over the gradient; near the top of the view (below the rows
       // the displacement wraps in from the bottom) is the dark green end colour.
       EXPECT_GT(p.Count([&](int x, int y) { return p.G(x, y) == 255; }), 1000);
       EXPECT_LT(p.G(128, 20), 100);
       EXPECT_GT(p.G(128, 20), p.R(128, 20) + 30);
     }},
    {"fractal", 256,
     [](const Picture& p) {
       std::set<uint32_t> colours;
       for (int y = 0; y < 256; ++y)
         for (int x = 0; x < 256; ++x) colours.insert(p.R(x, y) << 16 | p.G(x, y) << 8 | p.B(x, y));
       EXPECT_GT(colours.size(), 200u);
       EXPECT_GT(p.Count([&](int x, int y) { return p.R(x, y) != p.G(x, y); }), 5000);
     }},
    {"cells", 256,
     [](const Picture& p) {
       std::set<uint32_t> colours;
       for (int y = 0; y < 256; ++y)
         for (int x = 0; x < 256; ++x) colours.insert(p.R(x, y) << 16 | p.G(x, y) << 8 | p.B(x, y));
       EXPECT_GT(colours.size(), 50u);
     }},
    {"poster", 128,
     [](const Picture& p) {
       // The picture loaded from badge.tga beside the texture file: its red triangle shows, and
       // the white text "BADGE!" at pen (4, 4): layer rows 5..20.
       EXPECT_GT(p.Count([&](int x, int y) { return p.R(x, y) > 150 && p.G(x, y) < 80 && p.B(x, y) < 80; }), 100);
       EXPECT_GT(p.Count([&](int x, int y) {
                   const int row = 127 - y;
                   return row >= 5 && row <= 20 && p.R(x, y) == 255 && p.G(x, y) == 255 && p.B(x, y) == 255;
                 }),
                 50);
     }},
};

TEST(Examples, EachRendersThroughTheCliToWhatItDraws) {
  std::set<std::string> checked;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Picture p = Render(c.name);
    ASSERT_EQ(p.width, c.size);
    ASSERT_EQ(p.height, c.size);
    c.check(p);
    checked.insert(SourcePath(std::string("examples/") + c.name + ".ttx"));
  }
  for (const std::string& f : ExampleFiles()) EXPECT_TRUE(checked.count(f)) << f << " has no check";
}

TEST(Examples, PosterAlphaIsTheInvertedBlue) {
  // CopyBlueToAlfa, ClearRGB, Mixer back from the text layer (alpha kept) and InvertAlfa.
  const Picture p = Render("poster", "--alpha");
  ASSERT_EQ(p.width, 128);
  int mismatches = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) mismatches += p.A(x, y) != 255 - p.B(x, y);
  EXPECT_EQ(mismatches, 0);
}

TEST(Examples, AMissingPictureIsWarnedAboutOnce) {
  const std::string dir = test::TempFolder("examples-missing-tga");
  const std::string ttx = dir + "missing.ttx";
  std::ofstream(ttx, std::ios::binary)
      << "texture generation log\ntsize=32;\nttype=0;\ntname=nowhere.tga;\nLoadTGA();\nLoadTGA();\nend\n";
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " texture " + ttx + " -o " + dir + "m.png", &out), 0) << out;
  size_t count = 0;
  for (size_t at = out.find("LoadTGA"); at != std::string::npos; at = out.find("LoadTGA", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << out;
  EXPECT_NE(out.find("nowhere.tga"), std::string::npos) << out;
  Picture p;
  ASSERT_EQ(ReadPng(dir + "m.png", p.width, p.height, p.rgba), "");
  EXPECT_EQ(p.Count([&](int x, int y) { return p.R(x, y) || p.G(x, y) || p.B(x, y); }), 0);
}

}  // namespace
}  // namespace terra
