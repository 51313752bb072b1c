/*
 * Animates a texture program by overwriting one command's seven parameters with waves of the
 * current time. Four commands copy their own parameters into the base, amplitude, speed and phase
 * tables held in the context; a wave command then combines these, slot by slot, into the command
 * its first parameter names. The tables must therefore be filled first, and since waves only read
 * them, one set can serve several targets.
 */
#include "texgen/animation.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace terra {

namespace {

void Fill(TextureOpContext& c, int32_t (&table)[7]) {
  if (c.animationOff != 0) return;
  for (int k = 0; k < 7; ++k) table[k] = c.p[k];
}

// Relies on the animation opcodes being contiguous.
bool IsAnimationCommand(int32_t op) { return op >= kOpSetTxBase && op <= kOpCycleAnimP; }

// Truncation toward zero that saturates instead of overflowing on huge amplitudes.
int64_t TruncSaturated(double v) {
  // NaN would pass both limit tests below and reach an undefined cast.
  if (std::isnan(v)) return 0;
  constexpr double lim = 9.0e18;
  if (v >= lim) return static_cast<int64_t>(lim);
  if (v <= -lim) return -static_cast<int64_t>(lim);
  return static_cast<int64_t>(v);
}

int32_t ToParameter(double v) {
  const int64_t t = TruncSaturated(v);
  if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

enum class Wave { Sin, AbsSin, Cycle };

void Apply(TextureOpContext& c, Wave wave) {
  if (c.animationOff != 0) return;
  const int32_t n = c.p[0];
  // The upper bound is inclusive, so program needs kMaxTextureCommands + 1 entries.
  if (n < 1 || n > kMaxTextureCommands) return;
  // A target beyond the program's end is written too; nothing reads it until a command is
  // inserted there, which then starts from these values.
  TextureCommand& target = c.program[n];
  // Keeps a wave from rewriting table fills or waves, itself included.
  if (IsAnimationCommand(target.operation)) return;
  const TextureAnimation& a = c.animation;
  const double t = c.animTime;
  for (int k = 0; k < 7; ++k) {
    const double x = (a.speed[k] * t + a.phase[k]) / 128;
    switch (wave) {
      case Wave::Sin: target.p[k] = ToParameter(std::sin(x) * a.amplitude[k] + a.base[k]); break;
      case Wave::AbsSin:
        target.p[k] = ToParameter(std::fabs(std::sin(x)) * a.amplitude[k] + a.base[k]);
        break;
      case Wave::Cycle: {
        // Unsigned arithmetic wraps without undefined behaviour, and the mask keeps the result
        // modulo 256: base 250, amplitude 10 and x 2.5 give 270, stored as 14.
        const uint64_t v = static_cast<uint64_t>(a.base[k]) +
                           static_cast<uint64_t>(a.amplitude[k]) * static_cast<uint64_t>(TruncSaturated(x));
        target.p[k] = static_cast<int32_t>(v & 0xFF);
        break;
      }
    }
  }
}

}  // namespace

void SetTxBase(TextureOpContext& c) { Fill(c, c.animation.base); }
void SetTxAmp(TextureOpContext& c) { Fill(c, c.animation.amplitude); }
void SetTxSpd(TextureOpContext& c) { Fill(c, c.animation.speed); }
void SetTxFz(TextureOpContext& c) { Fill(c, c.animation.phase); }
void SinAnimP(TextureOpContext& c) { Apply(c, Wave::Sin); }
void AbsSinAnimP(TextureOpContext& c) { Apply(c, Wave::AbsSin); }
void CycleAnimP(TextureOpContext& c) { Apply(c, Wave::Cycle); }

}  // namespace terra
