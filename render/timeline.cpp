#include "render/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "geometry/modifiers.h"
#include "platform/clock.h"

namespace terra {

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180;

void Step(void* user) { TimelineStep(*static_cast<TimelinePlayer*>(user)); }

// The first row from `from` on that `match` takes, searching up to kLastSearchedRow; when none
// does, the last row searched, and when `from` lies beyond the search, the track's last row: the
// row read is always one of the track's.
template <typename Match>
int FindRow(int from, Match match) {
  int j = from;
  while (j < kLastSearchedRow && !match(j)) ++j;
  return std::min(j, kTrackRows - 1);
}

int16_t Mix(int16_t from, int16_t to, const SlideWeights& w) {
  // Weights of a slide add up to 1, so the mix stays between the two 16-bit values; the clamp
  // only keeps a rounding at the ends inside them. The conversion truncates toward zero.
  const double v = std::clamp(from * w.w0 + to * w.w1, -32768.0, 32767.0);
  return static_cast<int16_t>(static_cast<int>(v));
}

void MixRecord(const ObjectRecord& from, const ObjectRecord& to, const SlideWeights& w, ObjectRecord& live) {
  live.x = Mix(from.x, to.x, w);
  live.y = Mix(from.y, to.y, w);
  live.z = Mix(from.z, to.z, w);
  live.sizeX = Mix(from.sizeX, to.sizeX, w);
  live.sizeY = Mix(from.sizeY, to.sizeY, w);
  live.sizeZ = Mix(from.sizeZ, to.sizeZ, w);
}

// The five values of modifier i from `from` towards `to`; count and kinds are the caller's.
void MixModifier(const ModifierRecord& from, const ModifierRecord& to, const SlideWeights& w, ModifierRecord& live) {
  live.mx = Mix(from.mx, to.mx, w);
  live.my = Mix(from.my, to.my, w);
  live.mz = Mix(from.mz, to.mz, w);
  live.p2 = Mix(from.p2, to.p2, w);
  live.p1 = Mix(from.p1, to.p1, w);
}

SlideWeights Linear(double u) { return {1 - u, u}; }

float MixColour(float m, float t, const SlideWeights& w) { return static_cast<float>(t * w.w1 + m * w.w0); }

void MixColours(const ColorValue& m, const ColorValue& t, const SlideWeights& w, ColorValue& live) {
  live.r = MixColour(m.r, t.r, w);
  live.g = MixColour(m.g, t.g, w);
  live.b = MixColour(m.b, t.b, w);
}

void RunCommand(TimelinePlayer& t, const TrackRow* rows) {
  FrameRenderer& r = *t.renderer;
  RenderSettings& s = r.settings;
  const TrackRow& row = rows[t.row];
  switch (row.command) {
    case kTrackSetScn:
      if (row.p1 >= kMaxScenes) break;
      t.scene.on = false;
      *r.session.currentScene = row.p1;
      break;
    case kTrackSetCam: {
      t.camera.on = false;
      t.capture = false;
      *r.session.currentCameraSlot = row.p1;
      const double* slot = r.project->cameras.slots[row.p1];
      std::copy(slot, slot + kCameraFields, r.session.camera);
      break;
    }
    case kTrackSldCam: {
      t.capture = false;
      CameraSlide& c = t.camera;
      c.prev = c.a;
      c.a = row.p1;
      c.rowA = t.row;
      c.rowB = FindRow(t.row + 1, [&](int j) { return rows[j].command == kTrackSldCam; });
      c.b = rows[c.rowB].p1;
      const int next = FindRow(c.rowB + 1, [&](int j) { return rows[j].command == kTrackSldCam; });
      c.next = rows[next].p1;
      c.on = true;
      break;
    }
    case kTrackSldMat: {
      const int m = row.p1;
      MaterialSlide& slide = t.materials[m];
      slide.on = true;
      slide.target = row.p2;
      slide.rowA = t.row;
      slide.rowB = FindRow(t.row + 1, [&](int j) { return rows[j].command == kTrackStopMat && rows[j].p1 == m; });
      break;
    }
    case kTrackSldScn: {
      const int rowB = FindRow(t.row + 1, [&](int j) { return rows[j].command == kTrackSldScn; });
      const int target = rows[rowB].p1;
      if (row.p1 >= kMaxScenes || target >= kMaxScenes) break;
      t.scene = {true, row.p1, target, t.row, rowB};
      *r.session.currentScene = static_cast<uint8_t>(target);
      break;
    }
    case kTrackSldObj: {
      if (row.p3 >= kMaxScenes) break;
      const int k = row.p1;
      ObjectSlide& slide = t.objects[k];
      slide.on = true;
      slide.sourceObject = row.p2;
      slide.sourceScene = row.p3;
      slide.rowA = t.row;
      slide.rowB = FindRow(t.row + 1, [&](int j) { return rows[j].command == kTrackStopObj && rows[j].p1 == k; });
      break;
    }
    case kTrackCamITp: t.cameraType = row.p1; break;
    case kTrackMatITp: t.materialType = row.p1; break;
    case kTrackCamCap:
      t.capture = true;
      t.aimObject = row.p1;
      t.eyeObject = row.p2;
      break;
    case kTrackPAnim:
      if (t.row == t.lastPAnimRow) break;
      t.lastPAnimRow = t.row;
      s.clockFrozen = row.p1;
      // The animation clock restarts from 0 at this tick.
      if (row.p1 == 0) s.timeOrigin = static_cast<int32_t>(static_cast<uint32_t>(s.frameTick));
      break;
    default: break;  // 0, SetSpd (after the slides), StopObj and StopMat (ends found by their slides)
  }
}

// An object's live record and stack between `from` and `to` at weights w; the stack takes its
// length and its modifiers' kinds from `to`.
void MixObject(const ObjectRecord& fromRecord, const ModifierStack& from, const ObjectRecord& toRecord,
               const ModifierStack& to, const SlideWeights& w, ObjectRecord& liveRecord, ModifierStack& live) {
  live.count = std::min<uint8_t>(to.count, kMaxModifiers);
  for (int i = 0; i < live.count; ++i) {
    live.modifiers[i].kind = to.modifiers[i].kind;
    MixModifier(from.modifiers[i], to.modifiers[i], w, live.modifiers[i]);
  }
  MixRecord(fromRecord, toRecord, w, liveRecord);
}

void SlideObjects(TimelinePlayer& t, int scene) {
  Project& p = *t.renderer->project;
  const ProjectSnapshot& snap = *t.snapshot;
  const double tick = t.renderer->settings.frameTick;
  const int count = std::min<int>(p.objectCount[scene], kMaxObjects);
  for (int k = 0; k < count; ++k) {
    ObjectSlide& slide = t.objects[k];
    if (!slide.on) continue;
    const SlideWeights w = Linear(SlideFraction(t, tick, slide.rowA, slide.rowB));
    if (t.row >= slide.rowB) slide.on = false;
    MixObject(snap.objects[scene][k], snap.stacks[scene][k], snap.objects[slide.sourceScene][slide.sourceObject],
              snap.stacks[slide.sourceScene][slide.sourceObject], w, p.scenes.objects[scene][k],
              p.scenes.stacks[scene][k]);
  }
}

void SlideScene(TimelinePlayer& t) {
  Project& p = *t.renderer->project;
  const ProjectSnapshot& snap = *t.snapshot;
  const SceneSlide& slide = t.scene;
  const SlideWeights w = Linear(SlideFraction(t, t.renderer->settings.frameTick, slide.rowA, slide.rowB));
  const int D = slide.target, from = slide.source;
  const int count = std::min<int>(p.objectCount[D], kMaxObjects);
  for (int j = 0; j < count; ++j) {
    MixObject(snap.objects[from][j], snap.stacks[from][j], snap.objects[D][j], snap.stacks[D][j], w,
              p.scenes.objects[D][j], p.scenes.stacks[D][j]);
  }
}

void SlideMaterials(TimelinePlayer& t) {
  Project& p = *t.renderer->project;
  const ProjectSnapshot& snap = *t.snapshot;
  const double tick = t.renderer->settings.frameTick;
  for (int m = 0; m < kMaterialCount; ++m) {
    MaterialSlide& slide = t.materials[m];
    if (!slide.on) continue;
    WeightsFor(t.materialType, SlideFraction(t, tick, slide.rowA, slide.rowB), t.materialWeights);
    if (t.row >= slide.rowB) slide.on = false;
    const SlideWeights& w = t.materialWeights;
    const MaterialRecord& from = snap.materials[m];
    const MaterialRecord& to = snap.materials[slide.target];
    MaterialRecord& live = p.materials.materials[m];
    MixColours(from.material.diffuse, to.material.diffuse, w, live.material.diffuse);
    MixColours(from.material.ambient, to.material.ambient, w, live.material.ambient);
    MixColours(from.material.specular, to.material.specular, w, live.material.specular);
    live.material.power = MixColour(from.material.power, to.material.power, w);
    const double depth = to.displaceDepth * w.w1 + from.displaceDepth * w.w0;
    live.displaceDepth = static_cast<int32_t>(std::clamp(std::trunc(depth), -2147483648.0, 2147483647.0));
  }
}

// The object's position with the point (0, 0, 0) carried through its own modifier stack.
void ObjectPoint(const FrameRenderer& r, int scene, int object, double* out) {
  ModifierContext ctx;
  ctx.tables = &r.project->scenes;
  ctx.scene = scene;
  ctx.builtObject = object;
  ctx.animTime = r.settings.animTime;
  ModifierPoint point;
  ApplyModifierStack(ctx, object, false, point);
  const ObjectRecord& o = r.project->scenes.objects[scene][object];
  out[0] = o.x + point.x * 64;
  out[1] = o.y + point.y * 64;
  out[2] = o.z + point.z * 64;
}

void MoveCamera(TimelinePlayer& t, int scene) {
  FrameRenderer& r = *t.renderer;
  double* cam = r.session.camera;
  if (t.capture) {
    // A capture naming objects the scene does not hold leaves the camera where it is.
    const int count = std::min<int>(r.project->objectCount[scene], kMaxObjects);
    if (t.aimObject >= count || t.eyeObject >= count) return;
    r.session.currentObject[scene] = static_cast<uint8_t>(t.aimObject);
    ObjectPoint(r, scene, t.aimObject, cam + kCamAimX);
    r.session.currentObject[scene] = static_cast<uint8_t>(t.eyeObject);
    ObjectPoint(r, scene, t.eyeObject, cam + kCamEyeX);
    return;
  }
  if (!t.camera.on) return;
  const CameraSlide& c = t.camera;
  const double u = SlideFraction(t, r.settings.frameTick, c.rowA, c.rowB);
  const CameraSlots& slots = r.project->cameras;
  if (t.cameraType >= 2) {
    for (int i = 0; i < kCameraFields; ++i)
      cam[i] = CatmullRom(slots.slots[c.prev][i], slots.slots[c.a][i], slots.slots[c.b][i], slots.slots[c.next][i], u);
    return;
  }
  WeightsFor(t.cameraType, u, t.cameraWeights);
  const SlideWeights& w = t.cameraWeights;
  for (int i = 0; i < kCameraFields; ++i) cam[i] = w.w0 * slots.slots[c.a][i] + w.w1 * slots.slots[c.b][i];
}

}  // namespace

