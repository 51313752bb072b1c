#pragma once
// Modifier stacks: every grid point of an object runs through its object's stack (and the stacks
// of its control chain) in order. A modifier deforms the point, changes the point's selection,
// rewrites its texture fractions or animates the parameters of the modifiers after it.
#include <cstdint>

#include "model/scene.h"

namespace terra {

// The working values of one point while stacks run over it.
struct ModifierPoint {
  double x = 0, y = 0, z = 0;
  double u = 0, v = 0;  // the texture fractions, before the repeat factors
  // The grid position (reals, as the grid builder counts them). Single points (lights, the
  // timeline's capture camera) keep the defaults.
  double row = 0, column = 0, rows = 1, columns = 1;
  int face = 0;  // the face counter of the six-face types
  uint8_t* selection = nullptr;  // the point's selection byte; null: a private byte set to 1
};

// What every stack run of one build shares.
struct ModifierContext {
  const SceneTables* tables = nullptr;
  int scene = 0;
  int builtObject = 0;  // the object whose mesh (or light, or camera) is being made
  double animTime = 0;  // t
  int32_t* timeSpeed = nullptr;  // kind 63 writes the raw p2 here; null: ignored
};

// Runs the stack of `object` (of ctx.scene) over the point. With chainFlag, the built object's
// position is added around every modifier and the object's own position after the last one.
// The animation state starts from zero on every call.
void ApplyModifierStack(const ModifierContext& ctx, int object, bool chainFlag, ModifierPoint& p);

// The built object's stack, then the stacks its control links lead to; a link back to the built
// object or to an object already visited for this point ends the chain.
void ApplyControlChain(const ModifierContext& ctx, ModifierPoint& p);

// The objects whose stacks a control-chain run over a point of the built object visits, in order
// (the built object first); returns their number.
int ChainObjects(const SceneTables& tables, int scene, int builtObject, uint8_t out[kObjectSlots]);

// The number of modifier steps (one modifier run over one point) that a control-chain run over
// one point of the built object takes; benchmarks count with it.
int ControlChainSteps(const SceneTables& tables, int scene, int builtObject);

}  // namespace terra
