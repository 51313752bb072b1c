#!/usr/bin/env bash
# Benchmarks every sample effect over one second of sound and sets qor_HP_Filter beside sox's
# 257-tap sinc high-pass on the very same one-second input.
#   scripts/bench_effects.sh [build-folder]        (default: build)
# Prints the median time and real-time factor of each effect (single thread), then the sox
# comparison: sox's median wall time per run, with and without its start-up and file handling
# (a plain `sox in.wav out.wav` copy is timed too and taken off), and the ratios to ours.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
bench="$build/bin/bench_sampler_effects"
[ -x "$bench" ] || { echo "bench_effects: $bench not built (cmake --build $build --target bench_sampler_effects)" >&2; exit 1; }
command -v sox >/dev/null || { echo "bench_effects: sox is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --write_input="$work/in.wav"

echo "cores: $(nproc)"
"$bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_counters_tabular=false 2>/dev/null | tee "$work/bench.txt" |
  awk '/_median/ { name = $1; sub(/^RunStage\//, "", name); sub(/_median$/, "", name);
                   rt = ""; voice = "";
                   for (i = 1; i <= NF; ++i) {
                     if ($i ~ /^x_realtime=/) rt = substr($i, 12);
                     if ($i ~ /^voice_x_realtime=/) voice = "   per voice " substr($i, 18);
                   }
                   printf "%-24s %12s %s   x_realtime %s%s\n", name, $2, $3, rt, voice }'

# Median wall time in milliseconds of 21 runs of a command.
median_ms() {
  local times=()
  for _ in $(seq 21); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1000 }'
}

# The default stage parameters of qor_HP_Filter (1 hundred + 1 Hz) give 101 Hz.
sinc_ms=$(median_ms sox "$work/in.wav" "$work/out.wav" sinc -n 257 101)
copy_ms=$(median_ms sox "$work/in.wav" "$work/copy.wav")
ours_ms=$(awk '/qor_HP_Filter_median/ { t = $2; u = $3;
  if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3;
  printf "%.3f", t }' "$work/bench.txt")

awk -v s="$sinc_ms" -v c="$copy_ms" -v o="$ours_ms" 'BEGIN {
  net = s - c; if (net < 0.001) net = 0.001
  printf "sox sinc -n 257 101 on the same second: %.3f ms per run (a plain copy: %.3f ms)\n", s, c
  printf "qor_HP_Filter (257 taps, direct form): %.3f ms\n", o
  printf "ratio sox / qor_HP_Filter: %.2f whole run, %.2f without start-up and file handling\n", s / o, net / o
}'
