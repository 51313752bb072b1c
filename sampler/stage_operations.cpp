#include "sampler/stage_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace terra::sample {

namespace {

// The low 16 bits of an integer: how a result without clamp or fold is stored.
inline int16_t Wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Truncation toward zero, then the 16-bit store. A real with no 64-bit integer (only reachable
// through NaN or infinities) stores 0 instead of being undefined.
inline int16_t TruncWrap(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return Wrap16(static_cast<int64_t>(v));
}

inline double ClampReal(double v) { return v < -32767.0 ? -32767.0 : (v > 32767.0 ? 32767.0 : v); }
inline int16_t ClampInt(int64_t v) {
  return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v));
}

// One reflection at each edge, no more.
inline double Fold(double x) {
  if (x > 32767.0) x = 65534.0 - x;
  if (x < -32767.0) x = -65534.0 - x;
  return x;
}
inline int64_t Fold(int64_t x) {
  if (x > 32767) x = 65534 - x;
  if (x < -32767) x = -65534 - x;
  return x;
}

// Reads of a source position outside 0 .. L-1 (Flanger and Vibrato swing below 0) give silence.
inline int32_t At(const int16_t* src, int64_t pos, int L) {
  return pos >= 0 && pos < L ? src[pos] : 0;
}

template <bool kAbs>
void SinusWave(int16_t* cur, int L, int32_t f, int32_t a, int32_t ph) {
  const int32_t d = (ph * 360) / 256;
  const double start = d * 3.14 / 180;
  const double amp = static_cast<double>(a) * 32767;
  for (int i = 0; i < L; ++i) {
    const double s = std::sin(start + static_cast<double>(static_cast<int64_t>(i) * f) * kStepAngle);
    cur[i] = TruncWrap(amp * (kAbs ? std::fabs(s) : s) / 256);
  }
}

// The per-harmonic table steps of SSawPack: h * 65536/44100 as the reals the sound was made with.
constexpr double kHarmonicStep[6] = {1.486077097505669, 2.972154195011338, 4.458231292517007,
                                     5.944308390022676, 7.430385487528345, 8.916462585034013};

}  // namespace

void BandRing::Reset() {
  std::memset(ring, 0, sizeof(ring));
  position = 0;
  s1 = s2 = 0;
}

int32_t BandRing::Step(int32_t x) {
  if (--position < 0) position = kSize - 1;
  ring[position] = x;
  // The sums wrap as 32-bit integers: windows that move (Pluck) let them drift without bound.
  s1 = static_cast<int32_t>(static_cast<uint32_t>(s1) + static_cast<uint32_t>(x) -
                            static_cast<uint32_t>(ring[(position + w1) & (kSize - 1)]));
  s2 = static_cast<int32_t>(static_cast<uint32_t>(s2) + static_cast<uint32_t>(x) -
                            static_cast<uint32_t>(ring[(position + w2) & (kSize - 1)]));
  const double v = static_cast<double>(s1) / (w1 + 1) - static_cast<double>(s2) / (w2 + 1);
  return static_cast<int32_t>(static_cast<int64_t>(v));  // |v| < 2^32: always representable
}

void Sinus(int16_t* cur, int L, int32_t f, int32_t a, int32_t ph) { SinusWave<false>(cur, L, f, a, ph); }
void AbsSinus(int16_t* cur, int L, int32_t f, int32_t a, int32_t ph) { SinusWave<true>(cur, L, f, a, ph); }

void TableOscillator(const int32_t* table, int16_t* cur, int L, int32_t f, int32_t a, int32_t ph) {
  const double start = ph * 256.0;
  for (int i = 0; i < L; ++i) {
    const double pos = start + static_cast<double>(static_cast<int64_t>(i) * f) * kTableStep;
    const int64_t index = static_cast<int64_t>(pos) & 0xFFFF;
    cur[i] = Wrap16((static_cast<int64_t>(table[index]) * a) / 256);
  }
}

// The table step is the same real as the other table oscillators', the phase being 0.
void Noise(const int32_t* noiseTable, int16_t* cur, int L, int32_t f, int32_t a) {
  TableOscillator(noiseTable, cur, L, f, a, 0);
}

