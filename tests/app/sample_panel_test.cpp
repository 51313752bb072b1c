// The sample generator panel driven through the editor's entry points: the rows and their
// clamping, the stage list, the waveform display, the file buttons and Play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor.h"
#include "app/sample_editor.h"
#include "platform/ui.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"
#include "test_paths.h"

namespace terra {
namespace {

using namespace sample_panel;
constexpr WindowId P = WindowId::SamplePanel;

struct SamplePanelTest : ::testing::Test {
  HeadlessUi ui;
  Application app;
  void SetUp() override {
    StartOptions o;
    o.programFolder = test::BinaryPath("bin/");
    o.withDevice = false;
    StartUp(app, ui, o);
    ASSERT_NE(app.samples, nullptr);  // made by start-up with the panel
  }
  void TearDown() override {
    StopSample(app);
    EXPECT_TRUE(ui.unknownControls.empty()) << ui.unknownControls[0];
  }
  SampleWorkspace& ws() { return *app.samples; }
  int Count() { return ws().stageCount[ws().currentSlot]; }
  void Click(int c) { PanelControl(app, P, c, ControlEvent::Clicked); }
  void Select(int c, int item, ControlEvent e = ControlEvent::Selected) {
    ui.SelectItem(P, c, item);
    PanelControl(app, P, c, e);
  }
  void Type(int c, const std::string& text) {
    ui.SetText(P, c, text);
    PanelControl(app, P, c, ControlEvent::Edited);
  }
  // A trackbar's steps are taken at once; the stage runs and the display is drawn at the next
  // idle tick.
  void Slide(int c, int position) {
    ui.SetPosition(P, c, position);
    PanelControl(app, P, c, ControlEvent::Moved);
    Idle(app, 0);
  }
  void Add(int code) {
    ui.SelectItem(P, kOperations, code);
    Click(kAdd);
  }
  // The program by operation names, first stage first: "Sinus Saw Noise".
  std::string Stages() {
    std::string out;
    for (int s = 0; s < Count(); ++s)
      out += std::string(s ? " " : "") + SampleOperationEntry(ws().programs[ws().currentSlot].stage[s].operation)->name;
    return out;
  }
  // Current stage, selected row and the row's stage agree.
  void ExpectAgreeing(int stage) {
    EXPECT_EQ(ws().currentStage, stage);
    EXPECT_EQ(ui.SelectedItem(P, kStages), stage >= 0 ? Count() - 1 - stage : -1);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const Row& r : kRows)
      if (ui.ControlVisible(P, r.trackbar)) out.push_back(ui.Text(P, r.label) + "=" + ui.Text(P, r.edit));
    return out;
  }
};

TEST_F(SamplePanelTest, SinusShowsItsDefaultsWithTheirLabelsAndTypedValuesStayInRange) {
  EXPECT_EQ(ui.Items(P, kOperations).size(), 43u);
  EXPECT_EQ(ui.Items(P, kOperations)[36], "qor_LP_Filter");
  Add(sample_op::Noise);
  Select(kOperations, sample_op::Sinus);
  const SampleStage& st = ws().programs[0].stage[0];
  EXPECT_EQ(st.operation, sample_op::Sinus);
  EXPECT_EQ((std::vector<int32_t>{st.p[0], st.p[1], st.p[2]}), (std::vector<int32_t>{440, 255, 0}));
  // The labels are the Cyrillic words of the table, as UTF-8 for the window.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"частота=440", "амплитуда=255", "фаза=0"}));
  EXPECT_FALSE(ui.ControlVisible(P, kRows[3].edit));
  EXPECT_EQ(ui.Text(P, kName), "Sinus");
  EXPECT_EQ(ui.Items(P, kStages), (std::vector<std::string>{"00:Sinus(440,255,0)"}));
  const auto* display = ui.FindControl(P, kDisplay);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->imageWidth, 300);
  EXPECT_EQ(display->imageHeight, 120);
  int lit = 0;
  for (uint32_t px : display->image) lit += px == 0xFFu;
  EXPECT_GT(lit, 300);  // a full-amplitude sine fills much of the display

