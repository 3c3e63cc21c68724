#!/usr/bin/env bash
# The scene's frame on the program's own path (brennmoor-capture --benchmark: the shell's depth
# format and gamma ramp, two llvmpipe threads) at 800x600 and 1280x720, over several seeds and
# rounds:
#   - ms per frame (median over the runs, and the slowest shot: the seed with the highest median),
#     start-up to the first frame, peak resident memory, each with the number of runs;
#   - the same whole-frame figure of a base commit built beside this one in a scratch folder,
#     measured in the same run, runs of the two interleaved;
#   - what each object costs: the frame with that object's draws left out (--leave-out);
#   - the frame and memory with and without texture compression (BRENNMOOR_D3D8_NO_S3TC=1).
# Mesa keeps compiled shaders in a disk cache, and a run that finds it empty compiles every
# shader with LLVM (several times the start-up, and more memory). So that the figures do not
# depend on what the cache of the user running this holds, each build gets a cache folder of
# its own in a scratch folder: the first run of this build is made with it empty and reported
# apart as the cold start. Then each build runs, uncounted, until its cache stops growing: runs
# after the first still compile a few variants anew (llvmpipe finds some of them under another
# key than they were stored with, about one more variant of each fragment shader a run), so a
# fragment shader with many variants takes as many runs to be warm.
# Run it pinned to quiet cores, e.g. taskset -c 7,8 bench/scene/scene_bench.sh.
# Usage: bench/scene/scene_bench.sh [path/to/brennmoor-capture] [frames per run]
# Environment: SEEDS (default "3 7 11"), ROUNDS (default 3), BASE_COMMIT (default 8782dec;
# empty: no comparison), BASE_DIR (default ${TMPDIR:-/tmp}/brennmoor-bench-base, outside the
# repository).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
tool=${1:-$repo/build/bin/brennmoor-capture}
frames=${2:-100}
seeds=${SEEDS:-3 7 11}
rounds=${ROUNDS:-3}
base_commit=${BASE_COMMIT-8782dec}
base_dir=${BASE_DIR:-${TMPDIR:-/tmp}/brennmoor-bench-base}
export LP_NUM_THREADS=2

base_tool=
if [[ -n $base_commit ]]; then
  if [[ ! -x $base_dir/build/bin/brennmoor-capture ]]; then
    echo "building $base_commit in $base_dir (default preset) ..." >&2
    [[ -d $base_dir ]] || git -C "$repo" worktree add --detach "$base_dir" "$base_commit" >&2
    (cd "$base_dir" && cmake --preset default >/dev/null && cmake --build build -j4 --target brennmoor-capture >/dev/null)
  fi
  base_tool=$base_dir/build/bin/brennmoor-capture
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brennmoor-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/cache" "$scratch/base-cache"

# One run: prints its last line, key=value pairs.
run() {
  local tool=$1 size=$2 seed=$3 cache=$scratch/cache
  shift 3
  [[ $tool == "$base_tool" ]] && cache=$scratch/base-cache
  MESA_SHADER_CACHE_DIR=$cache "$tool" --benchmark --size "$size" --frames "$frames" --step-ms 40 --seed "$seed" \
    --start-ms 0 "$@" | tail -n 1
}
# One run of the base build, its figures added to the base's lists.
run_base() {
  local line
  line=$(run "$base_tool" "$@")
  base_ms+=("$(field ms_per_frame <<<"$line")") base_startup+=("$(field startup_ms <<<"$line")")
  base_memory+=("$(field peak_rss_mb <<<"$line")")
}
# Runs a build, uncounted, until its shader cache stops growing (at most 10 runs); prints the runs.
warm() {
  local tool=$1 cache=$scratch/cache files=-1 runs=0
  [[ $tool == "$base_tool" ]] && cache=$scratch/base-cache
  while ((runs < 10)) && [[ $files != "$(find "$cache" -type f | wc -l)" ]]; do
    files=$(find "$cache" -type f | wc -l)
    run "$tool" 800x600 "$first_seed" >/dev/null
    runs=$((runs + 1))
  done
  echo "$runs"
}
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p"; }
# median, minimum and maximum of the numbers on stdin
# (empty lines, a figure the tool did not print, are left out; nothing at all prints nothing)
stats() { sort -g | awk 'NF {v[++n]=$1} END {if (n) printf "%.1f %.1f %.1f\n", v[int((n+1)/2)], v[1], v[n]}'; }

echo "scene benchmark: $frames frames a run (median after the first 30), seeds: $seeds, $rounds rounds," \
     "LP_NUM_THREADS=2"
