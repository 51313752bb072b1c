/*
 * Walks the slots in ascending order and lets each master overwrite the slots after it in two
 * passes: the first copies record and modifiers, the second adjusts each copy by clone type. Clone
 * records are not copied, so a slot just written can act as a master in turn with its own clone
 * record. Types 7 and 9 build on the slot before, so copies must be handled in ascending order
 * too.
 */
#include "geometry/clones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/runtime_random.h"

namespace terra {

namespace {

constexpr double kDeg = 0.017453292519943295;

// Results are truncated toward zero and kept to their low 16 bits.
int16_t To16(double v) {
  // NaN and infinity have no integer value to convert.
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  int64_t i;
  // Converting a double outside the int64 range is undefined, so larger values are first reduced
  // modulo 65536.
  if (std::fabs(t) < 9.0e18) {
    i = static_cast<int64_t>(t);
  } else {
    double m = std::fmod(t, 65536.0);
    if (m < 0) m += 65536.0;
    i = static_cast<int64_t>(m);
  }
  // Wraps instead of saturating: 40000 becomes -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(i));
}
int16_t To16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Clone types that add one modifier after the master's stack (a rotation or a flip).
bool AddsModifier(int cloneType) {
  return cloneType <= 2 || (cloneType >= 10 && cloneType <= 12);
}

// Each swapped pair has opposite signs in ComputeNormals, so the swap turns the normals round for
// types 10 to 12. Mode 1 yields zero normals and has nothing to turn.
uint8_t SwappedNormalMode(uint8_t mode) {
  switch (mode) {
    case 0: return 2;
    case 2: return 0;
    case 3: return 4;
    case 4: return 3;
    default: return mode;
  }
}

}  // namespace

void ExpandClonesIn(SceneTables& tables, int scene, int objectCount) {
  if (scene < 0 || scene >= kMaxScenes) return;
  ObjectRecord* objects = tables.objects[scene];
  ModifierStack* stacks = tables.stacks[scene];
  const int count = std::clamp(objectCount, 0, kMaxObjects);
  for (int a = 0; a < count; ++a) {
    const CloneRecord clone = tables.clones[scene][a];
    const int n = clone.cloneCount;
    if (n == 0) continue;
    // Seeding per master keeps its scatter independent of how many numbers earlier masters drew.
    srand_rt(static_cast<uint32_t>(static_cast<int32_t>(clone.coeff2)));
    // Copies stay inside the scene's objects: slots past the count are not the master's to write.
    const int last = std::min(a + n, count - 1);
    const ObjectRecord& master = objects[a];
    const int type = clone.cloneType;
    const int masterCount = std::min<int>(stacks[a].count, kMaxModifiers);

    for (int j = a + 1; j <= last; ++j) {
      // Type 6 leaves the slot's own record in place and shares just the modifiers.
      if (type != 6) objects[j] = master;
      std::copy(stacks[a].modifiers, stacks[a].modifiers + masterCount, stacks[j].modifiers);
      const int wanted = std::min(kMaxModifiers, masterCount + (AddsModifier(type) ? 1 : 0));
      // The count never shrinks here: a slot that held 5 modifiers keeps 5 when the master brings
      // 3.
      stacks[j].count = static_cast<uint8_t>(std::max<int>(stacks[j].count, wanted));
    }

    const int64_t f = clone.coeff1;
    const int64_t X = master.x, Y = master.y, Z = master.z;
    for (int j = a + 1; j <= last; ++j) {
      const int64_t k = j - a;
      ObjectRecord& o = objects[j];
      ModifierStack& s = stacks[j];
      // The modifier after the master's stack, when the stack has room for it.
      ModifierRecord* extra = masterCount < kMaxModifiers ? &s.modifiers[masterCount] : nullptr;
      // The master holds angle 0, hence n + 1 places: n = 3 puts copies at 90, 180 and 270.
      const double w = static_cast<double>(360 * k / (n + 1));  // whole degrees
      switch (type) {
        case 0:
          // The circle's centre is X + f, so angle 0 falls on the master itself.
          o.x = To16(X + f - f * std::cos(w * kDeg));
          o.z = To16(Z - f * std::sin(w * kDeg));
          if (extra) {
            extra->kind = kModGlobalRotateY;
            // The turn follows the position, in 256ths of a circle: with n = 3 and k = 1, w is 90
            // and p1 is -64.
            extra->p1 = To16(-256 * k / (n + 1));
          }
          break;
        case 1:
          o.x = To16(X + f - f * std::cos(w * kDeg));
          o.y = To16(Y - f * std::sin(w * kDeg));
          if (extra) {
            extra->kind = kModGlobalRotateZ;
            extra->p1 = To16(256 * k / (n + 1));
          }
          break;
        case 2:
          o.z = To16(Z + f - f * std::cos(w * kDeg));
          o.y = To16(Y - f * std::sin(w * kDeg));
          if (extra) {
            extra->kind = kModGlobalRotateX;
            extra->p1 = To16(256 * k / (n + 1));
          }
          break;
        case 3: o.x = To16(X + f * k); break;
        case 4: o.y = To16(Y + f * k); break;
        case 5: o.z = To16(Z + f * k); break;
        case 7: {
          // Scaling compounds from copy to copy: f = 128 takes size 64 to 32, then 16.
          const ObjectRecord& prev = objects[j - 1];
          o.sizeX = To16(f * prev.sizeX / 256);
          o.sizeY = To16(f * prev.sizeY / 256);
          o.sizeZ = To16(f * prev.sizeZ / 256);
          break;
        }
        case 8: {
          // Here the master is the centre, so the n copies share the whole circle and the last one
          // lands at 360 degrees.
          const double w2 = static_cast<double>(360 * k / n);
          o.x = To16(X - f * std::cos(w2 * kDeg));
          o.y = To16(Y - f * std::sin(w2 * kDeg));
          break;
        }
        case 9: {
          // k repetitions of the master's last L modifiers follow its stack (L = f modulo 256).
          // A repetition longer than the master's stack repeats the whole stack.
          const int len = std::min(static_cast<int>(f & 0xFF), masterCount);
          for (int rep = 0; rep < k; ++rep) {
            for (int i = 0; i < len; ++i) {
              // With 3 master modifiers and len 2, copy 2 fills slots 3 to 6 from modifiers 1, 2,
              // 1, 2.
              const int dst = masterCount + rep * len + i;
              if (dst >= kMaxModifiers) break;
              s.modifiers[dst] = stacks[a].modifiers[masterCount - len + i];
            }
          }
          // Adds one repetition to the previous copy's count, which is already final: 3, 5, 7.
          s.count = static_cast<uint8_t>(std::min(kMaxModifiers, len + stacks[j - 1].count));
          break;
        }
        case 10:
        case 11:
        case 12:
          // Relies on the three flip kinds having consecutive values.
          if (extra) extra->kind = static_cast<uint8_t>(kModGlobalFlipX + (type - 10));
          o.normalMode = SwappedNormalMode(o.normalMode);
          break;
        case 13:
          // Centred on the master; f = 2 spreads copies about 128 either way. The order of draws
          // decides the layout.
          o.x = To16(o.x + (rand_rt() - 16384) * f / 256);
          o.y = To16(o.y + (rand_rt() - 16384) * f / 256);
          o.z = To16(o.z + (rand_rt() - 16384) * f / 256);
          break;
        case 14:
          o.x = To16(o.x + (rand_rt() - 16384) * f / 256);
          o.z = To16(o.z + (rand_rt() - 16384) * f / 256);
          break;
        case 15: {
          // rand() * 7 / 32768 in integers: whole radians 0..6.
          const double A = static_cast<double>(rand_rt() * 7 / 32768);
          const double B = static_cast<double>(rand_rt() * 7 / 32768);
          // Positions are in 1/64 units, so f is a distance in whole units; each copy lands on a
          // sphere of radius R.
          const double R = 64.0 * static_cast<double>(f);
          o.x = To16(o.x - std::sin(B) * std::cos(A) * R);
          o.y = To16(o.y + std::cos(B) * std::cos(A) * R);
          o.z = To16(o.z - std::sin(A) * R);
          break;
        }
        default:  // 6: only the modifiers were copied
          break;
      }
    }
  }
}

}  // namespace terra
