/*
 * Turns the numbers kept for object types, modifier kinds, blends, clones, material stages and
 * track commands into the words the panels show. Most words sit in constant tables where the
 * position is the stored number, read through bounds-checked lookups; object types and most
 * modifier kinds go through ObjectTypeLabel and ModifierKindLabel instead. The list builders run
 * the same lookups over 0..count-1, so entry i of a list stands for stored number i, and a panel
 * can select by a field and store a chosen index unchanged. The tables are constant, so the
 * functions need no order of calls.
 */
#include "app/panel_texts.h"

#include "model/scene.h"

namespace terra {

namespace {

// p1 is the amount k = p1/64 and p2 the radius r = p2/64 for most kinds; the table says what each
// kind really reads, so the boxes are labelled by their use.
struct ParameterLabels {
  // Both members point at string literals, so the pointers handed out by the label functions stay
  // valid for the whole run.
  const char* p1;
  const char* p2;
};
// The row's position is the modifier kind, so rows must stay in kind order: kinds 2, 3 and 4 are
// the twists, and 34 is move with both parameters unread. A row too many fails to compile, but a
// row too few leaves null pointers at the end without an error.
constexpr ParameterLabels kModifierLabels[kModifierKindCount] = {
    {"amount", "radius"},      // breath/exhalation
    {"-", "range"},            // limiter
    {"angle", "radius"},       {"angle", "radius"},      {"angle", "radius"},   // twist
    {"angle", "radius"},       {"angle", "radius"},      {"angle", "radius"},   // bend
    {"angle", "radius"},       {"angle", "radius"},      {"angle", "radius"},   // rotate
    {"angle", "-"},            {"angle", "-"},           {"angle", "-"},        // global rotate
    {"-", "-"},                {"-", "-"},               {"-", "-"},            // global flip
    {"scale", "radius"},       // xyz (zoom), p1/16384
    {"scale", "radius"},       // extract
    {"scale", "-"},            // global xyz
    {"scale", "-"},            {"scale", "-"},           {"scale", "-"},        // global x, y, z
    {"taper", "taper 2"},      {"taper", "taper 2"},     {"taper", "taper 2"},  // trapeze
    {"skew", "-"},             {"skew", "-"},            {"skew", "-"},         // skew
    {"angle", "frequency"},    {"angle", "frequency"},   {"angle", "frequency"},  // sin-bend
    {"depth", "radius"},       // erch in bottle
    {"depth", "-"},            // erch in bottle 2
    {"-", "-"},                // move (by x, y, z)
    {"height", "frequency"},   {"height", "frequency"},  // waves 1, 2
    {"height x", "height z"},  // global waves (x and z are the frequencies)
    {"height", "frequency"},   // global radial waves
    {"-", "radius"},           {"-", "radius"},          // add, subtract
    {"-", "-"},                {"-", "-"},               {"-", "-"},  {"-", "-"},  // all .. noise
    {"-", "radius"},           // new
    {"angle", "face"},         // texture rotate
    {"height", "frequency"},   {"height", "frequency"},  // waves UV, radial waves
    {"zoom", "frequency"},     // radial waves with zoom
    {"height", "frequency"},   {"height", "frequency"},  // waves - U, waves - V
    {"scale V", "scale U"},    {"scale V", "scale U"},   {"scale V", "scale U"},  // mappings
    {"zoom V", "zoom U"},      // texture zoom
    {"move V", "move U"},      // texture move
    {"-", "-"},                // empty
    {"speed p1", "speed p2"},  // anima-speed (x, y, z: their speeds)
    {"phase p1", "phase p2"},  // anima-faze
    {"amplitude p1", "amplitude p2"}, {"amplitude p1", "amplitude p2"},
    {"amplitude p1", "amplitude p2"},  // anima-sin, -abssin, -cycle
    {"-", "time speed"},       // time speed, 256 = normal
};

// In the order of the object's blend values, 0 "opaque" to 6 "alpha". Moving a word would relabel
// the objects that already hold its number.
constexpr const char* kBlendTypes[kBlendTypeCount] = {
    "opaque", "add", "reverse subtract", "subtract", "min", "max", "alpha"};

constexpr const char* kCloneTypes[kCloneTypeCount] = {
    "ring about y",   "ring about z",   "ring about x",  "line x",
    "line y",         "line z",         "modifiers only", "size chain",
    "circle xy",      "repeat modifiers", "mirror x",    "mirror y",
    "mirror z",       "scatter xyz",    "scatter xz",    "scatter sphere"};

// One table serves both stage lists of the material panel, so stage1Type and stage2Type use the
// same numbering.
constexpr const char* kStageTypes[kStageTypeCount] = {
    "disabled",          "add reflection",   "subtract reflection",
    "modulate reflection", "add sphere map", "subtract sphere map",
    "modulate sphere map", "add uv",         "subtract uv",
    "modulate uv",       "bump environment (stage 1)", "displacement sampler (stage 1)"};

constexpr const char* kTrackCommands[kTrackCommandCount] = {
    ".......", "SetScn", "SetCam", "SldCam", "SldMat", "SldScn", "SldObj",
    "SetSpd",  "StopObj", "StopMat", "CamITp", "MatITp", "CamCap", "PAnim"};

// Runs in step with kTrackCommands: command 8 is "StopObj" there and entry 8 here explains its
// parameter. A new command needs an entry in both tables and a higher kTrackCommandCount.
constexpr const char* kTrackHints[kTrackCommandCount] = {
    "empty row",
    "p1 scene",
    "p1 camera slot",
    "p1 camera slot (slides to the next SldCam)",
    "p1 material, p2 material to slide towards (until StopMat)",
    "p1 scene to slide from (until the next SldScn)",
    "p1 object, p2 object to slide towards, p3 its scene (until StopObj)",
    "p1 row period in 64 ms",
    "p1 object (ends its SldObj)",
    "p1 material (ends its SldMat)",
    "p1 camera interpolation: 0 sine, 1 linear, 2 spline",
    "p1 material interpolation: 0 sine, 1 linear",
    "p1 object aimed at, p2 object the camera sits on",
    "p1 1 freezes the animation clock, 0 restarts it"};

// N is taken from the array itself, so the bound follows the table's length. A number outside
// gives an empty string and not null, which lets Items build a std::string from the result.
template <size_t N>
const char* Entry(const char* const (&table)[N], int i) {
  return i >= 0 && i < int(N) ? table[i] : "";
}

template <class F>
std::vector<std::string> Items(int count, F text) {
  std::vector<std::string> out;
  out.reserve(count);
  // The callback may return std::string or const char*; the latter is converted here and so must
  // not be null.
  for (int i = 0; i < count; ++i) out.push_back(text(i));
  return out;
}

}  // namespace

std::string ObjectTypeText(int type) {
  if (type >= 0 && type < kObjectTypeCount) return ObjectTypeLabel(type);
  return "type " + std::to_string(type);
}

std::string ModifierKindText(int kind) {
  // These six are answered before the general lookup; behind it they would not be reached, since
  // ModifierKindLabel would already have supplied the word.
  switch (kind) {
    case kModTexRotate: return "texture rotate";
    case kModMapXY: return "front mapping xy";
    case kModMapXZ: return "front mapping xz";
    case kModMapYZ: return "front mapping yz";
    case kModTexZoom: return "texture zoom";
    case kModTexMove: return "texture move";
    default: break;
  }
  if (kind >= 0 && kind < kModifierKindCount) return ModifierKindLabel(kind);
  return "kind " + std::to_string(kind);
}

// Outside the table the label falls back to the same "p1" the panel shows when there is no current
// modifier.
const char* ModifierP1Label(int kind) {
  return kind >= 0 && kind < kModifierKindCount ? kModifierLabels[kind].p1 : "p1";
}
const char* ModifierP2Label(int kind) {
  return kind >= 0 && kind < kModifierKindCount ? kModifierLabels[kind].p2 : "p2";
}
const char* BlendTypeText(int blend) { return Entry(kBlendTypes, blend); }
const char* CloneTypeText(int cloneType) { return Entry(kCloneTypes, cloneType); }
const char* StageTypeText(int stageType) { return Entry(kStageTypes, stageType); }
const char* TrackCommandName(int command) { return Entry(kTrackCommands, command); }
const char* TrackCommandHint(int command) { return Entry(kTrackHints, command); }

// The counts passed to Items are the ones the lookups check against, so no entry of these lists is
// a fallback text.
std::vector<std::string> ObjectTypeItems() { return Items(kObjectTypeCount, ObjectTypeText); }
std::vector<std::string> ModifierKindItems() { return Items(kModifierKindCount, ModifierKindText); }
std::vector<std::string> BlendTypeItems() { return Items(kBlendTypeCount, BlendTypeText); }
std::vector<std::string> CloneTypeItems() { return Items(kCloneTypeCount, CloneTypeText); }
std::vector<std::string> StageTypeItems() { return Items(kStageTypeCount, StageTypeText); }
std::vector<std::string> TrackCommandItems() { return Items(kTrackCommandCount, TrackCommandName); }

}  // namespace terra
