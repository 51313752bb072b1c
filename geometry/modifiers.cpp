/*
 * Bends, selects, textures and animates one grid point by passing it through lists of modifiers in
 * order. ApplyControlChain runs the built object's stack, then follows control links and hands
 * each linked object to ApplyModifierStack. Within a stack, a modifier works on the point its
 * predecessors left, an unselected point skips the kinds outside the selection range, and
 * animation kinds shift the parameters of later modifiers. A selection byte supplied by the caller
 * carries over from stack to stack, while animation state starts afresh in each. ChainObjects
 * repeats the link walk without a point, so ControlChainSteps can count the work.
 */
#include "geometry/modifiers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace terra {

namespace {

constexpr double kDeg = 0.017453292519943295;  // degrees to radians
constexpr double kPhaseStep = 1.40625;         // 360 / 256: a byte of phase in degrees

// point = c + d', after a kind turned d about the centre.
inline void FromCentre(ModifierPoint& q, double cx, double cy, double cz, double dx, double dy,
                       double dz) {
  q.x = cx + dx;
  q.y = cy + dy;
  q.z = cz + dz;
}

inline double SinDeg(double degrees) { return std::sin(degrees * kDeg); }
inline double CosDeg(double degrees) { return std::cos(degrees * kDeg); }

// a' = cos(alpha) a - sin(alpha) b; b' = sin(alpha) a + cos(alpha) b, alpha in radians.
inline void Rotate(double& a, double& b, double alpha) {
  const double c = std::cos(alpha);
  const double s = std::sin(alpha);
  // Both results are formed before either is stored, because nb still needs the old a. A quarter
  // turn takes (1, 0) to (0, 1), so swapping the arguments reverses the turn.
  const double na = c * a - s * b;
  const double nb = s * a + c * b;
  a = na;
  b = nb;
}

// Speed, phase and amplitude of the five parameters (cx, cy, cz, r, k), raw 16-bit values, and
// the mode: what kinds 58..62 set for the modifiers after them in the same run.
struct AnimationState {
  int16_t speed[5] = {};
  int16_t phase[5] = {};
  int16_t amplitude[5] = {};
  int mode = 0;  // 0 sin, 1 abssin, 2 cycle
  bool any = false;  // some amplitude is not zero; with none, animating adds exactly nothing
  // Derived from the fields above and the time; stale until UpdateOffsets runs after a change to
  // them.
  double offset[5] = {};
};

inline void RawValues(const ModifierRecord& m, int16_t out[5]) {
  // The order matches the prm array in ApplyModifierStack: p2 comes before p1, so index 3 is r and
  // index 4 is k.
  out[0] = m.mx;
  out[1] = m.my;
  out[2] = m.mz;
  out[3] = m.p2;
  out[4] = m.p1;
}

// The low 16 bits of trunc(v); values too large for an integer keep their exact remainder.
inline double Low16(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  // The bound lies below 2^63, so the cast to int64_t is defined. Negative values wrap: -1 gives
  // 65535, the same as the fmod path below produces by adding 65536.
  if (std::fabs(t) < 9.0e18) return static_cast<double>(static_cast<uint16_t>(static_cast<int64_t>(t)));
  double m = std::fmod(t, 65536.0);
  if (m < 0) m += 65536.0;
  return m;
}

// The amount each parameter moves by depends only on the state and the time, not on the
// parameter, so it is worked out once whenever a kind 58..62 changes the state.
inline void UpdateOffsets(AnimationState& a, double t) {
  a.any = false;
  for (int i = 0; i < 5; ++i) {
    a.offset[i] = 0;
    if (a.amplitude[i] == 0) continue;  // would add +0 or -0 to a value that is never -0
    a.any = true;
    const double amp = a.amplitude[i];
    const double s = a.speed[i];
    const double f = a.phase[i];
    switch (a.mode) {
      case 0:
        // At time 0, phase 64 is 90 degrees, so amplitude 64 adds 64 / 64 = 1.0 to the parameter.
        a.offset[i] = std::sin(t * s / 256.0 + f * kPhaseStep * kDeg) * amp / 64.0;
        break;
      case 1:
        // The amplitude is multiplied outside fabs, so a negative one moves the parameter down
        // instead of losing its sign.
        a.offset[i] = std::fabs(std::sin(t * s / 256.0 + f * kPhaseStep * kDeg) / 64.0) * amp;
        break;
      default: {
        const double kp = i < 3 ? 256.0 : kPhaseStep;
        // A ramp from -amp / 64 to just under +amp / 64 that then jumps back. With amplitude 64, a
        // remainder of 0 gives -1 and 32768 gives 32768 * 64 / 2097152 - 1 = 0.
        a.offset[i] = Low16(t * s * 64.0 + f * kp) * amp * (1.0 / 2097152.0) - amp / 64.0;
        break;
      }
    }
  }
}

inline void Animate(const AnimationState& a, double params[5]) {
  for (int i = 0; i < 5; ++i)
    if (a.amplitude[i] != 0) params[i] += a.offset[i];
}

// Kinds that act within the radius or otherwise read the distance from the centre.
constexpr auto kUsesDistance = [] {
  // A kind that reads dist or within must be listed here; otherwise ApplyModifierStack leaves them
  // at 0 and false and its radius test never passes.
  std::array<bool, 256> t{};
  for (int kind : {kModBreath, kModTwistX, kModTwistY, kModTwistZ, kModBendX, kModBendY, kModBendZ,
                   kModRotateX, kModRotateY, kModRotateZ, kModZoom, kModExtract, kModSinBendX,
                   kModSinBendY, kModSinBendZ, kModErchInBottle, kModSelectAdd, kModSelectSubtract,
                   kModSelectNew})
    t[kind] = true;
  return t;
}();

}  // namespace

