#pragma once
// The sample generator panel (template 163) and its sound preview.
//
// The panel edits the current sample slot's program: the stage list shows the stages last
// first, the seven rows show the current stage's parameters, and the display shows the current
// stage's waveform. Every edit re-runs the stage and redraws the display; "Play" renders the
// whole slot and plays it.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/editor.h"
#include "sampler/sample_program.h"

namespace terra {

class SoundPreview;

// Control numbers of template 163.
namespace sample_panel {
constexpr int kSlot = 1229, kPrevious = 1027, kNext = 1029, kSaveLog = 1046, kSaveWave = 1045,
              kLoadSample = 1233, kSaveSample = 1234, kLoadPack = 1232, kSavePack = 1038,
              kScroll = 1024, kZoom = 1017, kDisplay = 1228, kOperations = 1226, kName = 1222,
              kStages = 1225, kAdd = 1218, kDel = 1219, kUp = 1230, kDown = 1231, kPlay = 1028;
struct Row {
  int label, trackbar, plus, minus, edit;
};
constexpr Row kRows[7] = {{1204, 1018, 1031, 1030, 1205}, {1207, 1019, 1033, 1032, 1206},
                          {1209, 1020, 1035, 1034, 1208}, {1211, 1021, 1037, 1036, 1210},
                          {1213, 1022, 1040, 1039, 1212}, {1215, 1023, 1042, 1041, 1214},
                          {1217, 1025, 1044, 1043, 1216}};
// The display: W columns and 2H rows, W * 2H within the 65,536 pixels of its buffer.
constexpr int kDisplayWidth = 300, kDisplayHalfHeight = 60;
constexpr int kDisplayPixels = 65536;
}  // namespace sample_panel

// The panel's display state beside the sample workspace.
struct SampleEditor {
  int32_t zoom = 256;  // positions per column, in 256ths
  int32_t scroll = 0;  // the first position shown
  int width = sample_panel::kDisplayWidth;
  int halfHeight = sample_panel::kDisplayHalfHeight;
  std::vector<uint32_t> pixels;  // the display's picture, bottom row first
  std::unique_ptr<SoundPreview> preview;
  bool noOutputSaid = false;  // "no sound output" is said once
  bool stagePending = false, redrawPending = false;  // trackbar steps waiting for the idle tick
  // The stage as it was before the last click in the operation list changed it: the first click
  // of a double click is a selection, and a double click only adds a stage.
  struct Choice {
    bool valid = false;
    int32_t slot = 0, stage = 0, code = 0;
    SampleStage before;
  } lastChoice;
  SampleEditor();
  ~SampleEditor();
};

// Creates the sample workspace (Application::samples) and fills the panel: start-up step 9.
// Does nothing the second time.
void CreateSamplePanel(Application& app);
void RefreshSamplePanel(Application& app);
void SamplePanelControl(Application& app, int control, ControlEvent event);
// Runs the stage and redraws the display for trackbar moves since the last tick.
void SamplePanelIdle(Application& app);
// Draws the current stage's waveform into the display control.
void RedrawWaveform(Application& app);
// "Play": renders the current slot into "template.wav" in the state folder and plays it; a
// second Play replaces the first. Returns an empty string or what went wrong (also shown).
std::string PlaySample(Application& app);
// Stops the preview (before the program ends, or for tests).
void StopSample(Application& app);
bool SamplePlaying(const Application& app);

}  // namespace terra
