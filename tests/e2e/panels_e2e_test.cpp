// The texture editor and the sample generator under a virtual X server, used with the mouse and
// the keyboard as a person would: a two-command texture built in the panel and saved as a texture
// file through the menu and the save dialog; a sample stage added and played on SDL's dummy
// sound output. Then the saved files are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/window_arrangement.h"
#include "test_paths.h"
#include "x_session.h"

namespace terra::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1600, kHeight = 1000;
// The work area under the menu bar and above the status bar, in screen pixels.
constexpr int kMenuBar = 22, kStatusBar = 24;

class PanelSession {
 public:
  explicit PanelSession(const std::string& folder) : folder_(folder), x_(kWidth, kHeight) {}
  bool serverUp() const { return x_.ok(); }

  Environment env() const {
    Environment e;
    e["DISPLAY"] = x_.display();
    e["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    e["HOME"] = folder_ + "home";
    e["LANG"] = "C.UTF-8";
    e["QT_QPA_PLATFORM"] = "xcb";
    e["TERRAMOLDER_NO_REGISTER"] = "1";
    e["TERRAMOLDER_STATE_DIR"] = folder_ + "state";
    e["SDL_AUDIODRIVER"] = "dummy";
    e["XDG_RUNTIME_DIR"] = folder_ + "runtime";
    for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      e[xdg] = folder_ + xdg;
    return e;
  }

  void start() {
    for (const char* d : {"home", "state", "runtime", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                          "XDG_CACHE_HOME"})
      std::filesystem::create_directories(folder_ + d);
    std::filesystem::permissions(folder_ + "runtime", std::filesystem::perms::owner_all);
    editor_ = Child({test::BinaryPath("bin/terramolder")}, env(), folder_ + "editor.log");
  }
  std::string log() const { return test::ReadFile(folder_ + "editor.log"); }
  bool running() { return editor_.running(); }
  void stop() { editor_.stop(); }

  std::vector<std::string> windows() {
    std::string out;
    RunProgram({"xdotool", "search", "--onlyvisible", "--class", "terramolder"}, env(), &out);
    std::vector<std::string> ids;
    for (size_t start = 0; start < out.size();) {
      const size_t end = std::min(out.find('\n', start), out.size());
      if (end > start) ids.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    return ids;
  }
  std::string title(const std::string& window) {
    std::string out;
    RunProgram({"xdotool", "getwindowname", window}, env(), &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  template <class F>
  bool waitFor(F check, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (check()) return true;
      if (!editor_.running()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return check();
  }
  void keys(const std::vector<std::string>& k) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), k.begin(), k.end());
    RunProgram(argv, env());
    std::this_thread::sleep_for(300ms);
  }
  void type(const std::string& text) {
    RunProgram({"xdotool", "type", "--delay", "30", text}, env());
    std::this_thread::sleep_for(300ms);
  }
  void click(int x, int y) {
    // No --sync: it waits for a motion, and a pointer already at the place never moves.
    RunProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", "1"}, env());
    std::this_thread::sleep_for(300ms);
  }
  bool focus(const std::string& window) {
    return RunProgram({"xdotool", "windowfocus", "--sync", window}, env()) == 0;
  }
  bool screenshot(const std::string& path) { return RunProgram({"import", "-window", "root", path}, env()) == 0; }

 private:
  std::string folder_;
  XServer x_;
  Child editor_;
};

std::vector<std::string> Repeat(const std::string& key, int n) { return std::vector<std::string>(n, key); }

TEST(Panels, BuildATextureAndSaveItThenAddASampleStageAndPlayIt) {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  const std::string folder = test::TempFolder("panels");
  PanelSession s(folder);
  ASSERT_TRUE(s.serverUp()) << "Xvfb did not start";
  s.start();
  std::string main;
  ASSERT_TRUE(s.waitFor([&] {
    for (const std::string& id : s.windows())
      if (s.title(id) == "TerramoldeR v.2.4 rc3") main = id;
    return !main.empty();
  })) << s.log();
  ASSERT_TRUE(s.focus(main));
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
