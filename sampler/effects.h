#pragma once
// Sample effects (codes 29..42): each takes the previous stage's area as its source, writes the
// current stage's area, and touches nothing else.
//
// Every effect reads src[0 .. L-1] and writes dst[0 .. L-1]; a read outside that range yields 0.
// Nothing else is read or written, no state survives a call, and dst may be the same area as src.
// A length of 0 or less writes nothing. The arguments are the stage parameters already scaled as
// RunEffectStage does it (fractions p/255, p div 2, 100*hundreds + units in Hz), all as reals.
#include <cstdint>

namespace terra {

// The longest sample a program can make (10 s); the effects' scratch space is sized for it once.
constexpr int kMaxEffectLength = 441'000;

// Runs effect `code` (29..42) from src into dst over L samples with the stage's raw parameters
// p1..p7, scaled as the operation table defines. Returns false for a code this build has no
// effect for (the stage then writes nothing).
bool RunEffectStage(int code, const int16_t* src, int16_t* dst, int L, const int32_t p[7]);

void qor_LS_Filter(const int16_t* src, int16_t* dst, int L, double factor);
void qor_HS_Filter(const int16_t* src, int16_t* dst, int L, double factor);
void qor_Resonator(const int16_t* src, int16_t* dst, int L, double hz, double resonance, double decay);
void qor_Slew_Compressor(const int16_t* src, int16_t* dst, int L, double factor, double limitation);
void qor_Distorter(const int16_t* src, int16_t* dst, int L, double center, double high, double centerPos);
void qor_FM_Operator(const int16_t* src, int16_t* dst, int L, double opHz, double amp, double modHz);
void qor_HP_Filter(const int16_t* src, int16_t* dst, int L, double hz);
void qor_LP_Filter(const int16_t* src, int16_t* dst, int L, double cutoff, double resonance);
void qor_Normalise(const int16_t* src, int16_t* dst, int L);
void qor_EasyLoop(const int16_t* src, int16_t* dst, int L, double smooth);
void qor_LP_Filter2(const int16_t* src, int16_t* dst, int L, double cutoff, double resonance, double cutoffSpd, double cutoffAmp, double resoSpd, double resoAmp, double phaze);
void qor_Reverb(const int16_t* src, int16_t* dst, int L, double size, double decay, double dryWet, double filtration);
void qor_Chorus(const int16_t* src, int16_t* dst, int L, double voices, double maxDelay, double speed, double feedback, double amp);
void qor_TelvEQ(const int16_t* src, int16_t* dst, int L, double g1, double g2, double g3, double g4, double g5, double g6);

// The 257 taps of the FIR effects, index 128 being the centre of the sum. Exposed so that tests
// and the intro player can check the designed kernels.
void DesignHighPassKernel(double hz, double kernel[257]);
void DesignTelvEqKernel(const double gains[6], double kernel[257]);

}  // namespace terra