void SinPack(int16_t* cur, int L) {
  const double k = kStepAngle;
  for (int i = 0; i < L; ++i) {
    const int64_t n = i;
    // 0.0032040816326530616 is 22.5 Hz, the double nearest 22.5 * kStepAngle: a literal because
    // i * 22.5 is not an integer product as the other terms' are (those stay exact).
    const double v = (std::sin(i * 0.0032040816326530616) + std::sin(static_cast<double>(220 * n) * k) +
                      std::sin(static_cast<double>(110 * n) * k) + std::sin(static_cast<double>(55 * n) * k)) *
                         6096 +
                     std::sin(static_cast<double>(3440 * n) * k) * 96 +
                     std::sin(static_cast<double>(1720 * n) * k) * 196 +
                     std::sin(static_cast<double>(880 * n) * k) * 1396 +
                     std::sin(static_cast<double>(440 * n) * k) * 2096;
    cur[i] = TruncWrap(v);
  }
}

void SinPackSlide(int16_t* cur, int L, int32_t speed, int32_t baseHz) {
  const double k = kStepAngle;
  for (int i = 0; i < L; ++i) {
    // Integer arithmetic: the frequency falls (or rises) by whole hertz, at least 30 Hz.
    const int64_t fi = std::max<int64_t>(baseHz - (static_cast<int64_t>(speed) - 128) * i / 256, 30);
    const int64_t e = static_cast<int64_t>(i) * fi;
    const double ek = static_cast<double>(e) * k;
    const double v = (std::sin(ek / 8) + std::sin(ek / 16) + std::sin(ek / 2) + std::sin(ek / 4)) * 6096 +
                     std::sin(ek) * 2096 + std::sin(static_cast<double>(2 * e) * k) * 1396 +
                     std::sin(static_cast<double>(4 * e) * k) * 196 +
                     std::sin(static_cast<double>(8 * e) * k) * 96;
    cur[i] = TruncWrap(v);
  }
}

void BaseDrum(int16_t* cur, int L) {
  const double k = kStepAngle;
  for (int i = 0; i < L; ++i) {
    const double x = i;
    const double b = std::sin(x * 3520 / (x / 700 + 1) * k);
    const double c = std::sin(x * 2640 / (x / 800 + 1) * k);
    const double e = std::sin(x * 1760 / (x / 400 + 1) * k);
    const double f = std::sin(x * 880 / (x / 800 + 1) * k);
    const double g = std::sin(x * 440 / (x / 900 + 1) * k);
    cur[i] = TruncWrap(((((32767 * b + 32767 * c) / 2 + 32767 * e) / 2 + 32767 * f) / 2 + 32767 * g) / 2);
  }
}

void SinPack2(int16_t* cur, int L, int32_t f, const int32_t amp[6]) {
  const double k = kStepAngle;
  for (int i = 0; i < L; ++i) {
    const int64_t x = static_cast<int64_t>(f) * i;
    double sum = amp[0] * std::sin(static_cast<double>(x) * k);
    for (int h = 2; h <= 6; ++h) sum += amp[h - 1] * std::sin(static_cast<double>(h * x) * k);
    cur[i] = TruncWrap(sum / 256 * 5461.166666666666);
  }
}

void SSawPack(const int32_t* softSawTable, int16_t* cur, int L, int32_t f, const int32_t amp[6]) {
  for (int i = 0; i < L; ++i) {
    const double u = static_cast<double>(static_cast<int64_t>(f) * i);
    int64_t sum = 0;
    for (int h = 0; h < 6; ++h) {
      const int64_t index = static_cast<int64_t>(u * kHarmonicStep[h]) & 0xFFFF;
      sum += (static_cast<int64_t>(amp[h]) * softSawTable[index]) / 256;
    }
    cur[i] = Wrap16(sum / 6);
  }
}

