#pragma once
// The object types that act instead of showing a shape, each at its place in the draw order (so
// the list position decides which objects it affects and `blend` the pass it acts in), and the
// editor aids drawn over a scene while the final look is off.
#include "render/frame_renderer.h"

namespace terra {

// "clear z-buffer": later objects of the pass draw over everything drawn before.
void ClearDepth(FrameRenderer& r);
// "copy to texture": the picture drawn so far into the object's render-target slot.
void CopyToTexture(FrameRenderer& r, const ObjectRecord& o);
// "fog": linear vertex fog in the ambient colour of the object's material, for the rest of the frame.
void StartFog(FrameRenderer& r, const ObjectRecord& o);
// "set texfiler [xyz]": the filters of samplers 0, 1 and 2 until the next frame.
void SetFilters(FrameRenderer& r, const ObjectRecord& o);
// "set shademode [x]": until the next frame.
void SetShadeMode(FrameRenderer& r, const ObjectRecord& o);
// "calc texture": while texture animation is on, the object's slot is run and uploaded again.
// Whether a "calc texture" regenerates its slot in this pass (texture animation on, not inside a
// scene capture).
bool CalcTextureRuns(const FrameRenderer& r);
void CalcTexture(FrameRenderer& r, const ObjectRecord& o);

// The aids, in this order after both passes.
void DrawModifierRadius(FrameRenderer& r);
void DrawGrid(FrameRenderer& r);
void DrawControlLinks(FrameRenderer& r);
void DrawAxes(FrameRenderer& r);

}  // namespace terra