double SlideFraction(const TimelinePlayer& t, double tick, int rowA, int rowB) {
  // The playing position in rows: the current row and the part of its period gone by. While the
  // period has not changed this is the time since the start over the period; counted over the
  // whole time with the period of now, a slide after a SetSpd row would jump to where the rows
  // would be had they always had that period, and every slide after the wrap would stand at its end.
  const double elapsed = t.row + (tick - t.lastRowTime) / (t.rowUnits * 64.0);
  // A slide that begins on the track's last row has nowhere to go: it stands at its end.
  if (rowB <= rowA) return 1;
  return std::clamp((elapsed - rowA) / (rowB - rowA), 0.0, 1.0);
}

bool WeightsFor(int type, double u, SlideWeights& w) {
  if (type == 0) {
    w.w1 = (std::sin((180 * u - 90) * kDegrees) + 1) / 2;
    w.w0 = (std::sin((180 * (1 - u) - 90) * kDegrees) + 1) / 2;
    return true;
  }
  if (type == 1 || type == 2) {
    w = Linear(u);
    return true;
  }
  return false;
}

double CatmullRom(double a, double b, double c, double d, double e) {
  // The two cubic and square coefficients are single precision, as the player's are.
  const float cubic = static_cast<float>(3 * b - a - 3 * c + d);
  const float square = static_cast<float>(2 * a - 5 * b + 4 * c - d);
  return (2 * b + e * e * e * cubic + e * e * square + e * (c - a)) / 2;
}