  struct Case {
    const char* name;
    const char* typed;
    int32_t want;
  };
  const Case cases[] = {{"above the maximum", "2000", 1760}, {"letters", "abc", 0},
                        {"below zero", "-3", 0}, {"in range", "880", 880}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(kRows[0].edit, c.typed);
    EXPECT_EQ(st.p[0], c.want);
    EXPECT_EQ(ui.Text(P, kRows[0].edit), std::to_string(c.want));
    EXPECT_EQ(ui.Position(P, kRows[0].trackbar), c.want);
  }
  EXPECT_EQ(ui.Items(P, kStages), (std::vector<std::string>{"00:Sinus(880,255,0)"}));
  Type(kRows[1].edit, "255");
  Click(kRows[1].plus);
  EXPECT_EQ(st.p[1], 255);
  Click(kRows[1].minus);
  EXPECT_EQ(st.p[1], 254);
  Type(kRows[2].edit, "0");
  Click(kRows[2].minus);
  EXPECT_EQ(st.p[2], 0);

  // A trackbar sets its parameter; the quieter stage draws shorter columns.
  const std::vector<uint32_t> loud = ui.FindControl(P, kDisplay)->image;
  Slide(kRows[1].trackbar, 64);
  EXPECT_EQ(st.p[1], 64);
  EXPECT_EQ(ui.Text(P, kRows[1].edit), "64");
  EXPECT_EQ(ui.Items(P, kStages), (std::vector<std::string>{"00:Sinus(880,64,0)"}));
  int before = 0, after = 0;
  for (uint32_t px : loud) before += px != 0;
  for (uint32_t px : ui.FindControl(P, kDisplay)->image) after += px != 0;
  EXPECT_LT(after, before / 2);
}

