#pragma once
// The timeline player: track 0's rows played at a fixed row period on the renderer's tick. Each
// frame runs one step before anything is drawn: the row clock moves on at most one row, the
// current row's command runs (every frame while the row is current, so a slide row re-reads its
// slots each frame), and the slides write their values into the live objects, modifier stacks,
// materials and camera, interpolated between the snapshot taken when playing started.
//
// Row numbers, slots, materials, scenes and objects named by a row are kept inside their tables
// whatever the pack holds: a row naming a scene outside the 64 does nothing, a slide whose end row
// is missing runs towards the last row searched, and a period of 0 is taken as the shortest one.
#include <cstdint>
#include <memory>
#include <string>

#include "model/project.h"
#include "render/frame_renderer.h"
#include "render/timeline_snapshot.h"

namespace terra {

// The last row a slide's end is searched up to.
constexpr int kLastSearchedRow = kTrackRows - 2;
constexpr int32_t kStartRowUnits = 8;  // 8 x 64 ms: rows of 512 ms

struct SlideWeights {
  double w0 = 1, w1 = 0;  // of the start and of the end
};

struct CameraSlide {
  bool on = false;
  int prev = 0, a = 0, b = 0, next = 0;  // camera slots
  int rowA = 0, rowB = 0;
};
struct SceneSlide {
  bool on = false;
  int source = 0, target = 0;
  int rowA = 0, rowB = 0;
};
struct ObjectSlide {
  bool on = false;
  int sourceObject = 0, sourceScene = 0;
  int rowA = 0, rowB = 0;
};
struct MaterialSlide {
  bool on = false;
  int target = 0;
  int rowA = 0, rowB = 0;
};

// The music's position as the title shows it: order in the low half, row in the high half.
struct MusicPositionLink {
  void* user = nullptr;
  uint32_t (*position)(void* user) = nullptr;  // null: position 0
};

// What the tracker panel shows of a step: its title and the row to select.
struct TimelineView {
  void* user = nullptr;
  void (*show)(void* user, const char* title, int row) = nullptr;
};

struct TimelinePlayer {
  FrameRenderer* renderer = nullptr;  // set by InstallTimeline
  MusicPositionLink music;
  TimelineView view;

  int32_t row = 0;
  double lastRowTime = 0;  // tick at which the current row began
  int32_t rowUnits = kStartRowUnits;
  double startTick = 0;
  uint8_t cameraType = 0, materialType = 0;  // interpolation types
  bool capture = false;
  int aimObject = 0, eyeObject = 0;
  CameraSlide camera;
  SceneSlide scene;
  ObjectSlide objects[kObjectSlots];
  MaterialSlide materials[kMaterialCount];
  int32_t lastPAnimRow = -1;
  // An interpolation type without weights of its own keeps those of the previous use.
  SlideWeights cameraWeights, materialWeights;
  char title[64] = "Tracker: pos/row 0 - 0";

  std::unique_ptr<ProjectSnapshot> snapshot;  // made by the first start
};

// Wires the player to the renderer: DrawFrame runs one step per frame while timelinePlaying is 1.
void InstallTimeline(FrameRenderer& r, TimelinePlayer& t);

// Playback from row 0 at the renderer's current tick: the player's state from its start values,
// the snapshot of the project, the animation clock running from 0, timelinePlaying = 1. Returns an
// empty string, or the message when the snapshot cannot be allocated (nothing changes then).
std::string StartPlayback(TimelinePlayer& t);
// timelinePlaying = 0; the live records stay as the last frame made them.
void StopPlayback(TimelinePlayer& t);

// One step, as DrawFrame calls it after frameTick is set.
void TimelineStep(TimelinePlayer& t);

// The slide fraction 0..1 of a slide from row A to row B at tick `tick`, from the playing
// position in rows (the current row and the part of its period gone by).
double SlideFraction(const TimelinePlayer& t, double tick, int rowA, int rowB);
// The weights of interpolation type `type` at fraction u: 0 the sine curve, 1 and 2 linear;
// other types leave w as it was and return false.
bool WeightsFor(int type, double u, SlideWeights& w);
// Catmull-Rom through b (e = 0) and c (e = 1), with a and d the neighbours.
double CatmullRom(double a, double b, double c, double d, double e);

}  // namespace terra
