// terramolder-cli render and pick, run as a user would: the picture of the view and the object
// under a pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image_file.h"
#include "test_paths.h"

namespace terra {
namespace {

const std::string kDemo = test::SourcePath("examples/demo.tsc");

TEST(RenderCli, DrawsTheViewAsA1024By768Picture) {
  const std::string dir = test::TempFolder("cli-render");
  struct Case {
    const char* name;
    const char* options;
    bool sky;  // scene 0 draws its backdrop scene first: the sky, dark at the top
  };
  const Case cases[] = {
      {"one view with the aids", "--scene 1 --camera 0", false},
      {"four views, final look, animated", "--quad --final --animate --time 1500", true},
      {"wireframe", "--scene 1 --wireframe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_EQ(test::RunShell(test::CliPath() + " render " + kDemo + " " + c.options + " -o " + dir + "f.png", &out),
              0)
        << out;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_EQ(ReadPng(dir + "f.png", w, h, rgba), "");
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    if (c.sky) {
      // Top row first: the top-left corner is the sky's dark blue, not its light horizon.
      EXPECT_LT(rgba[0], 40);
      EXPECT_GT(rgba[2], rgba[0] + 30);
    } else {
      // The frame is cleared to grey 0x78; a corner of it stays so.
      EXPECT_EQ(rgba[0], 0x78);
      EXPECT_EQ(rgba[2], 0x78);
    }
  }
}

TEST(RenderCli, PickPrintsTheObjectOrNone) {
  std::string out;
  // Scene 1 through slot 0's camera shows nothing at the view's corner.
  ASSERT_EQ(test::RunShell(test::CliPath() + " pick " + kDemo + " --scene 1 --camera 0 0 0", &out), 0) << out;
  EXPECT_EQ(out, "none\n");
}

TEST(RenderCli, RefusesWhatItCannotDraw) {
  const std::string dir = test::TempFolder("cli-render-bad");
  test::ExpectCliRefusals({
      {"render without -o", "render " + kDemo, "-o"},
      {"scene beyond the pack", "render " + kDemo + " --scene 5 -o " + dir + "f.png", "--scene"},
      {"camera beyond the slots", "render " + kDemo + " --camera 256 -o " + dir + "f.png", "--camera"},
      {"pick without a scene", "pick " + kDemo + " 1 1", "--scene"},
      {"pick outside the view", "pick " + kDemo + " --scene 0 1024 0", "X must be"},
  });
}

}  // namespace
}  // namespace terra
