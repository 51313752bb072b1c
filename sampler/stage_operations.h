#pragma once
// The sample operations with codes 0..28: oscillators, additive generators, mixing, envelope, time
// and pitch transforms, echo, the band filter and the waveshaping compressors.
//
// Each writes cur[0 .. L-1] and reads only the areas it is given, each of L samples; a length of 0
// writes nothing. src is the source stage chosen by the interpreter. The parameters arrive within
// 0..maximum of the operation table. Where a result is stored without clamp or fold it keeps its
// low 16 bits, so out-of-range values wrap. Reals are doubles; reals become integers by truncation.
#include <cstdint>

namespace terra::sample {

constexpr double kStepAngle = 6.28 / 44100;  // 2*pi per sample at 44100 Hz, with 2*pi as 6.28
constexpr double kTableStep = 1.486077097505669;  // 65536 / 44100: table positions per Hz

// Two running box averages over one ring, their difference a band pass: Eq and Pluck.
struct BandRing {
  static constexpr int kSize = 16384;
  int32_t ring[kSize];
  int32_t position;
  int32_t s1, s2;  // the running sums, wrapping as 32-bit integers
  int32_t w1, w2;  // short and long window, each 0..kSize-1

  void Reset();
  int32_t Step(int32_t x);
};

// ---- oscillators and generators (write cur only) ----
void Sinus(int16_t* cur, int L, int32_t f, int32_t a, int32_t ph);
void AbsSinus(int16_t* cur, int L, int32_t f, int32_t a, int32_t ph);
// Square, Triangle, Saw and SoftSaw: one read of `table` per sample.
void TableOscillator(const int32_t* table, int16_t* cur, int L, int32_t f, int32_t a, int32_t ph);
void Noise(const int32_t* noiseTable, int16_t* cur, int L, int32_t f, int32_t a);
void SinPack(int16_t* cur, int L);
void SinPackSlide(int16_t* cur, int L, int32_t speed, int32_t baseHz);
void BaseDrum(int16_t* cur, int L);
void SinPack2(int16_t* cur, int L, int32_t f, const int32_t amp[6]);
void SSawPack(const int32_t* softSawTable, int16_t* cur, int L, int32_t f, const int32_t amp[6]);

// ---- two named stages (either may be cur itself; read and written in sample order) ----
void Mixer(const int16_t* first, const int16_t* second, int16_t* cur, int L, int32_t amp1,
           int32_t amp2, int32_t offset1, int32_t offset2, int32_t mode);
void Morf(const int16_t* first, const int16_t* second, int16_t* cur, int L);

// ---- transforms of src ----
void Env(const int16_t* src, int16_t* cur, int L, int32_t fromPercent, int32_t fromGain,
         int32_t toPercent, int32_t toGain);
void Flanger(const int16_t* src, int16_t* cur, int L, int32_t speed, int32_t depth);
void Eq(const int16_t* src, int16_t* cur, int L, const int32_t gain[6]);
void Reverse(const int16_t* src, int16_t* cur, int L);
void Pluck(const int16_t* src, int16_t* cur, int L, int32_t f1, int32_t f2, int32_t width);
void VRoll(const int16_t* src, int16_t* cur, int L, int32_t offset);
void Reverb(const int16_t* src, int16_t* cur, int L, int32_t delay, int32_t maxGain, int32_t rise);
void Resample(const int16_t* src, int16_t* cur, int L, int32_t hundredthsHz);
void Invert(const int16_t* src, int16_t* cur, int L);
void Compress(const int16_t* src, int16_t* cur, int L, int32_t strength);
void Compress2(const int16_t* src, int16_t* cur, int L, int32_t strength);
void Vibrato(const int16_t* src, int16_t* cur, int L, int32_t speed, int32_t depth);
void Shift(const int16_t* src, int16_t* cur, int L, int32_t percent);
void Roll(const int16_t* src, int16_t* cur, int L, int32_t percent);

}  // namespace terra::sample
