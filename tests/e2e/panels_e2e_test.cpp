// The texture editor and the sample generator under a virtual X server, used with the mouse and
// the keyboard as a person would: a two-command texture built in the panel and saved as a texture
// file through the menu and the save dialog; a sample stage added and played on SDL's dummy
// sound output. Then the saved files are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "editor_session.h"
#include "platform/window_arrangement.h"
#include "test_paths.h"

namespace terra::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = EditorSession::kWidth, kHeight = EditorSession::kHeight;
// The work area under the menu bar and above the status bar, in screen pixels.
constexpr int kMenuBar = 22, kStatusBar = 24;

std::vector<std::string> Repeat(const std::string& key, int n) { return std::vector<std::string>(n, key); }

TEST(Panels, BuildATextureAndSaveItThenAddASampleStageAndPlayIt) {
  if (const std::string tool = MissingTool(); !tool.empty())
    GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  const std::string folder = test::TempFolder("panels");
  EditorSession s(folder);
  ASSERT_TRUE(s.serverUp()) << "Xvfb did not start";
  ASSERT_TRUE(s.start());
  const std::string main = s.waitForWindow("TerramoldeR v.2.4 rc3");
  ASSERT_FALSE(main.empty()) << s.log();
  ASSERT_TRUE(s.focus(main, false));
  std::this_thread::sleep_for(800ms);

  // Where the windows stand: the default arrangement of the work area, on the screen below the
  // menu bar.
  const auto places = DefaultArrangement({0, 0, kWidth, kHeight - kMenuBar - kStatusBar});
  const ScreenRect texture = places[int(WindowId::TexturePanel)];
  const ScreenRect sample = places[int(WindowId::SamplePanel)];
  // The operation list lies under the slot, type and group rows.
  const int listX = texture.left + 120, listY = kMenuBar + texture.top + 137;

  // Clouds: clicked into the operation list, found by typing its name, inserted with the
  // keyboard (the program list and the text box come before Insert); its first row's slider two
  // steps up with the arrow key.
  s.click(listX, listY);
  s.type("Clouds");
  s.keys(Repeat("Tab", 3));
  s.keys({"space"});
  s.keys(Repeat("Tab", 6));  // Change, Delete, Clear All, OK, defP, the first slider
  s.keys({"Right", "Right"});
  // Emboss after it.
  s.click(listX, listY);
  s.type("Emboss");
  s.keys(Repeat("Tab", 3));
  s.keys({"space"});
  ASSERT_TRUE(s.screenshot(folder + "1-texture.png"));

  // File, Textures, Save texture: the save dialog takes a name; ".ttx" is added.
  const size_t before = s.windows().size();
  s.keys({"alt", "Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
  ASSERT_TRUE(s.waitFor([&] { return s.windows().size() > before; })) << "no save dialog\n" << s.log();
  const std::string saved = folder + "built";
  s.type(saved);
  s.keys({"Return"});
  ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(saved + ".ttx"); })) << s.log();
  EXPECT_EQ(test::ReadFile(saved + ".ttx"),
            "texture generation log\ntsize=32;\nttype=0;\ntname=;\nClouds(42,7,64);\nEmboss();\nend\n");

  // The sample panel: Play clicked with no stage yet (it plays a second of silence), then the
  // keyboard from there to the operation list, Sinus, Add, and back to Play.
  const std::string wav = folder + "state/template.wav";
  s.click(sample.left + 383, kMenuBar + sample.top + 42);
  ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(wav); })) << s.log();
  const std::string silent = test::ReadFile(wav);
  EXPECT_EQ(silent.size(), 88'246u);
  s.keys(Repeat("Tab", 9));
  s.keys({"Down"});              // Sinus
  s.keys({"Tab", "Tab", "space"});  // the stage list, Add
  s.keys(Repeat("shift+Tab", 11));
  s.keys({"space"});  // Play
  ASSERT_TRUE(s.waitFor([&] { return test::ReadFile(wav) != silent; })) << s.log();
  const std::string sound = test::ReadFile(wav);
  ASSERT_EQ(sound.size(), 88'246u);
  int loud = 0;
  for (size_t i = 46; i + 1 < sound.size(); i += 2)
    loud += std::abs(int16_t(uint8_t(sound[i]) | uint8_t(sound[i + 1]) << 8)) > 30000;
  EXPECT_GT(loud, 1000);  // a full-amplitude sine
  ASSERT_TRUE(s.screenshot(folder + "2-sample.png"));
  ASSERT_TRUE(s.running()) << s.log();
  s.stop();
}

}  // namespace
}  // namespace terra::e2e
