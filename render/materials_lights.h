#pragma once
// Materials become device state before each object is drawn (the texture of stage 0 and the two
// extra stages by their combination types), and the sun and lamp objects of a scene become the
// device's lights at the start of every layer.
#include "render/frame_renderer.h"

namespace terra {

// Binds the textures and sets the stage states of the object's material. Stage states it does not
// name (the colour arguments of stages 1 and 2, the alpha operations) keep the values last set,
// also by an earlier object's bump-environment material.
void SetupMaterialStages(FrameRenderer& r, int scene, int object);

// The light pass of one scene, with the camera already set up: up to eight suns and lamps in slot
// order, coloured by their materials and placed or aimed by their own modifier stacks.
void SetupLights(FrameRenderer& r, int scene);

}  // namespace terra
