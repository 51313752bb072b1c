#pragma once
// Texture animation: commands that fill the per-parameter wave tables and rewrite the parameters
// of another command of the program from the animation time. All do nothing while animation is off.
#include "texgen/operations.h"

namespace terra {

void SetTxBase(TextureOpContext& c);
void SetTxAmp(TextureOpContext& c);
void SetTxSpd(TextureOpContext& c);
void SetTxFz(TextureOpContext& c);
void SinAnimP(TextureOpContext& c);
void AbsSinAnimP(TextureOpContext& c);
void CycleAnimP(TextureOpContext& c);

}  // namespace terra