void ApplyModifierStack(const ModifierContext& ctx, int object, bool chainFlag, ModifierPoint& p) {
  const SceneTables& tables = *ctx.tables;
  const ObjectRecord& own = tables.objects[ctx.scene][object];
  const ObjectRecord& built = tables.objects[ctx.scene][ctx.builtObject];
  const ModifierStack& stack = tables.stacks[ctx.scene][object];
  // The cap bounds the loop whatever count the record holds; ControlChainSteps applies the same
  // one.
  const int count = std::min<int>(stack.count, kMaxModifiers);
  // Positions are stored in 1/64 units, so 96 becomes 1.5; the sizes below are used undivided.
  const double bx = built.x / 64.0, by = built.y / 64.0, bz = built.z / 64.0;
  const double sx = own.sizeX, sy = own.sizeY, sz = own.sizeZ;
  // Without a caller's byte the point starts each stack selected, and what one stack selects is
  // not seen by the next.
  uint8_t privateSelection = 1;
  uint8_t& sel = p.selection ? *p.selection : privateSelection;
  AnimationState anim;
  // The point in locals for the run: the compiler keeps them in registers across the kinds.
  ModifierPoint q = p;

  for (int i = 0; i < count; ++i) {
    const ModifierRecord& m = stack.modifiers[i];
    // Shifting by the built object's position makes the modifier act about the origin of the scene
    // rather than that of the object. With bx = 2, x = 1 and kModGlobalX at k = 3, the result is
    // (1 + 2) * 3 - 2 = 7, not 3.
    if (chainFlag) {
      q.x += bx;
      q.y += by;
      q.z += bz;
    }
    double prm[5] = {m.mx / 64.0, m.my / 64.0, m.mz / 64.0, m.p2 / 64.0, m.p1 / 64.0};
    // Offsets go into the local copy, so the stored record stays unchanged and the next point
    // starts from the same values.
    if (anim.any) Animate(anim, prm);
    const double cx = prm[0], cy = prm[1], cz = prm[2], r = prm[3], k = prm[4];
    double dx = q.x - cx, dy = q.y - cy, dz = q.z - cz;
    const int kind = m.kind;
    // Only the kinds that test or use the distance pay for its square root.
    double dist = 0;
    bool within = false;
    if (kUsesDistance[kind]) {
      dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      // A negative radius reaches as far as a positive one. The strict test leaves nothing within
      // a zero radius, which also keeps kModBreath from dividing by zero.
      within = dist < std::fabs(r);
    }

    // Selection kinds in this range run on unselected points too, since they may switch them back
    // on. Animation kinds are skipped like the rest, so the animation state can differ between
    // points of one object.
    if (sel != 0 || (kind >= kModSelectAdd && kind <= kModSelectNew)) {
      switch (kind) {
        case kModBreath:
          if (within) {
            double tx, ty, tz;
            if (r > 0) {
              // Targets a spot near the sphere's surface: r = 2 and dist = 0.95 give a factor of
              // 2. The 0.05 avoids dividing by zero at the centre, and the lower bound of 1 stops
              // points just inside the surface from being pulled inwards.
              const double f = std::max(1.0, r / (dist + 0.05));
              tx = cx + dx * f;
              ty = cy + dy * f;
              tz = cz + dz * f;
            } else {
              const double ratio = dist / std::fabs(r);
              // A negative radius pulls towards the centre instead. Halfway out, the ratio 0.5
              // gives w = 0.125, so the target keeps one eighth of the offset.
              const double w = ratio * ratio * ratio;
              tx = w * q.x + (1 - w) * cx;
              ty = w * q.y + (1 - w) * cy;
              tz = w * q.z + (1 - w) * cz;
            }
            // k = 0.5 puts the point exactly on the target, k = 0 leaves it alone and a larger k
            // overshoots.
            q.x = (1 - 2 * k) * q.x + 2 * k * tx;
            q.y = (1 - 2 * k) * q.y + 2 * k * ty;
            q.z = (1 - 2 * k) * q.z + 2 * k * tz;
          }
          break;
        case kModLimiter: {
          // Clamps each axis separately, to a cube and not a sphere, and also moves points from
          // outside. std::clamp needs its lower bound not above the upper, hence the absolute
          // value.
          const double ar = std::fabs(r);
          q.x = std::clamp(q.x, cx - ar, cx + ar);
          q.y = std::clamp(q.y, cy - ar, cy + ar);
          q.z = std::clamp(q.z, cz - ar, cz + ar);
          break;
        }
        case kModTwistX:
        case kModTwistY:
        case kModTwistZ:
          if (within) {
            // For a positive radius the angle falls to zero as dist nears r, so the twist joins
            // the untouched points without a step.
            const double alpha = k * SinDeg((r - dist) * 80);
            if (kind == kModTwistX) Rotate(dz, dy, alpha);
            else if (kind == kModTwistY) Rotate(dz, dx, alpha);
            else Rotate(dx, dy, alpha);
            FromCentre(q, cx, cy, cz, dx, dy, dz);
          }
          break;
        case kModBendX:
        case kModBendY:
        case kModBendZ:
          if (within) {
            const double alpha = k * SinDeg(dx * 80);
            if (kind == kModBendX) Rotate(dx, dz, alpha);
            else if (kind == kModBendY) Rotate(dx, dy, alpha);
            else Rotate(dz, dy, alpha);
            FromCentre(q, cx, cy, cz, dx, dy, dz);
          }
          break;
        case kModRotateX:
        case kModRotateY:
        case kModRotateZ:
          if (within) {
            // k = 1 is a quarter turn, so a raw p1 of 32 turns by 45 degrees.
            const double alpha = 90 * k * kDeg;
            if (kind == kModRotateX) Rotate(dz, dy, alpha);
            else if (kind == kModRotateY) Rotate(dz, dx, alpha);
            else Rotate(dx, dy, alpha);
            FromCentre(q, cx, cy, cz, dx, dy, dz);
          }
          break;
        case kModGlobalRotateX: Rotate(q.z, q.y, 90 * k * kDeg); break;
        case kModGlobalRotateY: Rotate(q.z, q.x, 90 * k * kDeg); break;
        case kModGlobalRotateZ: Rotate(q.x, q.y, 90 * k * kDeg); break;
        case kModGlobalFlipX: q.x = -q.x; break;
        case kModGlobalFlipY: q.y = -q.y; break;
        case kModGlobalFlipZ: q.z = -q.z; break;
        case kModZoom:
          if (within) {
            // Reads the raw p1, so animation of k has no effect here. 16384 keeps the size and
            // 8192 halves the distance from the centre.
            const double f = m.p1 / 16384.0;
            q.x = cx + dx * f;
            q.y = cy + dy * f;
            q.z = cz + dz * f;
          }
          break;
        case kModExtract:
          if (within) {
            // The centre only decides which points are hit; the scaling itself is about the
            // origin.
            q.x *= k;
            q.y *= k;
            q.z *= k;
          }
          break;
        case kModGlobalXyz:
          q.x *= k;
          q.y *= k;
          q.z *= k;
          break;
        case kModGlobalX: q.x *= k; break;
        case kModGlobalY: q.y *= k; break;
        case kModGlobalZ: q.z *= k; break;
        case kModTrapezeX:
          // The scale grows along y: with sy = 32, y = 0.5 and k = 1 the factor is 0.5 * 33 / 33 +
          // 1 = 1.5. The + 1 in the divisor allows a size of zero.
          q.x = q.x * (q.y * k * 33 / (sy + 1) + 1);
          q.z = q.z * (q.y * r * 33 / (sy + 1) + 1);
          break;
        case kModTrapezeY:
          q.y = q.y * (q.x * k * 33 / (sx + 1) + 1);
          q.z = q.z * (q.x * r * 33 / (sx + 1) + 1);
          break;
        case kModTrapezeZ:
          q.y = q.y * (q.z * k * 33 / (sz + 1) + 1);
          q.x = q.x * (q.z * r * 33 / (sz + 1) + 1);
          break;
        case kModSkewX: q.x = q.x + q.y * k * 33 / (sy + 1); break;
        case kModSkewY: q.y = q.y + q.x * k * 33 / (sx + 1); break;
        case kModSkewZ: q.z = q.z + q.y * k * 33 / (sz + 1); break;
        case kModSinBendX:
        case kModSinBendY:
        case kModSinBendZ:
          if (within) {
            const double s = kind == kModSinBendX ? dx : dy;
            // r does double duty, as the reach tested by within and as the frequency of the wave.
            const double alpha = 3 * k * SinDeg(s * r * 4);
            if (kind == kModSinBendX) Rotate(dx, dz, alpha);
            else if (kind == kModSinBendY) Rotate(dx, dy, alpha);
            else Rotate(dz, dy, alpha);
            FromCentre(q, cx, cy, cz, dx, dy, dz);
          }
          break;
        case kModErchInBottle:
          if (within) q.y = q.y + (q.x * q.x + q.z * q.z) * k / 2;
          break;
        case kModErchInBottle2:
          // Skipping small divisors keeps the quotient from blowing up where y + cy nears zero.
          if (std::fabs(q.y + cy) >= 1) q.y = q.y + ((q.x * q.x + q.z * q.z) * k / 2) / (q.y + cy);
          break;
        case kModMove:
          q.x += cx;
          q.y += cy;
          q.z += cz;
          break;
        case kModWaves1:
        case kModWaves2: {
          // Column 8 of 16 in row 0 with r = 8 gives 8 * 8 * 1.40625 = 90 degrees, so x moves by k
          // and y stays. The grid values are reals, so the divisions keep their fractions.
          const double beta =
              kind == kModWaves1
                  ? (q.column * 16 / q.columns + q.row * 16 / q.rows) * r * kPhaseStep
                  : (q.row * 16 / q.rows + (q.columns - q.column) * 16 / q.columns) * r * kPhaseStep;
          q.x += SinDeg(beta) * k;
          q.y += CosDeg(beta) * k;
          break;
        }
        case kModGlobalWaves:
          // cx and cz serve as frequencies here, not as a centre; k and r set the wave heights
          // along x and z.
          q.y += std::sin(q.x * cx * 32) * k / 2 + std::sin(q.z * cz * 32) * r / 2;
          break;
        case kModGlobalRadialWaves:
          q.y += std::sin(std::sqrt(dx * dx + dz * dz) * r) * k;
          break;
        case kModSelectAdd:
          if (within) sel = 1;
          break;
        case kModSelectSubtract:
          if (within) sel = 0;
          break;
        case kModSelectAll: sel = 1; break;
        case kModSelectRemove: sel = 0; break;
        case kModSelectInvert: sel = static_cast<uint8_t>(1 - sel); break;
        case kModSelectNoise:
          // Only removes points: those left have both row and column odd, so row 3, column 5 stays
          // and row 3, column 4 goes.
          if (sel == 1) {
            if (static_cast<int64_t>(q.row) % 2 == 0) sel = 0;
            if (static_cast<int64_t>(q.column) % 2 == 0) sel = 0;
          }
          break;
        case kModSelectNew:
          // Clearing first discards the earlier selection, unlike kModSelectAdd.
          sel = 0;
          if (within) sel = 1;
          break;
        case kModTexRotate:
          // The face condition is named for types 11, 12 and 13, but the face counter it tests
          // only runs for the six-face boxes; it is applied to those (8, 9, 10), so a texture
          // rotation can pick one face of a cube, and every other type always rotates.
          if (!TypeIsSixFace(built.type) || q.face == r) Rotate(q.u, q.v, 90 * k * kDeg);
          break;
        case kModWavesUV: {
          const double beta = (q.column * 16 / q.columns + q.row * 16 / q.rows) * r * kPhaseStep;
          q.u += SinDeg(beta) * k / 8;
          q.v += CosDeg(beta) * k / 8;
          break;
        }
        case kModRadialWaves: {
          // Measured from the middle of the texture, before u and v change.
          const double rho = std::sqrt((q.v - 0.5) * (q.v - 0.5) + (q.u - 0.5) * (q.u - 0.5));
          const double beta = rho * 32 * r * kPhaseStep;
          q.u += SinDeg(beta) * k / 8;
          q.v += CosDeg(beta) * k / 8;
          break;
        }
        case kModRadialWavesZoom: {
          const double rho = std::sqrt((q.v - 0.5) * (q.v - 0.5) + (q.u - 0.5) * (q.u - 0.5));
          const double s = 1 + std::sin(rho * r) * k / 8;
          q.u = (q.u - 0.5) * s + 0.5;
          q.v = (q.v - 0.5) * s + 0.5;
          break;
        }
        case kModWavesU: q.u += SinDeg(q.column * 32 / q.columns * r * kPhaseStep) * k / 8; break;
        case kModWavesV: q.v += CosDeg(q.row * 32 / q.rows * r * kPhaseStep) * k / 8; break;
        case kModMapXY:
          // Replaces the fractions with the position; r = 2, raw 128, copies x unscaled.
          q.u = q.x * r / 2;
          q.v = q.y * k / 2;
          break;
        case kModMapXZ:
          q.u = q.x * r / 2;
          q.v = q.z * k / 2;
          break;
        case kModMapYZ:
          q.u = q.y * r / 2;
          q.v = q.z * k / 2;
          break;
        case kModTexZoom:
          q.u = q.u * r / 2;
          q.v = q.v * k / 2;
          break;
        case kModTexMove:
          q.u = q.u + r / 2;
          q.v = q.v + k / 2;
          break;
        case kModAnimaSpeed:
          // Raw values are read, so animation does not alter its own settings. They last until the
          // next modifier of the same kind, and the offsets must be refreshed each time.
          RawValues(m, anim.speed);
          UpdateOffsets(anim, ctx.animTime);
          break;
        case kModAnimaPhase:
          RawValues(m, anim.phase);
          UpdateOffsets(anim, ctx.animTime);
          break;
        case kModAnimaSin:
        case kModAnimaAbsSin:
        case kModAnimaCycle:
          RawValues(m, anim.amplitude);
          // Relies on the sine, absolute sine and cycle kinds having consecutive numbers in that
          // order.
          anim.mode = kind - kModAnimaSin;
          UpdateOffsets(anim, ctx.animTime);
          break;
        case kModTimeSpeed:
          if (ctx.timeSpeed) *ctx.timeSpeed = m.p2;
          break;
        default:  // 57 "empty" and kinds outside the table
          break;
      }
    }
    if (chainFlag) {
      q.x -= bx;
      q.y -= by;
      q.z -= bz;
    }
  }
  if (chainFlag) {
    q.x += own.x / 64.0;
    q.y += own.y / 64.0;
    q.z += own.z / 64.0;
  }
  p.x = q.x;
  p.y = q.y;
  p.z = q.z;
  p.u = q.u;
  p.v = q.v;
}

