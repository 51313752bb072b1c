#pragma once
// Colour and layer operations: per-pixel colour changes, layer mixing and the alpha channel. Each
// works in place on the target layer of the context (a copy of the previous layer on entry).
#include "texgen/operations.h"

namespace terra {

void Mixer(TextureOpContext& c);           // p1 layer A, p2 layer B, p3, p4 weights (256 = 1), p5 mode
void CrossFade(TextureOpContext& c);       // p1 width, p2 direction (0 left/right, 1 top/bottom)
void Clear(TextureOpContext& c);           // all four bytes 0
void ClearRGB(TextureOpContext& c);        // colour 0, alpha kept
void CopyBlueToAlfa(TextureOpContext& c);  // alpha = blue
void ClearAlfa(TextureOpContext& c);       // alpha = 255
void InvertAlfa(TextureOpContext& c);      // alpha = 255 - alpha
void Invert(TextureOpContext& c);          // colour = 255 - colour
void ScaleColor(TextureOpContext& c);      // p1 red, p2 green, p3 blue scale (128 = unchanged)
void AdjustColor(TextureOpContext& c);     // p1 hue, p2 brightness, p3 contrast
void SinColor(TextureOpContext& c);        // p1 red, p2 green, p3 blue frequency, p4 common frequency

}  // namespace terra
