#pragma once
// Clone expansion: a master object (clone count n > 0) rewrites the n slots after it as placed,
// scaled, flipped, rotated or scattered copies of itself, before every draw of its scene.
#include "model/scene.h"

namespace terra {

// Rewrites every generated copy of one scene holding objectCount objects. Seeds and draws from
// the process-wide RuntimeRandom, so it runs on one thread, before any mesh of the scene is built.
void ExpandClonesIn(SceneTables& tables, int scene, int objectCount);

}  // namespace terra