void InstallTimeline(FrameRenderer& r, TimelinePlayer& t) {
  t.renderer = &r;
  r.timeline.user = &t;
  r.timeline.step = Step;
}

std::string StartPlayback(TimelinePlayer& t) {
  FrameRenderer& r = *t.renderer;
  if (!t.snapshot) {
    try {
      t.snapshot = NewSnapshot();
    } catch (const std::bad_alloc&) {
      return "cannot play the track: out of memory for the copy of the scenes";
    }
  }
  // Every play starts from the same state, whatever the last one left: the same rows give the
  // same frames each time.
  t.row = 0;
  t.rowUnits = kStartRowUnits;
  t.cameraType = t.materialType = 0;
  t.capture = false;
  t.aimObject = t.eyeObject = 0;
  t.camera = {};
  t.scene = {};
  std::fill(std::begin(t.objects), std::end(t.objects), ObjectSlide{});
  std::fill(std::begin(t.materials), std::end(t.materials), MaterialSlide{});
  t.lastPAnimRow = -1;
  t.cameraWeights = t.materialWeights = {};

  const uint32_t tick = (r.clock ? *r.clock : ProcessClock()).Milliseconds();
  t.startTick = t.lastRowTime = tick;
  TakeSnapshot(*r.project, *t.snapshot);
  // The animation clock starts with the track, as it does when the intro starts.
  r.settings.clockFrozen = 0;
  r.settings.timeOrigin = static_cast<int32_t>(tick);
  r.settings.timelinePlaying = 1;
  return {};
}