first_seed=$(awk '{print $1}' <<<"$seeds")
line=$(run "$tool" 800x600 "$first_seed")
echo "cold start (empty shader cache, not counted below) at 800x600, seed $first_seed:" \
     "startup_ms=$(field startup_ms <<<"$line") peak_rss_mb=$(field peak_rss_mb <<<"$line")"
echo "runs until the shader cache stopped growing: this build $(warm "$tool")$([[ -n $base_tool ]] &&
  echo ", base $(warm "$base_tool")")"
for size in 800x600 1280x720; do
  new_ms=() base_ms=() base_startup=() base_memory=() startup=() memory=()
  slowest_seed=0 slowest=0
  i=0
  for seed in $seeds; do
    seed_ms=()
    for ((round = 0; round < rounds; round++)); do
      # Interleaved, the order alternating, so that load from elsewhere falls on both builds.
      if [[ -n $base_tool && $((i % 2)) == 1 ]]; then run_base "$size" "$seed"; fi
      line=$(run "$tool" "$size" "$seed")
      seed_ms+=("$(field ms_per_frame <<<"$line")")
      startup+=("$(field startup_ms <<<"$line")") memory+=("$(field peak_rss_mb <<<"$line")")
      if [[ -n $base_tool && $((i % 2)) == 0 ]]; then run_base "$size" "$seed"; fi
      i=$((i + 1))
    done
    new_ms+=("${seed_ms[@]}")
    read -r seed_median _ _ < <(printf '%s\n' "${seed_ms[@]}" | stats)
    if awk "BEGIN{exit !($seed_median > $slowest)}"; then slowest=$seed_median slowest_seed=$seed; fi
  done
  read -r new_median _ _ < <(printf '%s\n' "${new_ms[@]}" | stats)
  read -r startup_median startup_min startup_max < <(printf '%s\n' "${startup[@]}" | stats)
  read -r memory_median memory_min memory_max < <(printf '%s\n' "${memory[@]}" | stats)
  echo "size=$size runs=${#new_ms[@]} ms_per_frame median=$new_median slowest=$slowest (seed $slowest_seed)" \
       "startup_ms median=$startup_median min=$startup_min max=$startup_max" \
       "peak_rss_mb median=$memory_median min=$memory_min max=$memory_max"
  if [[ -n $base_tool ]]; then
    read -r base_median _ base_max < <(printf '%s\n' "${base_ms[@]}" | stats)
    read -r base_startup_median base_startup_min base_startup_max < <(printf '%s\n' "${base_startup[@]}" | stats) || true
    read -r base_memory_median base_memory_min base_memory_max < <(printf '%s\n' "${base_memory[@]}" | stats) || true
    awk -v n="$new_median" -v b="$base_median" -v m="$base_max" -v c="$base_commit" -v s="$size" -v r="${#base_ms[@]}" 'BEGIN {
      printf "size=%s base %s runs=%d ms_per_frame median=%.1f slowest run=%.1f; this build / base = %.3f (%s by %.0f%%)\n",
             s, c, r, b, m, n / b, n <= b ? "faster" : "slower", (n <= b ? b / n - 1 : n / b - 1) * 100 }'
    if [[ -n $base_startup_median ]]; then
      echo "size=$size base $base_commit startup_ms median=$base_startup_median min=$base_startup_min" \
           "max=$base_startup_max peak_rss_mb median=$base_memory_median min=$base_memory_min max=$base_memory_max"
    else
      echo "size=$size base $base_commit: its capture tool prints no start-up or memory figures"
    fi
  fi
done

seed=$first_seed
full=$(run "$tool" 800x600 "$seed" | field ms_per_frame)
echo "per object at 800x600, seed $seed: whole frame $full ms; the frame without each object's draws:"
for object in sky sun trees models terrain river spray grass flare; do
  without=$(run "$tool" 800x600 "$seed" --leave-out "$object" | field ms_per_frame)
  awk -v o="$object" -v w="$without" -v f="$full" 'BEGIN { printf "  %-8s %7.1f ms  (costs %5.1f ms)\n", o, w, f - w }'
done

line=$(BRENNMOOR_D3D8_NO_S3TC=1 run "$tool" 800x600 "$seed")
echo "without texture compression at 800x600, seed $seed: ms_per_frame=$(field ms_per_frame <<<"$line")" \
     "startup_ms=$(field startup_ms <<<"$line") peak_rss_mb=$(field peak_rss_mb <<<"$line")" \
     "(with: ms_per_frame=$full)"
