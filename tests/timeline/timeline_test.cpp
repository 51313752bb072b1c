// The timeline player on small tracks built here: the row clock, every command, the slides and
// their weights, the camera capture, the clock freeze, the catch-up and the wrap, the rows that
// name things outside their tables, and the step as DrawFrame runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "headless_core.h"
#include "render/timeline.h"
#include "texgen/texture_program.h"
#include "test_paths.h"

namespace terra::test {
namespace {

constexpr double kTickToTime = 0.0030679618939757347;

struct Player : HeadlessCore {
  TimelinePlayer& t = *app.timeline;

  // With a device, frames are drawn through it.
  explicit Player(bool device = false) : HeadlessCore(device) {}
  void Row(int n, uint8_t command, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
    p.track.tracks[0][n] = {command, p1, p2, p3, 0};
  }
  void Modifier(int scene, int object, uint8_t kind, int16_t mx, int16_t my, int16_t mz, int16_t p2, int16_t p1) {
    ModifierStack& s = p.scenes.stacks[scene][object];
    s.modifiers[s.count++] = {mx, my, mz, p2, p1, kind};
  }
  void Camera(int slot, std::vector<double> v) { std::copy(v.begin(), v.end(), p.cameras.slots[slot]); }
  void Start() {
    clock.now = 0;
    ASSERT_EQ(StartPlayback(t), "");
    Frame(0);
  }
  // One step as DrawFrame runs it, without drawing.
  void Frame(uint32_t tick) {
    clock.now = tick;
    r.settings.frameTick = tick;
    TimelineStep(t);
  }
  // A frame every frameMs after the last one, the last exactly at `to`.
  void RunTo(uint32_t to, uint32_t frameMs = 16) {
    while (clock.now + frameMs < to) Frame(clock.now + frameMs);
    if (clock.now < to) Frame(to);
  }
};

TEST(Timeline, RowsLast512MsUntilSetSpdChangesThePeriod) {
  struct Case {
    const char* name;
    uint8_t speed;  // of the SetSpd row 2
    std::vector<std::pair<uint32_t, int>> rowAt;
  };
  const Case cases[] = {
      {"start period, then SetSpd 4: 256 ms from the SetSpd row on", 4,
       {{511, 0}, {512, 1}, {1023, 1}, {1024, 2}, {1279, 2}, {1280, 3}, {1535, 3}, {1536, 4}}},
      {"SetSpd 0 is taken as the shortest period, 64 ms", 0, {{1024, 2}, {1087, 2}, {1088, 3}, {1152, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player f;
    f.Row(2, kTrackSetSpd, c.speed);
    f.Row(5, kTrackSldCam, 1);  // a slide after the SetSpd row: its fraction stays a number
    f.Row(9, kTrackSldCam, 2);
    f.Start();
    for (const auto& [tick, row] : c.rowAt) {
      f.RunTo(tick, 1);
      EXPECT_EQ(f.t.row, row) << tick << " ms";
    }
    f.RunTo(2000, 1);
    for (double v : f.e.camera) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(Timeline, ASlideAfterASpeedChangeRunsOnTheRowsAsTheyPlay) {
  Player f;
  f.Add(0, kTypeSphere, 0);
  f.Add(0, kTypeSphere, 640);
  f.Row(2, kTrackSetSpd, 4);  // 256 ms rows from row 2 on (1024 ms)
  f.Row(4, kTrackSldObj, 0, 1, 0);
  f.Row(8, kTrackStopObj, 0);
  f.Start();
  const std::pair<uint32_t, int> at[] = {{1536, 0}, {2048, 320}, {2560, 640}};  // rows 4, 6 and 8
  for (const auto& [tick, x] : at) {
    f.RunTo(tick);
    EXPECT_EQ(f.p.scenes.objects[0][0].x, x) << tick;
  }
}

TEST(Timeline, SldCamSlidesBetweenTwoSlotsWithTheWeightsOfItsType) {
  const std::vector<double> one = {100, 200, 300, 400, 500, 600, 0.5, 1.5};
  const std::vector<double> two = {-100, 0, 1000, 0, 0, 0, -0.5, 3};
  struct Case {
    uint8_t type;
    uint32_t tick;
    double w1;  // of slot 2
  };
  const double sine25 = (std::sin(-45 * 3.14159265358979323846 / 180) + 1) / 2;
  const Case cases[] = {
      {1, 1536, 0}, {1, 2048, 0.25}, {1, 2560, 0.5}, {1, 3584, 1},       // rows 3, 4, 5 and 7
      {0, 1536, 0}, {0, 2048, sine25}, {0, 2560, 0.5}, {0, 3584, 1},  // the sine: halfway at row 5 too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " at " << c.tick);
    Player f;
    f.Camera(1, one);
    f.Camera(2, two);
    f.Row(0, kTrackCamITp, c.type);
    f.Row(3, kTrackSldCam, 1);
    f.Row(7, kTrackSldCam, 2);
    f.Start();
    f.RunTo(c.tick);
    for (int i = 0; i < kCameraFields; ++i) EXPECT_NEAR(f.e.camera[i], (1 - c.w1) * one[i] + c.w1 * two[i], 1e-12) << i;
  }
}

TEST(Timeline, CatmullRomKeepsItsTwoCoefficientsInSinglePrecision) {
  struct Case {
    double a, b, c, d, e, want;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 0, 0},                          // at e = 0 the curve is at b
      {0, 0, 1, 1, 0.5, 0.5},                      // a step, halfway
      {0, 0, 0, 1, 0.5, -0.0625},                  // the next point pulls the curve below b
      {0, 0, 0, 0.1, 0.5, -0.0625 * double{0.1f}},  // 0.1 as the single-precision coefficient
  };
  for (const Case& c : cases) EXPECT_EQ(CatmullRom(c.a, c.b, c.c, c.d, c.e), c.want) << c.d << " " << c.e;
  EXPECT_NE(CatmullRom(0, 0, 0, 0.1, 0.5), -0.00625);
}

TEST(Timeline, CatmullRomRunsThroughFourSlotsAsTheSlideRowsReadThem) {
  // SldCam rows at 2, 4, 6 and 8 naming slots 1..4; CamITp 2. Row 4's slide goes from slot 2 to
  // slot 3 with slot 4 as the next; its previous slot is the one row 4 found as A when it began,
  // which every later frame of the row replaces by row 4's own slot.
  struct Case {
    const char* name;
    uint32_t frameMs;
    int prev;
  };
  const Case cases[] = {{"one frame a row: the previous slide's slot", 512, 1},
                        {"many frames a row: the row's own slot", 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player f;
    for (int s = 1; s <= 4; ++s) f.Camera(s, {s * 100.0, s * s * 10.0, -s * 50.0, 0, s * 1.0, 0, 0.1 * s, 1});
    f.Row(0, kTrackCamITp, 2);
    for (int s = 1; s <= 4; ++s) f.Row(2 * s, kTrackSldCam, static_cast<uint8_t>(s));
    f.Start();
    f.RunTo(2560, c.frameMs);  // row 5: halfway from row 4 to row 6
    const CameraSlots& k = f.p.cameras;
    for (int i = 0; i < kCameraFields; ++i)
      EXPECT_EQ(f.e.camera[i], CatmullRom(k.slots[c.prev][i], k.slots[2][i], k.slots[3][i], k.slots[4][i], 0.5)) << i;
  }
}

TEST(Timeline, SldMatSlidesColoursPowerAndDepthUntilItsStopMat) {
  Player f;
  MaterialRecord& m1 = f.p.materials.materials[1];
  m1.material.diffuse = {0.2f, 0.4f, 0.6f, 1};
  m1.material.ambient = {0.1f, 0.1f, 0.1f, 0};
  m1.material.power = 10;
  m1.displaceDepth = 20;
  MaterialRecord& m2 = f.p.materials.materials[2];
  m2.material.diffuse = {1, 0, 0.2f, 0};
  m2.material.specular = {1, 1, 1, 0};
  m2.material.power = 50;
  m2.displaceDepth = 61;
  const MaterialRecord from = m1, to = m2;
  f.Row(0, kTrackMatITp, 1);
  f.Row(1, kTrackSldMat, 1, 2);
  f.Row(5, kTrackMatITp, 7);  // a type without weights: those of the last use stay
  f.Row(6, kTrackMatITp, 1);
  f.Row(7, kTrackStopMat, 1);
  f.Start();
  auto expectMix = [&](double w1) {
    const DeviceMaterial& live = f.p.materials.materials[1].material;
    EXPECT_FLOAT_EQ(live.diffuse.r, static_cast<float>(to.material.diffuse.r * w1 + from.material.diffuse.r * (1 - w1)));
    EXPECT_FLOAT_EQ(live.diffuse.b, static_cast<float>(to.material.diffuse.b * w1 + from.material.diffuse.b * (1 - w1)));
    EXPECT_FLOAT_EQ(live.ambient.g, static_cast<float>(from.material.ambient.g * (1 - w1)));
    EXPECT_FLOAT_EQ(live.specular.r, static_cast<float>(w1));
    EXPECT_FLOAT_EQ(live.power, static_cast<float>(50 * w1 + 10 * (1 - w1)));
  };
  f.RunTo(2048, 512);  // row 4, halfway
  expectMix(0.5);
  EXPECT_EQ(f.p.materials.materials[1].displaceDepth, 40) << "40.5 truncated";
  f.RunTo(2560, 512);  // row 5: MatITp 7 keeps the weights of row 4
  expectMix(0.5);
  f.RunTo(3584, 512);  // row 7, the StopMat row: at the target, and the slide ends
  expectMix(1);
  EXPECT_EQ(f.p.materials.materials[1].displaceDepth, 61);
  f.p.materials.materials[1].material.power = 3;
  f.RunTo(4608, 512);
  EXPECT_EQ(f.p.materials.materials[1].material.power, 3) << "after its StopMat the slide writes nothing";
  EXPECT_EQ(f.p.materials.materials[2], to) << "the target itself is never written";
}

TEST(Timeline, SldObjSlidesPositionSizesAndModifierValuesUntilItsStopObj) {
  Player f;
  f.Add(0, kTypeSphere, 0, 0, 0);
  f.Modifier(0, 0, kModRotateX, 0, 100, -101, 64, 10);
  f.Modifier(0, 0, kModRotateY, 5, 5, 5, 5, 5);
  f.Add(1, kTypeCube);
  f.Add(1, kTypeCube);
  ObjectRecord& source = f.Add(1, kTypeTorus, 101, -101, 640);
  source.sizeX = 128;
  source.sizeY = 32;
  f.Modifier(1, 2, kModMove, 101, -100, 101, 0, -10);
  f.Row(1, kTrackSldObj, 0, 2, 1);  // slot 0 towards object 2 of scene 1
  f.Row(5, kTrackStopObj, 0);
  f.Start();
  f.RunTo(1536);  // row 3: halfway from row 1 to row 5
  const ObjectRecord& live = f.p.scenes.objects[0][0];
  EXPECT_EQ(live.x, 50);   // 50.5
  EXPECT_EQ(live.y, -50);  // -50.5, truncated toward zero
  EXPECT_EQ(live.z, 320);
  EXPECT_EQ(live.sizeX, 96);
  EXPECT_EQ(live.sizeY, 48);
  EXPECT_EQ(live.type, kTypeSphere) << "only the six position and size fields slide";
  const ModifierStack& stack = f.p.scenes.stacks[0][0];
  ASSERT_EQ(stack.count, 1) << "the source's count";
  EXPECT_EQ(stack.modifiers[0], (ModifierRecord{50, 0, 0, 32, 0, kModMove}));
  f.RunTo(2560);  // row 5, the StopObj row: at the source's values, and the slide ends
  EXPECT_EQ(live.x, 101);
  EXPECT_EQ(stack.modifiers[0], (ModifierRecord{101, -100, 101, 0, -10, kModMove}));
  f.p.scenes.objects[0][0].x = 7;
  f.RunTo(3000);
  EXPECT_EQ(live.x, 7);
}

TEST(Timeline, SldScnSlidesTheTargetSceneFromTheSourceScenesRecords) {
  Player f;
  f.Add(1, kTypeSphere, 0, 0, 0);
  f.Modifier(1, 0, kModRotateX, 0, 0, 0, 0, 0);
  f.Add(1, kTypeSphere, 64, 64, 64);
  f.Add(2, kTypeCube, 640, -640, 100);
  f.Modifier(2, 0, kModMove, 100, 200, 300, 40, 20);
  f.Add(2, kTypeCube, 64, 64, 64);
  f.Row(1, kTrackSldScn, 1);
  f.Row(5, kTrackSldScn, 2);
  f.Start();
  f.RunTo(600);
  EXPECT_EQ(f.e.currentScene, 2) << "the target scene is current while the slide runs";
  f.RunTo(1536);  // row 3: halfway
  EXPECT_EQ(f.p.scenes.objects[2][0].x, 320);
  EXPECT_EQ(f.p.scenes.objects[2][0].y, -320);
  EXPECT_EQ(f.p.scenes.objects[2][1].x, 64);
  EXPECT_EQ(f.p.scenes.objects[2][0].type, kTypeCube);
  EXPECT_EQ(f.p.scenes.stacks[2][0].modifiers[0], (ModifierRecord{50, 100, 150, 20, 10, kModMove}))
      << "the target's own count and kinds";
  f.RunTo(2048);  // row 4: three quarters
  EXPECT_EQ(f.p.scenes.objects[2][0].x, 480);
  EXPECT_EQ(f.p.scenes.objects[1][0].x, 0) << "the source scene stays as it was";
}

TEST(Timeline, CamCapFollowsMovingObjectsAndSetCamOrSldCamEndsIt) {
  struct Case {
    const char* name;
    uint8_t ending;  // the command of row 4
  };
  const std::vector<double> slot3 = {1, 2, 3, 4, 5, 6, 0.5, 2};
  const Case cases[] = {
      {"SetCam returns the camera to the slot", kTrackSetCam},
      {"SldCam ends the capture and slides", kTrackSldCam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player f;
    f.Camera(3, slot3);
    f.Add(0, kTypeSphere, 640, 0, 0);
    f.Modifier(0, 0, kModMove, 64, 128, 0, 0, 0);  // the aim is the point its stack moves (0, 0, 0) to
    f.Add(0, kTypeSphere, 0, 0, 0);                // the eye, slid towards object 2
    f.Add(0, kTypeSphere, 0, 0, 6400);
    f.Row(1, kTrackSldObj, 1, 2, 0);
    f.Row(1 + 4, kTrackStopObj, 1);
    f.Row(2, kTrackCamCap, 0, 1);
    f.Row(4, c.ending, 3);
    f.Row(6, c.ending, 3);  // a second SldCam naming the same slot: the slide stands at slot 3
    f.Start();
    f.RunTo(1280);  // row 2, u = 1.5 / 4 of the eye's slide
    const double* cam = f.e.camera;
    EXPECT_EQ(cam[kCamAimX], 640 + 64);
    EXPECT_EQ(cam[kCamAimY], 128);
    EXPECT_EQ(cam[kCamEyeZ], 2400);
    EXPECT_EQ(f.e.currentObject[0], 1) << "the eye object stays current";
    f.RunTo(1536);  // row 3: the eye has moved on, the camera with it
    EXPECT_EQ(cam[kCamEyeZ], 3200);
    f.RunTo(3000);  // row 5: the capture has ended at row 4
    for (int i = 0; i < kCameraFields; ++i) EXPECT_NEAR(cam[i], slot3[i], 1e-12) << i;
  }
}

TEST(Timeline, ALateFrameIsCaughtUpOneRowPerFrame) {
  Player f;
  f.Start();
  const std::pair<uint32_t, int> frames[] = {{2000, 1}, {2001, 2}, {2002, 3}, {2003, 3}, {2048, 4}};
  for (const auto& [tick, row] : frames) {
    f.Frame(tick);
    EXPECT_EQ(f.t.row, row) << tick;
  }
}

TEST(Timeline, Row999IsFollowedByRow0) {
  Player f;
  f.Row(0, kTrackSetSpd, 1);  // 64 ms rows
  f.Row(1, kTrackSetScn, 1);
  f.Row(999, kTrackSetScn, 2);
  f.p.sceneCount = 3;
  f.Start();
  f.RunTo(999 * 64, 64);
  EXPECT_EQ(f.t.row, 999);
  EXPECT_EQ(f.e.currentScene, 2);
  f.Frame(1000 * 64);
  EXPECT_EQ(f.t.row, 0);
  f.Frame(1001 * 64);
  EXPECT_EQ(f.t.row, 1);
  EXPECT_EQ(f.e.currentScene, 1);
}

TEST(Timeline, RowsNamingWhatTheTablesDoNotHoldChangeNothingOutsideThem) {
  struct Case {
    const char* name;
    std::vector<TrackRow> rows;  // at row `row`, and 5 rows later
    int row;
    bool cameraStays = true;     // else it stands at camera slot 0
  };
  const Case cases[] = {
      {"SetScn 200", {{kTrackSetScn, 200}}, 1},
      {"SldScn from scene 70", {{kTrackSldScn, 70}, {kTrackSldScn, 1}}, 1},
      {"SldScn towards scene 90", {{kTrackSldScn, 1}, {kTrackSldScn, 90}}, 1},
      {"SldObj from scene 100", {{kTrackSldObj, 0, 0, 100}}, 1},
      {"SldObj of slot 255 in a scene of 3", {{kTrackSldObj, 255, 1, 0}}, 1},
      {"CamCap of object 255", {{kTrackCamCap, 255, 1}}, 1},
      {"SldCam on the last row: it stands at its slot", {{kTrackSldCam, 0}}, 999, false},
      {"SldMat of material 255 without its StopMat", {{kTrackSldMat, 255, 254}}, 997},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player f;
    for (int i = 0; i < 3; ++i) f.Add(0, kTypeSphere, static_cast<int16_t>(i * 64));
    f.Add(1, kTypeSphere);
    f.Row(0, kTrackSetSpd, 1);
    // A second row (the end of a scene slide) stands beyond the frames run.
    for (size_t i = 0; i < c.rows.size(); ++i) f.p.track.tracks[0][c.row + 5 * i] = c.rows[i];
    const auto before = std::make_unique<Project>(f.p);
    const EditorState session = f.e;
    f.Start();
    f.RunTo((c.row + 3) * 64);
    EXPECT_EQ(f.e.currentScene, 0);
    EXPECT_EQ(f.p.scenes.objects[0][255], before->scenes.objects[0][255]);
    EXPECT_EQ(f.p.scenes.objects[0][1], before->scenes.objects[0][1]);
    EXPECT_EQ(f.e.currentObject[0], session.currentObject[0]);
    for (int i = 0; i < kCameraFields; ++i)
      EXPECT_EQ(f.e.camera[i], c.cameraStays ? session.camera[i] : f.p.cameras.slots[0][i]) << i;
  }
}

uint32_t MusicAt(void* position) { return *static_cast<uint32_t*>(position); }
struct Shown {
  std::string title;
  int row = -1, calls = 0;
};
void Show(void* user, const char* title, int row) {
  auto* s = static_cast<Shown*>(user);
  s->title = title;
  s->row = row;
  ++s->calls;
}

TEST(Timeline, TheTitleShowsTheMusicsOrderAndRow) {
  Player f;
  Shown shown;
  f.t.view = {&shown, Show};
  f.Start();
  EXPECT_EQ(shown.title, "Tracker: pos/row 0 - 0") << "no music: position 0";
  uint32_t position = (17u << 16) | 3u;
  f.t.music = {&position, MusicAt};
  f.Frame(600);
  EXPECT_EQ(shown.title, "Tracker: pos/row 3 - 17");
  EXPECT_STREQ(f.t.title, "Tracker: pos/row 3 - 17");
  EXPECT_EQ(shown.row, 1);
}

TEST(Timeline, StartPlaybackBeginsAfreshWithANewSnapshot) {
  Player f;
  f.Add(0, kTypeSphere, 10);
  f.Row(1, kTrackSetSpd, 4);
  f.Row(2, kTrackPAnim, 1);
  f.Start();
  f.RunTo(1200);
  ASSERT_EQ(f.t.rowUnits, 4);
  ASSERT_EQ(f.r.settings.clockFrozen, 1);
  StopPlayback(f.t);
  EXPECT_EQ(f.r.settings.timelinePlaying, 0);
  f.p.scenes.objects[0][0].x = 99;
  f.clock.now = 5000;
  ASSERT_EQ(StartPlayback(f.t), "");
  EXPECT_EQ(f.r.settings.timelinePlaying, 1);
  EXPECT_EQ(f.t.row, 0);
  EXPECT_EQ(f.t.rowUnits, kStartRowUnits);
  EXPECT_EQ(f.t.startTick, 5000);
  EXPECT_EQ(f.t.lastRowTime, 5000);
  EXPECT_EQ(f.r.settings.clockFrozen, 0);
  EXPECT_EQ(f.r.settings.timeOrigin, 5000) << "the animation clock starts with the track";
  EXPECT_EQ(f.t.snapshot->objects[0][0].x, 99);
}

// ---- the step inside DrawFrame ---------------------------------------------------------------

// A sphere of radius 10 around the eye, seen from inside: whatever the camera looks at shows its
// ambient colour.
void Surround(Player& f, int scene, int material, float red, float green, float blue) {
  ObjectRecord& o = f.Add(scene, kTypeSphere);
  o.sizeX = o.sizeY = o.sizeZ = 640;
  o.normalMode = 1;  // no culling
  o.material = static_cast<uint8_t>(material);
  f.p.materials.materials[material].material.ambient = {red, green, blue, 0};
}

uint32_t Centre(Player& f) {
  DeviceSurface* s = nullptr;
  f.r.device->GetRenderTarget(0, &s);
  LockedRect l;
  uint32_t v = 0;
  if (s->LockRect(&l, nullptr, kLockDiscard)) {
    v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(l.bits) + (s->height / 2) * l.pitch)[s->width / 2] &
        0xFFFFFF;
    s->UnlockRect();
  }
  s->Release();
  return v;
}

TEST(TimelineFrames, ACutShowsTheNewSceneWithItsLayersFromItsFirstFrame) {
  Player f(true);
  f.e.view.hideLights = 1;
  Surround(f, 0, 0, 1, 0, 0);
  f.Add(1, kTypeRenderScene, 2, 3);  // scene 1 draws scene 2 through camera slot 3
  Surround(f, 2, 1, 0, 1, 0);
  f.Camera(3, {0, 0, 0, 0, 0, 100, 0, 1});
  f.Row(1, kTrackSetScn, 1);
  f.clock.now = 600;
  DrawView(f.r);
  EXPECT_EQ(f.t.row, 0) << "no step before playback starts";
  EXPECT_EQ(Centre(f), 0xFF0000u);
  f.clock.now = 0;
  ASSERT_EQ(StartPlayback(f.t), "");
  DrawView(f.r);
  EXPECT_EQ(Centre(f), 0xFF0000u);
  f.clock.now = 512;
  DrawView(f.r);
  EXPECT_EQ(f.t.row, 1);
  EXPECT_EQ(Centre(f), 0x00FF00u);
}

TEST(TimelineFrames, PAnimFreezesTheAnimationClockAndRestartsItFromZero) {
  Player f(true);
  f.Row(1, kTrackPAnim, 1);
  f.Row(3, kTrackPAnim, 0);
  f.clock.now = 0;
  ASSERT_EQ(StartPlayback(f.t), "");
  const RenderSettings& s = f.r.settings;
  auto frame = [&](uint32_t tick) {
    f.clock.now = tick;
    DrawView(f.r);
  };
  frame(300);
  EXPECT_EQ(s.animTime, 300 * kTickToTime);
  frame(600);  // row 1 freezes the clock from the next frame on
  frame(900);
  frame(1400);
  EXPECT_EQ(s.clockFrozen, 1);
  EXPECT_EQ(s.animTime, 600 * kTickToTime);
  EXPECT_EQ(f.app.textures->animTime, s.animTime) << "texture animation reads the same clock";
  frame(1536);  // row 3: the clock runs again, from 0 at this tick
  EXPECT_EQ(s.clockFrozen, 0);
  frame(1636);
  EXPECT_EQ(s.animTime, 100 * kTickToTime);
}

TEST(TimelineFrames, ASceneCapturedIntoATextureRunsNoStepOfItsOwn) {
  Player f(true);
  f.e.view.hideLights = 1;
  f.app.textures->animationOff = 0;
  TextureSlot& slot = f.p.slots[5];
  slot.size = 32;
  slot.program[1] = TextureCommand{kOpRenderScene, {1, 0}};
  slot.commandEnd = 2;
  f.Add(0, kTypeCalcTexture).textureSlot = 5;
  f.Add(1, kTypeSphere);
  Shown shown;
  f.t.view = {&shown, Show};
  f.clock.now = 0;
  ASSERT_EQ(StartPlayback(f.t), "");
  DrawView(f.r);
  EXPECT_EQ(shown.calls, 1);
}

}  // namespace
}  // namespace terra::test
