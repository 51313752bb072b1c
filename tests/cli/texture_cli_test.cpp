// terramolder-cli texture, run as a user would.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/image_file.h"
#include "test_paths.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;


const char* kHeader = "texture generation log\ntsize=64;\nttype=0;\ntname=t;\n";

TEST(TextureCli, BadInputGivesOneLineAndNonZeroExit) {
  const std::string dir = test::TempFolder("cli-bad");
  const std::string good = test::WriteFile(dir + "good.ttx", std::string(kHeader) + "Empty();\nend\n");
  const std::string notText = test::WriteFile(dir + "notes.txt", "just some notes\n");
  const std::string badSize = test::WriteFile(dir + "size.ttx", "tsize=77;\nttype=0;\ntname=;\nend\n");
  test::ExpectCliRefusals({
      {"missing file", "texture " + dir + "none.ttx -o " + dir + "o.png", "none.ttx"},
      {"not a texture text", "texture " + notText + " -o " + dir + "o.png", "not a texture text"},
      {"size outside the table", "texture " + badSize + " -o " + dir + "o.png", "tsize=77"},
      {"unwritable output", "texture " + good + " -o " + dir + "no/such/o.png", "o.png"},
      {"no output named", "texture " + good, "-o"},
      {"layer out of range", "texture " + good + " --layer 9 -o " + dir + "o.png", "--layer"},
      {"unknown option", "texture " + good + " --frobnicate -o " + dir + "o.png", "--frobnicate"},
  });
}

TEST(TextureCli, WritesTheTextureAsTheViewShowsIt) {
  const std::string dir = test::TempFolder("cli-good");
  // A red band over the first rows of the layer: the view shows row 0 at the bottom.
  const std::string path = test::WriteFile(dir + "band.ttx", std::string(kHeader) +
                                                          "Box(128,16,255,32,255,0,0);\nClearAlfa();\n"
                                                          "InvertAlfa();\nend\n");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " texture " + path + " -o " + dir + "band.png", &out), 0) << out;
  EXPECT_NE(out.find("64x64"), std::string::npos) << out;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_EQ(ReadPng(dir + "band.png", w, h, rgba), "");
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 64);
  auto at = [&](int x, int y, int c) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + c]; };
  EXPECT_EQ(at(10, 63, 0), 255);  // bottom of the picture: red
  EXPECT_EQ(at(10, 63, 2), 0);
  EXPECT_EQ(at(10, 0, 0), 0);  // top: untouched black
  EXPECT_EQ(at(10, 0, 3), 255);  // RGB only: opaque

  ASSERT_EQ(RunShell(CliPath() + " texture " + path + " --alpha -o " + dir + "a.png", &out), 0) << out;
  ASSERT_EQ(ReadPng(dir + "a.png", w, h, rgba), "");
  EXPECT_EQ(at(10, 0, 3), 0);  // the layer's alpha (255 inverted) carried unchanged

  // An earlier layer: layer 1 holds the box before the alpha changes.
  ASSERT_EQ(RunShell(CliPath() + " texture " + path + " --layer 1 --alpha -o " + dir + "l.png", &out), 0)
      << out;
  ASSERT_EQ(ReadPng(dir + "l.png", w, h, rgba), "");
  EXPECT_EQ(at(10, 63, 0), 255);
  EXPECT_EQ(at(10, 63, 3), 0);
}

}  // namespace
}  // namespace terra