void Mixer(const int16_t* first, const int16_t* second, int16_t* cur, int L, int32_t amp1,
           int32_t amp2, int32_t offset1, int32_t offset2, int32_t mode) {
  if (mode < 0 || mode > 3) return;
  int o1 = offset1 < L ? offset1 : 0;
  int o2 = offset2 < L ? offset2 : 0;
  for (int i = 0; i < L; ++i) {
    // Read before the write: a named stage may be the current one.
    const int64_t A = first[o1];
    const int64_t B = second[o2];
    if (++o1 == L) o1 = 0;
    if (++o2 == L) o2 = 0;
    switch (mode) {
      case 0: cur[i] = ClampInt((amp1 * A + amp2 * B) / 256); break;
      case 1: cur[i] = Wrap16((amp1 * A + amp2 * B) / 256); break;
      case 2: cur[i] = ClampInt(amp1 * A / 256 - amp2 * B / 256); break;
      default: cur[i] = ClampInt((amp1 * A / 256) * (amp2 * B / 256) / 256); break;
    }
  }
}

void Morf(const int16_t* first, const int16_t* second, int16_t* cur, int L) {
  for (int i = 0; i < L; ++i) {
    const double t = static_cast<double>(i) / L;
    cur[i] = TruncWrap(second[i] * (1 - t) + first[i] * t);
  }
}

void Env(const int16_t* src, int16_t* cur, int L, int32_t fromPercent, int32_t fromGain,
         int32_t toPercent, int32_t toGain) {
  if (L <= 0) return;
  std::memmove(cur, src, sizeof(int16_t) * static_cast<size_t>(L));
  const int64_t start = static_cast<int64_t>(L) * fromPercent / 100;
  const int64_t end = static_cast<int64_t>(L) * toPercent / 100;
  for (int64_t i = start; i < end; ++i) {
    const double t = static_cast<double>(i - start) / static_cast<double>(end - start);
    cur[i] = TruncWrap(ClampReal((4.0 * fromGain * (1 - t) + 4.0 * toGain * t) * cur[i] / 256));
  }
}

void Flanger(const int16_t* src, int16_t* cur, int L, int32_t speed, int32_t depth) {
  for (int i = 0; i < L; ++i) {
    const double g = depth * std::sin(speed * (static_cast<double>(i) / L) * 0.09817246875) / 2;
    const double x1 = i - g, x2 = i + g;
    const int64_t p1 = x1 >= L ? 0 : static_cast<int64_t>(x1);
    const int64_t p2 = x2 >= L ? 0 : static_cast<int64_t>(x2);
    cur[i] = TruncWrap(0.5 * At(src, p1, L) + 0.5 * At(src, p2, L));
  }
}

void Eq(const int16_t* src, int16_t* cur, int L, const int32_t gain[6]) {
  if (L <= 0) return;
  std::memset(cur, 0, sizeof(int16_t) * static_cast<size_t>(L));
  const int32_t total = gain[0] + gain[1] + gain[2] + gain[3] + gain[4] + gain[5];
  if (total <= 0) return;  // all gains 0: silence (the scale would divide by zero)
  const int32_t n = static_cast<int32_t>(391680.0 / total);
  struct Band { int32_t w1, w2, scale; };
  const Band bands[6] = {{5, 35, n}, {35, 70, n}, {70, 100, n}, {100, 150, n}, {150, 250, 2 * n}, {250, 400, 3 * n}};
  static thread_local BandRing ring;
  for (int b = 0; b < 6; ++b) {
    ring.Reset();
    ring.w1 = bands[b].w1;
    ring.w2 = bands[b].w2;
    // The integer product gain * scale, then real arithmetic: the band's share is not truncated
    // before it is added.
    const double factor = static_cast<double>(gain[b] * bands[b].scale);
    for (int i = 0; i < L; ++i) {
      const int16_t v = Wrap16(ring.Step(src[i]));
      cur[i] = TruncWrap(ClampReal(factor * v / 65536 + cur[i]));
    }
  }
}

void Reverse(const int16_t* src, int16_t* cur, int L) {
  for (int i = 0; i < L; ++i) cur[i] = src[L - 1 - i];
}

void Pluck(const int16_t* src, int16_t* cur, int L, int32_t f1, int32_t f2, int32_t width) {
  static thread_local BandRing ring;
  ring.Reset();
  for (int i = 0; i < L; ++i) {
    const double t = static_cast<double>(i) / L;
    const double centre = f2 * (1 - t) + f1 * t;
    // A bandwidth wider than the centre would make the short window negative: it is taken as 0
    // (a window of the current sample alone), so the ring is never addressed before the sample
    // and the average never divides by zero.
    ring.w1 = std::clamp(static_cast<int32_t>(centre - width), 0, BandRing::kSize - 1);
    ring.w2 = std::clamp(static_cast<int32_t>(centre + width), 0, BandRing::kSize - 1);
    int16_t b = Wrap16(ring.Step(src[i]));
    if (b == -32768) b = -32767;
    cur[i] = b;
  }
}

