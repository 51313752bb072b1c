#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang (address and undefined-behaviour
# sanitizers; the main g++ build is not touched) and runs each for the given time, all in
# parallel. Crashing inputs land in <build>/crashes/<target>/; keep them as regression fixtures
# in tests/fixtures/fuzz/<target>/, which the persist tests replay.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#   targets: pack texture_text scene_layer material_line sample_files (default: all)
#   FUZZ_BUILD_DIR (default build-fuzz) holds objects, binaries, corpora, crashes and logs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pack texture_text scene_layer material_line sample_files)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cxx="${FUZZ_CXX:-clang++}"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root")
mkdir -p "$build/obj"

# The core sources the readers need: the platform stand-ins, the project model, the texture
# workspace and text (not the device upload), the persistence module and the sample generator.
sources=()
for f in "$root"/platform/*.cpp "$root"/model/*.cpp "$root"/texgen/*.cpp "$root"/persist/*.cpp "$root"/sampler/*.cpp; do
  case "$f" in */texture_upload.cpp) continue ;; esac
  sources+=("$f")
done
objects=()
pids=()
for f in "${sources[@]}"; do
  rel="${f#"$root"/}"
  obj="$build/obj/${rel//\//_}.o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$f" -nt "$obj" ] || [ -n "$(find "$root"/platform "$root"/model "$root"/texgen "$root"/persist "$root"/sampler "$root"/geometry "$root"/render "$root"/app -name '*.h' -newer "$obj" 2>/dev/null | head -1)" ]; then
    case "$rel" in
      # The sample effects use GCC vector extensions; no reader lives there, so they are built
      # by g++ without instrumentation and linked in as they are.
      sampler/effects*.cpp) g++ -std=c++20 -O1 -g -I"$root" -c "$f" -o "$obj" & ;;
      *) "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$f" -o "$obj" & ;;
    esac
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/fuzz_$t.cpp" "${objects[@]}" -lpng \
    -o "$build/fuzz_$t"
done

# Seeds: the bundled examples and the kept crash fixtures.
seed() {
  local t="$1" dir="$build/corpus/$1"
  mkdir -p "$dir"
  case "$t" in
    pack) cp -n "$root"/examples/*.tsc "$dir"/ 2>/dev/null || true ;;
    texture_text) cp -n "$root"/examples/*.ttx "$dir"/ 2>/dev/null || true ;;
  esac
  [ -d "$root/fuzz/corpus/$t" ] && cp -n "$root/fuzz/corpus/$t"/* "$dir"/ 2>/dev/null || true
  [ -d "$root/tests/fixtures/fuzz/$t" ] && cp -n "$root/tests/fixtures/fuzz/$t"/* "$dir"/ 2>/dev/null || true
}

mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  seed "$t"
  mkdir -p "$build/crashes/$t"
  max_len=4096
  [ "$t" = pack ] && max_len=262144
  [ "$t" = sample_files ] && max_len=16384
  "$build/fuzz_$t" "$build/corpus/$t" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || echo '?')"
  echo "fuzz $t: $result, ${runs} executions in ${seconds}s (log: $build/logs/$t.log)"
done
exit "$status"