void ApplyControlChain(const ModifierContext& ctx, ModifierPoint& p) {
  const ObjectRecord* objects = ctx.tables->objects[ctx.scene];
  int object = ctx.builtObject;
  bool chain = false;
  ApplyModifierStack(ctx, object, chain, p);
  if (objects[object].controlKind == 0) return;
  bool visited[kObjectSlots];
  std::memset(visited, 0, sizeof visited);
  for (;;) {
    const ObjectRecord& r = objects[object];
    const int t = r.controlObject;
    // Stops links that circle without meeting the built object: 3 to 5 to 7 to 5 runs stacks 3, 5
    // and 7, then ends. The built object is never marked, so it needs its own test.
    if ((r.controlKind != 1 && r.controlKind != 2) || t == ctx.builtObject || visited[t]) return;
    visited[t] = true;
    object = t;
    // Stays set for the rest of the chain, even across later links of kind 1.
    if (r.controlKind == 2) chain = true;
    ApplyModifierStack(ctx, object, chain, p);
  }
}

int ChainObjects(const SceneTables& tables, int scene, int builtObject, uint8_t out[kObjectSlots]) {
  const ObjectRecord* objects = tables.objects[scene];
  bool visited[kObjectSlots] = {};
  int n = 0;
  int object = builtObject;
  out[n++] = static_cast<uint8_t>(object);
  for (;;) {
    const ObjectRecord& r = objects[object];
    const int t = r.controlObject;
    // Must match the stop rule in ApplyControlChain, or the list and the step count no longer
    // describe the real run.
    if ((r.controlKind != 1 && r.controlKind != 2) || t == builtObject || visited[t]) return n;
    visited[t] = true;
    object = t;
    out[n++] = static_cast<uint8_t>(object);
  }
}

int ControlChainSteps(const SceneTables& tables, int scene, int builtObject) {
  uint8_t chain[kObjectSlots];
  const int n = ChainObjects(tables, scene, builtObject, chain);
  int steps = 0;
  for (int i = 0; i < n; ++i) steps += std::min<int>(tables.stacks[scene][chain[i]].count, kMaxModifiers);
  return steps;
}

}  // namespace terra
