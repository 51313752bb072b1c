#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job: with a display (DISPLAY or WAYLAND_DISPLAY),
# the editor on the demo pack (or on the pack given as the argument); without one, the bundled
# examples rendered into out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${TM_BUILD_DIR:-$root/build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/terramolder" "${1:-$root/examples/demo.tsc}"
fi
echo "no display (DISPLAY and WAYLAND_DISPLAY are unset): rendering the examples into out/ instead"
mkdir -p "$root/out"
"$build/bin/terramolder-cli" texture "$root/examples/stone.ttx" -o "$root/out/stone.png"
echo "wrote $root/out/stone.png"
# The demo pack: its first texture, its header and its world mesh.
"$build/bin/terramolder-cli" texture "$root/examples/demo.tsc" --slot 0 -o "$root/out/demo_slot0.png"
"$build/bin/terramolder-cli" export "$root/examples/demo.tsc" -o "$root/out/demo.h"
"$build/bin/terramolder-cli" mesh "$root/examples/demo.tsc" --scene 0 -o "$root/out/demo_scene0.obj"
echo "wrote $root/out/demo_slot0.png, $root/out/demo.h and $root/out/demo_scene0.obj"
# A frame of each scene of the demo pack as the 3D view draws it, with the editor's aids and in
# the final look: 0 the world over its backdrop (two layers), 1 the study, 2 the backdrop alone,
# 3 the stage types side by side, 4 a bump-environment wall under a lamp of short range. Then the
# world with texture animation on (its "calc texture" runs) and in four views.
for scene in 0 1 2 3 4; do
  "$build/bin/terramolder-cli" render "$root/examples/demo.tsc" --scene "$scene" -o "$root/out/demo_frame$scene.png"
  "$build/bin/terramolder-cli" render "$root/examples/demo.tsc" --scene "$scene" --final \
    -o "$root/out/demo_frame${scene}_final.png"
done
"$build/bin/terramolder-cli" render "$root/examples/demo.tsc" --final --animate --time 3000 \
  -o "$root/out/demo_frame0_animated.png"
"$build/bin/terramolder-cli" render "$root/examples/demo.tsc" --quad -o "$root/out/demo_quad.png"
echo "wrote $root/out/demo_frame*.png and $root/out/demo_quad.png"
# The first seconds of the demo's track as the intro plays them, 30 frames a second, with the
# player's trace and the music over the same interval (README: "play", and ffmpeg for a video).
"$build/bin/terramolder-cli" play "$root/examples/demo.tsc" --to 6000 -o "$root/out/demo_play" \
  --trace "$root/out/demo_play.csv" --audio "$root/out/demo_play.wav"
echo "wrote $root/out/demo_play/frame_*.png, $root/out/demo_play.csv and $root/out/demo_play.wav"
