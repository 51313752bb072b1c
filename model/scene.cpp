/*
 * Answers questions about object types and modifier kinds, and builds the record of a newly
 * created object. Labels are looked up by position and the two predicates switch on the type
 * value. The functions share no state and leave the scene tables alone, so they can be called in
 * any order. A number outside the known range gives an empty label or false.
 */
#include "model/scene.h"

namespace terra {

namespace {

// Indexed by ObjectType value, so the order must follow the enum. Too few strings would still
// compile and leave null pointers at the end.
constexpr const char* kTypeLabels[kObjectTypeCount] = {
    "sphere", "tube", "cylinder", "tank", "flat", "landscape", "landscape on sphere",
    "landscape on tube", "cube", "landscape on cube+", "landscape on tube-", "prostprocessor",
    "clear z-buffer", "torus", "landscape on torus", "sun", "lamp", "tube with loft",
    "tube with loft (2)", "copy to texture", "render scene", "fog", "sprite", "hemisphere",
    "calc texture", "set texfiler [xyz]", "set shademode [x]", "marker",
};

// Indexed by ModifierKind value. Labels repeat ("move" is both 34 and 56), so a label cannot be
// turned back into a kind.
constexpr const char* kModifierLabels[kModifierKindCount] = {
    "breath/exhalation", "limiter", "twist x", "twist y", "twist z", "bend x", "bend y",
    "bend z", "rotate x", "rotate y", "rotate z", "global rotate x", "global rotate y",
    "global rotate z", "global flip x", "global flip y", "global flip z", "xyz", "extract",
    "global xyz", "global x", "global y", "global z", "global trapeze x", "global trapeze y",
    "global trapeze z", "global skew x", "global skew y", "global skew z", "sin-bend x",
    "sin-bend y", "sin-bend z", "erch in bottle", "erch in bottle 2", "move", "waves 1",
    "waves 2", "global waves", "global radial waves", "add", "subtract", "select all", "remove",
    "invert", "noise", "new", "rotate", "waves UV", "radial waves", "radial waves with zoom",
    "waves - U", "waves - V", "xy", "xz", "yz", "zoom", "move", "empty", "anima-speed",
    "anima-faze", "anima-sin", "anima-abssin", "anima-cycle", "time speed",
};

}  // namespace

const char* ObjectTypeLabel(int type) {
  return type >= 0 && type < kObjectTypeCount ? kTypeLabels[type] : "";
}

const char* ModifierKindLabel(int kind) {
  return kind >= 0 && kind < kModifierKindCount ? kModifierLabels[kind] : "";
}

bool TypeHasMesh(int type) {
  switch (type) {
    case kTypeClearZBuffer:
    case kTypeCopyToTexture:
    case kTypeRenderScene:
    case kTypeFog:
    case kTypeCalcTexture:
    case kTypeSetTexFilter:
    case kTypeSetShadeMode:
      return false;
    // A type newly added to the enum counts as having a mesh unless it is listed above.
    default:
      return type >= 0 && type < kObjectTypeCount;
  }
}

bool TypeIsHeightMapped(int type) {
  switch (type) {
    case kTypeLandscape:
    case kTypeLandscapeOnSphere:
    case kTypeLandscapeOnTube:
    case kTypeLandscapeOnCubePlus:
    case kTypeLandscapeOnCubeMinus:
    case kTypeLandscapeOnTorus:
      return true;
    default:
      return false;
  }
}

ObjectRecord CreationRecord(uint8_t type, uint8_t textureSlot) {
  // The member initializers supply the rest, such as size 64, which is one unit.
  ObjectRecord r;
  r.type = type;
  r.textureSlot = textureSlot;
  return r;
}

}  // namespace terra
