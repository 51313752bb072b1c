#!/usr/bin/env bash
# Renders every example (textures and their layers, every slot and scene of the demo pack, its
# header, statistics and a merge, every sample) into a folder and lists their SHA-256 sums, so
# that two builds can be compared output for output: render_all.sh OUT [BUILD]; then
# diff OUT1/sums OUT2/sums.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
build="${2:-$root/build}"
cli="$build/bin/terramolder-cli"
mkdir -p "$out"
ex="$root/examples"
for t in "$ex"/*.ttx "$root"/tests/fixtures/*.ttx; do
  n=$(basename "$t" .ttx)
  "$cli" texture "$t" -o "$out/tex_$n.png" >/dev/null 2>"$out/tex_$n.err" || true
  "$cli" texture "$t" --layer 1 --alpha -o "$out/tex_${n}_l1.png" >/dev/null 2>&1 || true
done
for s in $(seq 0 12); do
  "$cli" texture "$ex/demo.tsc" --slot "$s" --alpha -o "$out/slot_$s.png" >/dev/null 2>&1 || true
done
"$cli" texture "$ex/demo.tsc" -o "$out/slot_current.png" >/dev/null 2>&1 || true
for sc in 0 1 2 3; do
  "$cli" mesh "$ex/demo.tsc" --scene "$sc" -o "$out/mesh_$sc.obj" >/dev/null 2>&1 || true
done
"$cli" export "$ex/demo.tsc" -o "$out/demo.h" >"$out/export.txt" 2>&1 || true
"$cli" stats "$ex/demo.tsc" >"$out/stats.txt" 2>&1 || true
"$cli" merge "$ex/demo.tsc" "$ex/demo.tsc" -o "$out/merged.tsc" >/dev/null 2>&1 || true
for f in "$ex"/*.tsm; do
  n=$(basename "$f" .tsm)
  "$cli" sample "$f" -o "$out/snd_$n.wav" --log "$out/snd_$n.slog" >/dev/null 2>&1 || true
done
for f in "$ex"/*.tsp; do
  n=$(basename "$f" .tsp)
  for s in $(seq 0 15); do
    "$cli" sample "$f" --slot "$s" -o "$out/snd_${n}_$s.wav" >/dev/null 2>&1 || true
  done
done
sed -i "s#$out/##g" "$out/export.txt"
(cd "$out" && sha256sum $(ls | grep -v '^sums$') > sums)
echo "$(wc -l < "$out/sums") outputs listed in $out/sums"
