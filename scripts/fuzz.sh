#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers; the main
# g++ build is not touched) and runs each for the given time, all in parallel: the file readers,
# and the targets that run what a file asks for (texture programs, sample programs, scene
# meshes). Crashing inputs land in <build>/crashes/<target>/; keep them as regression fixtures
# in tests/fixtures/fuzz/<target>/, which the persist tests replay.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#   targets: pack texture_text scene_layer material_line sample_files texture_program
#            sample_program scene_meshes (default: all)
#   FUZZ_BUILD_DIR (default build-fuzz) holds objects, binaries, corpora, crashes and logs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pack texture_text scene_layer material_line sample_files
                                     texture_program sample_program scene_meshes)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cxx="${FUZZ_CXX:-clang++}"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root")
mkdir -p "$build/obj"

# The core sources the targets need: the platform stand-ins, the project model, the texture
# interpreter and text (not the device upload), the mesh builder, the persistence module and the
# sample generator. No target needs the device: the scene meshes target locks its own pictures.
sources=()
# Sound, music, the windows' tables and the desktop registration are no reader's business (and
# the first two need SDL2 and libopenmpt), so they stay out; the merge's snapshot of the render
# module comes in.
for f in "$root"/platform/*.cpp "$root"/model/*.cpp "$root"/texgen/*.cpp "$root"/geometry/*.cpp \
         "$root"/persist/*.cpp "$root"/sampler/*.cpp "$root"/render/timeline_snapshot.cpp; do
  case "$f" in
    */texture_upload.cpp | */platform/audio.cpp | */platform/music.cpp | */platform/ui_*.cpp | \
      */platform/window_arrangement.cpp | */platform/file_type.cpp) continue ;;
  esac
  sources+=("$f")
done
objects=()
geometry_objects=()  # only scene_meshes links them: the mesh builder calls the texture lock
pids=()
for f in "${sources[@]}"; do
  rel="${f#"$root"/}"
  obj="$build/obj/${rel//\//_}.o"
  case "$rel" in
    geometry/*) geometry_objects+=("$obj") ;;
    *) objects+=("$obj") ;;
  esac
  if [ ! -f "$obj" ] || [ "$f" -nt "$obj" ] || [ "$root/fuzz/coverage_ignore.txt" -nt "$obj" ] ||
     [ -n "$(find "$root"/platform "$root"/model "$root"/texgen "$root"/persist "$root"/sampler "$root"/geometry "$root"/render "$root"/device "$root"/app -name '*.h' -newer "$obj" 2>/dev/null | head -1)" ]; then
    case "$rel" in
      # The sample effects use a GCC builtin clang lacks (__builtin_shuffle), so they are built
      # by g++ without instrumentation and linked in as they are: sample_program runs them, but
      # neither sanitizer nor coverage sees inside them. The FIR effects are clang's.
      sampler/effects.cpp) g++ -std=c++20 -O1 -g -I"$root" -c "$f" -o "$obj" & ;;
      *) "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link \
           -fsanitize-coverage-ignorelist="$root/fuzz/coverage_ignore.txt" -c "$f" -o "$obj" & ;;
    esac
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

pids=()
for t in "${targets[@]}"; do
  extra=()
  [ "$t" = scene_meshes ] && extra=("${geometry_objects[@]}")
  "$cxx" "${flags[@]}" -DTERRA_FUZZ_FONT="\"$root/resources/micra.wbmp\"" -fsanitize=fuzzer \
    "$root/fuzz/fuzz_$t.cpp" "${objects[@]}" "${extra[@]}" -lpng -lpthread -o "$build/fuzz_$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

# Sample files as inputs of the sample targets (fuzz/fuzz_samples.h): the given first byte, the
# words after the records, then the records up to the last stage in use. With "split", a pack
# gives one single sample of each slot in use instead.
bytes_at() { dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count="$3" status=none; }
sample_seeds() {
  local file="$1" first="$2" out="$3" split="" size records used=0 slot=0 count
  [ -f "$file" ] || return 0
  size=$(stat -c %s "$file")
  case "$size" in
    11272) records=11264 ;;
    2884608) records=2883584 split="${4:-}" ;;
    *) return 0 ;;
  esac
  for count in $(od -An -v -t d4 -j $((records + 4)) "$file"); do
    if [ "$count" -gt 0 ] && [ "$count" -le 256 ]; then
      used=$((slot * 11264 + count * 44))
      if [ -n "$split" ]; then
        { printf "$first"; bytes_at "$file" "$records" 4; bytes_at "$file" $((records + 4 + 4 * slot)) 4
          bytes_at "$file" $((slot * 11264)) $((count * 44)); } >"$out.$slot"
      fi
    fi
    slot=$((slot + 1))
  done
  [ -z "$split" ] || return 0
  { printf "$first"; bytes_at "$file" "$records" $((size - records)); bytes_at "$file" 0 "$used"; } >"$out"
}

# Seeds: the bundled examples and the kept crash fixtures.
seed() {
  local t="$1" dir="$build/corpus/$1" f
  mkdir -p "$dir"
  case "$t" in
    pack) cp -n "$root"/examples/*.tsc "$dir"/ 2>/dev/null || true ;;
    texture_text) cp -n "$root"/examples/*.ttx "$dir"/ 2>/dev/null || true ;;
    texture_program) cp -n "$root"/examples/*.ttx "$root"/tests/fixtures/*.ttx "$dir"/ 2>/dev/null || true ;;
    scene_meshes)
      cp -n "$root"/examples/*.tsl "$dir"/ 2>/dev/null || true
      # The scene_layer inputs begin with the scene's number; scene_meshes reads into scene 0.
      for f in "$root"/fuzz/corpus/scene_layer/*; do
        [ -f "$f" ] && tail -c +2 "$f" >"$dir/$(basename "$f")"
      done ;;
    sample_files)
      for f in "$root"/examples/*.tsm; do sample_seeds "$f" '\x00' "$dir/$(basename "$f")"; done
      for f in "$root"/examples/*.tsp; do sample_seeds "$f" '\x0f' "$dir/$(basename "$f")"; done ;;
    sample_program)
      # Starting 1024 samples long (the first byte squared over 16).
      for f in "$root"/examples/*.tsm "$root"/examples/*.tsp; do
        sample_seeds "$f" '\x80' "$dir/$(basename "$f")" split
      done ;;
  esac
  [ -d "$root/fuzz/corpus/$t" ] && cp -n "$root/fuzz/corpus/$t"/* "$dir"/ 2>/dev/null || true
  [ -d "$root/tests/fixtures/fuzz/$t" ] && cp -n "$root/tests/fixtures/fuzz/$t"/* "$dir"/ 2>/dev/null || true
}

mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  seed "$t"
  mkdir -p "$build/crashes/$t"
  case "$t" in
    pack) max_len=262144 ;;
    # A pack input holds its stage counts and its programs up to the last in use (sounds.tsp:
    # 35 kB, see sample_seeds).
    sample_files) max_len=65536 ;;
    sample_program) max_len=16384 ;;
    scene_meshes) max_len=8192 ;;
    *) max_len=4096 ;;
  esac
  # Inputs that run longer are mutated less often: a samples pack or a long program costs a
  # hundred short ones.
  "$build/fuzz_$t" "$build/corpus/$t" -max_total_time="$seconds" -max_len="$max_len" \
    -entropic_scale_per_exec_time=1 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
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
