#pragma once
// Filters and distortions: operations that reshape or smooth an existing picture. Each reads the
// previous layer and writes the target layer of the context (a copy of the previous on entry).
#include <cstdint>

#include "texgen/operations.h"

namespace terra {

// The rotate-and-zoom transformation with its own source and target (size × size pixels each),
// p = (x offset, y offset, angle, zoom, x stretch, y stretch). Shared by RotorZoom and AddSprite.
void RotorZoomTransform(const uint32_t* source, uint32_t* target, int size, const int32_t p[6]);

// Geometric distortions.
void SinDistort(TextureOpContext& c);    // p1 x amplitude, p2 x frequency, p3 y amplitude, p4 y frequency
void Twirl(TextureOpContext& c);         // p1, p2 centre, p3 base angle, p4 twist, p5 radius
void Lenz(TextureOpContext& c);          // p1, p2 centre, p3 strength, p4 radius
void RotorZoom(TextureOpContext& c);     // p1, p2 offset, p3 angle, p4 zoom, p5, p6 stretch
void Roll(TextureOpContext& c);          // p1 x shift, p2 y shift, p3 mirror 0..3
void Tiling(TextureOpContext& c);        // p1, p2 shift, p3 angle step, p4 mode (0 add, 1 lighter)
void Mozaic(TextureOpContext& c);        // p1 repeat - 1
void Map2dPShift(TextureOpContext& c);   // p1 map layer, p2 x strength, p3 y strength
void Map2dPShift2(TextureOpContext& c);  // p1 map layer, p2 x strength, p3 x offset, p4 y strength, p5 y offset

// Smoothing and displacement by the picture's own colours.
void Blur(TextureOpContext& c);          // p1 passes, p2 brightness
void MotionBlur(TextureOpContext& c);    // p1 passes, p2 brightness
void RadialBlur(TextureOpContext& c);    // p1 passes, p2 strength
void PShift(TextureOpContext& c);        // p1 blue, p2 green, p3 red shift, p4 saturation
void RadialPShift(TextureOpContext& c);  // p1 blue, p2 green, p3 red zoom, p4 saturation

// 3 × 3 neighbourhood filters, borders clamped.
void Median(TextureOpContext& c);
void Dilate(TextureOpContext& c);
void Erode(TextureOpContext& c);
void Edge(TextureOpContext& c);
void Emboss(TextureOpContext& c);
void Sharpen(TextureOpContext& c);

// The widest vector lanes the pixel loops may use, in bytes: 32 (AVX2, where the processor has
// it; the default), 16 (SSE2) or 0 (plain loops). Every setting gives the same bits; tests and
// benchmarks use it to run each form.
void SetFilterLaneLimit(int bytes);
// The lanes in use under that limit on this processor: 32, 16 or 0.
int FilterLanes();

// Whether Map2dPShift/Map2dPShift2 on large layers (512² and up) may spread their rows over
// the process's worker pool (on by default; the thread budget bounds them). Either setting gives
// the same bits; benchmarks turn it off for the single-thread figures.
void SetFilterThreads(bool on);
bool FilterThreads();

}  // namespace terra
