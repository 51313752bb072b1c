#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job: renders the bundled example texture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${TM_BUILD_DIR:-$root/build}"
mkdir -p "$root/out"
"$build/bin/terramolder-cli" texture "$root/examples/stone.ttx" -o "$root/out/stone.png"
echo "wrote $root/out/stone.png"
# The demo pack, until the editor opens it: its first texture, its header and its world mesh.
"$build/bin/terramolder-cli" texture "$root/examples/demo.tsc" --slot 0 -o "$root/out/demo_slot0.png"
"$build/bin/terramolder-cli" export "$root/examples/demo.tsc" -o "$root/out/demo.h"
"$build/bin/terramolder-cli" mesh "$root/examples/demo.tsc" --scene 0 -o "$root/out/demo_scene0.obj"
echo "wrote $root/out/demo_slot0.png, $root/out/demo.h and $root/out/demo_scene0.obj"