void StopPlayback(TimelinePlayer& t) { t.renderer->settings.timelinePlaying = 0; }

void TimelineStep(TimelinePlayer& t) {
  FrameRenderer& r = *t.renderer;
  const RenderSettings& s = r.settings;
  const uint32_t position = t.music.position ? t.music.position(t.music.user) : 0;
  std::snprintf(t.title, sizeof t.title, "Tracker: pos/row %u - %u", position & 0xFFFFu, position >> 16);

  // At most one row per frame: a late frame is caught up one row per frame after it.
  const double period = t.rowUnits * 64.0;
  if (s.frameTick >= t.lastRowTime + period) {
    t.lastRowTime += period;
    t.row += 1;
  }
  if (t.row > kTrackRows - 1 || t.row < 0) t.row = 0;
  if (t.view.show) t.view.show(t.view.user, t.title, t.row);

  const TrackRow* rows = r.project->track.tracks[0];
  RunCommand(t, rows);
  const int scene = std::min<int>(*r.session.currentScene, kMaxScenes - 1);
  SlideObjects(t, scene);
  if (t.scene.on) SlideScene(t);
  SlideMaterials(t);
  MoveCamera(t, scene);
  // A period of 0 would end a row on every frame and make the slide fraction a division by
  // zero: the shortest period the rows can hold, 64 ms, stands in for it.
  if (rows[t.row].command == kTrackSetSpd) t.rowUnits = std::max<int32_t>(rows[t.row].p1, 1);
}

}  // namespace terra