void VRoll(const int16_t* src, int16_t* cur, int L, int32_t offset) {
  const int64_t shift = (static_cast<int64_t>(offset) - 127) * 512;
  for (int i = 0; i < L; ++i) cur[i] = Wrap16(Fold(src[i] + shift));
}

void Reverb(const int16_t* src, int16_t* cur, int L, int32_t delay, int32_t maxGain, int32_t rise) {
  if (L <= 0) return;
  std::memmove(cur, src, sizeof(int16_t) * static_cast<size_t>(L));
  const int64_t last = static_cast<int64_t>(L) - delay - 1;
  for (int64_t i = 0; i <= last; ++i) {
    const int64_t g = std::min<int64_t>(rise * i / 16384, maxGain);
    cur[i + delay] = TruncWrap(Fold(static_cast<double>(cur[i]) * g / 64 + cur[i + delay]));
  }
}

void Resample(const int16_t* src, int16_t* cur, int L, int32_t hundredthsHz) {
  for (int i = 0; i < L; ++i) {
    const double q = static_cast<double>(static_cast<int64_t>(i) * hundredthsHz * 100) / 44100;
    cur[i] = q < L ? src[static_cast<int64_t>(q)] : 0;
  }
}

void Invert(const int16_t* src, int16_t* cur, int L) {
  for (int i = 0; i < L; ++i) cur[i] = Wrap16(-static_cast<int64_t>(src[i]));
}

namespace {

// Near e = 0 the raised gain takes inputs around +-16384 slightly past 32767; they are held at
// the edge of the 16-bit range instead of wrapping into a click of the opposite sign. Within
// the range nothing changes, so p1 = 255 still returns the source exactly (-32768 included).
inline int16_t Saturate16(double v) {
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

template <bool kSquared>
void CompressWith(const int16_t* src, int16_t* cur, int L, int32_t strength) {
  const double e = strength / 255.0;
  for (int i = 0; i < L; ++i) {
    const double d = src[i];
    // 32678, not 32768, as the sounds were made: u reaches a little over 1 near silence (a gain
    // slightly above 4); changing it would change every compressed sound.
    const double u = (32768 - std::fabs(d)) / 32678;
    cur[i] = Saturate16(d * (e + (1 - e) * 4 * (kSquared ? u * u : u)));
  }
}

}  // namespace

void Compress(const int16_t* src, int16_t* cur, int L, int32_t strength) {
  CompressWith<false>(src, cur, L, strength);
}
void Compress2(const int16_t* src, int16_t* cur, int L, int32_t strength) {
  CompressWith<true>(src, cur, L, strength);
}

void Vibrato(const int16_t* src, int16_t* cur, int L, int32_t speed, int32_t depth) {
  for (int i = 0; i < L; ++i) {
    const double q = i + 4.0 * depth * std::sin(speed * (static_cast<double>(i) / L) * 0.09817246875);
    const int64_t pos = q >= L ? 0 : static_cast<int64_t>(q);
    cur[i] = TruncWrap(0.5 * At(src, pos, L));
  }
}

namespace {
int64_t ShiftAmount(int32_t percent, int L) {
  return 2 * ((static_cast<int64_t>(percent) - 50) * L / 100);
}
}  // namespace

void Shift(const int16_t* src, int16_t* cur, int L, int32_t percent) {
  const int64_t m = ShiftAmount(percent, L);
  for (int i = 0; i < L; ++i) cur[i] = At(src, i + m, L);
}

void Roll(const int16_t* src, int16_t* cur, int L, int32_t percent) {
  if (L <= 0) return;
  const int64_t m = ShiftAmount(percent, L);
  int64_t pos = ((m % L) + L) % L;
  for (int i = 0; i < L; ++i) {
    cur[i] = src[pos];
    if (++pos == L) pos = 0;
  }
}

}  // namespace terra::sample
