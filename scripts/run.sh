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