TEST_F(SamplePanelTest, ZoomAndScrollFollowTheirTrackbars) {
  Slide(kZoom, 160);
  EXPECT_EQ(app.sampleEditor->zoom, 20'736);  // 81 positions a column
  Slide(kScroll, 255);
  EXPECT_EQ(app.sampleEditor->scroll, 37'485);  // 255 * 44100 / 300
  Slide(kZoom, 0);
  EXPECT_EQ(app.sampleEditor->zoom, 256);
}

TEST_F(SamplePanelTest, RedrawDrawsEveryOtherSampleOfTheCurrentStage) {
  // A stage that does nothing when run (code 99), over an area filled by hand; a display of
  // 4 columns and 2 x 4 rows.
  SampleEditor& ed = *app.sampleEditor;
  ed.width = 4;
  ed.halfHeight = 4;
  ws().stageCount[0] = 1;
  ws().programs[0].stage[0].operation = 99;
  ws().currentStage = 0;
  int16_t* area = StageArea(ws(), 0, ws().length[0]);
  ASSERT_NE(area, nullptr);
  // Positions 2q are read; the odd ones between them must not show.
  const int16_t samples[8] = {32767, -32768, -32768, 32767, 16384, -32768, -8192, 32767};
  std::copy(std::begin(samples), std::end(samples), area);
  RedrawWaveform(app);
  // v = trunc(s * 4 / 32768): 3, -4, 2, -1. Up from the middle row H = 4 (counted from the
  // bottom) v - 1 pixels, down from it |v| - 1 pixels.
  const uint32_t X = 0xFFu, _ = 0;
  const std::vector<uint32_t> want = {
      _, _, _, _,  // row 7 (top)
      _, _, _, _,  // row 6
      X, _, _, _,  // row 5: column 0, v = 3
      X, X, X, _,  // row 4 = H
      _, X, _, _,  // row 3: column 1, v = -4
      _, X, _, _,  // row 2
      _, _, _, _,  // row 1
      _, _, _, _,  // row 0 (bottom)
  };
  const auto* display = ui.FindControl(P, kDisplay);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->imageWidth, 4);
  ASSERT_EQ(display->imageHeight, 8);
  EXPECT_EQ(display->image, want);

  // Positions past the length read as silence; at the length itself the position is 2L.
  ed.scroll = ws().length[0] - 1;
  area[2 * (ws().length[0] - 1)] = 32767;
  area[2 * ws().length[0]] = -32768;
  RedrawWaveform(app);
  const std::vector<uint32_t> tail = {_, _, _, _, _, _, _, _, X, _, _, _, X, X, _, _,
                                      _, X, _, _, _, X, _, _, _, _, _, _, _, _, _, _};
  EXPECT_EQ(ui.FindControl(P, kDisplay)->image, tail);
}

TEST_F(SamplePanelTest, AddDelUpDownKeepTheCurrentStageAndTheSelectedRowAgreeing) {
  Add(sample_op::Sinus);
  Add(sample_op::Noise);
  EXPECT_EQ(Stages(), "Sinus Noise");
  ExpectAgreeing(1);
  // With stage 0 selected, Add puts the new stage after it and moves Noise on instead of
  // overwriting it.
  Select(kStages, 1);
  ExpectAgreeing(0);
  Add(sample_op::Saw);
  EXPECT_EQ(Stages(), "Sinus Saw Noise");
  ExpectAgreeing(1);
  EXPECT_EQ(ui.Items(P, kStages),
            (std::vector<std::string>{"02:Noise(440,255)", "01:Saw(440,255,0)", "00:Sinus(440,255,0)"}));

  Click(kUp);  // Saw one place later
  EXPECT_EQ(Stages(), "Sinus Noise Saw");
  ExpectAgreeing(2);
  Click(kUp);  // already last
  EXPECT_EQ(Stages(), "Sinus Noise Saw");
  Click(kDown);
  EXPECT_EQ(Stages(), "Sinus Saw Noise");
  ExpectAgreeing(1);
  Select(kStages, 2);
  Click(kDown);  // already first
  EXPECT_EQ(Stages(), "Sinus Saw Noise");
  ExpectAgreeing(0);

  // A double click adds too; its first click, a selection, leaves the current stage as it was.
  Select(kOperations, sample_op::Reverse);
  EXPECT_EQ(Stages(), "Reverse Saw Noise");
  PanelControl(app, P, kOperations, ControlEvent::DoubleClicked);
  EXPECT_EQ(Stages(), "Sinus Reverse Saw Noise");
  ExpectAgreeing(1);

  // Del: the stage before the deleted one is current and its row selected.
  Select(kStages, 1);  // stage 2, Saw
  Click(kDel);
  EXPECT_EQ(Stages(), "Sinus Reverse Noise");
  ExpectAgreeing(1);
  EXPECT_EQ(ui.Text(P, kName), "Reverse");
  Select(kStages, 2);  // stage 0
  Click(kDel);
  EXPECT_EQ(Stages(), "Reverse Noise");
  ExpectAgreeing(0);
  Select(kStages, -1);
  Click(kDel);  // no row: the last stage goes
  EXPECT_EQ(Stages(), "Reverse");
  ExpectAgreeing(0);
  Click(kDel);
  EXPECT_EQ(Count(), 0);
  ExpectAgreeing(-1);
  Click(kDel);  // nothing left to delete
  EXPECT_EQ(Count(), 0);

  // Slots keep their programs; the last stage of a slot becomes current on arriving.
  Add(sample_op::Square);
  Click(kNext);
  EXPECT_EQ(ui.Text(P, kSlot), "1");
  ExpectAgreeing(-1);
  Add(sample_op::Triangle);
  Add(sample_op::Saw);
  Click(kPrevious);
  EXPECT_EQ(Stages(), "Square");
  Type(kSlot, "1");
  EXPECT_EQ(Stages(), "Triangle Saw");
  ExpectAgreeing(1);
}

TEST_F(SamplePanelTest, AddAndDoubleClickRefuseToGoPastTheStageLimit) {
  // At ten seconds the stage block holds 29 stages.
  SampleStage setSize;
  setSize.operation = sample_op::SetSize;
  setSize.p[0] = 100;
  ws().programs[0].stage[0] = setSize;
  for (int s = 1; s < 29; ++s) ws().programs[0].stage[s].operation = sample_op::Invert;
  ws().stageCount[0] = 29;
  ws().length[0] = kMaxSampleLength;
  RefreshSamplePanel(app);
  Add(sample_op::Sinus);
  EXPECT_EQ(Count(), 29);
  EXPECT_NE(ui.statusText.find("No stage added"), std::string::npos) << ui.statusText;
  Select(kOperations, sample_op::Sinus, ControlEvent::DoubleClicked);
  EXPECT_EQ(Count(), 29);
  EXPECT_EQ(ws().programs[0].stage[28].operation, sample_op::Invert);  // nothing moved
  EXPECT_EQ(ws().programs[0].stage[29].operation, 0);

  // At one second a program's 256 records are the limit.
  ws().stageCount[1] = 256;
  Click(kNext);
  Add(sample_op::Sinus);
  EXPECT_EQ(Count(), 256);
}

TEST_F(SamplePanelTest, FileButtonsSaveAndLoadThroughTheDialogs) {
  const std::string folder = test::TempFolder("sample-panel-files");
  Add(sample_op::Sinus);
  Add(sample_op::Reverse);
  ui.fileAnswers.push_back(folder + "one");
  Click(kSaveSample);
  EXPECT_EQ(test::ReadFile(folder + "one.tsm").size(), kSingleSampleFileBytes);
  ui.fileAnswers.push_back(folder + "two.tsm.bak");  // contains ".tsm": kept as it is
  Click(kSaveSample);
  EXPECT_EQ(test::ReadFile(folder + "two.tsm.bak").size(), kSingleSampleFileBytes);
  ui.fileAnswers.push_back(folder + "all");
  Click(kSavePack);
  EXPECT_EQ(test::ReadFile(folder + "all.tsp").size(), kSamplePackFileBytes);
  ui.fileAnswers.push_back(folder + "log");
  Click(kSaveLog);
  EXPECT_EQ(test::ReadFile(folder + "log.slog"), "Sinus(440,255,0);\nReverse();\n");
  ui.fileAnswers.push_back(folder + "w");
  Click(kSaveWave);
  EXPECT_EQ(test::ReadFile(folder + "w.wav").size(), 88'246u);
  EXPECT_EQ(ui.fileDialogs.back().description, "Wav file");
  EXPECT_EQ(ui.fileDialogs.back().pattern, "*.wav");

  // Loading into another slot brings the program back with its stage current and selected.
  Click(kNext);
  ui.fileAnswers.push_back(folder + "one.tsm");
  Click(kLoadSample);
  EXPECT_EQ(Stages(), "Sinus Reverse");
  ExpectAgreeing(1);
  EXPECT_EQ(ui.Items(P, kStages), (std::vector<std::string>{"01:Reverse()", "00:Sinus(440,255,0)"}));

  // A file that is no sample is refused and changes nothing.
  ui.fileAnswers.push_back(test::WriteFile(folder + "bad.tsm", "not a sample"));
  Click(kLoadSample);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().caption, "error");
  EXPECT_NE(ui.shown.back().text.find("bad.tsm"), std::string::npos) << ui.shown.back().text;
  EXPECT_EQ(Stages(), "Sinus Reverse");
  Click(kLoadPack);  // cancelled: nothing read
  EXPECT_EQ(Stages(), "Sinus Reverse");
}

TEST_F(SamplePanelTest, PlayWritesTheTemplateWaveAndPlaysItWithoutWaiting) {
  const std::string folder = test::TempFolder("sample-panel-play");
  setenv("TERRAMOLDER_STATE_DIR", folder.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Add(sample_op::Sinus);
  EXPECT_EQ(PlaySample(app), "");
  const std::string wav = test::ReadFile(folder + "template.wav");
  ASSERT_EQ(wav.size(), 88'246u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_TRUE(SamplePlaying(app));
  // A second Play replaces the first, over a file nothing is reading.
  Type(kRows[0].edit, "220");
  Click(kPlay);
  EXPECT_TRUE(SamplePlaying(app));
  EXPECT_NE(test::ReadFile(folder + "template.wav"), wav);
  StopSample(app);
  EXPECT_FALSE(SamplePlaying(app));

  // Without an output the author is told once.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Click(kPlay);
  EXPECT_EQ(ui.statusText.rfind("no sound", 0), 0u) << ui.statusText;
  ui.statusText.clear();
  Click(kPlay);
  EXPECT_EQ(ui.statusText, "");
  EXPECT_FALSE(SamplePlaying(app));
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("TERRAMOLDER_STATE_DIR");
}

}  // namespace
}  // namespace terra
