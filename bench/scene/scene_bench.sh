#!/usr/bin/env bash
# The scene's frame on the program's own path (brennmoor-capture --benchmark: the shell's depth
# format and gamma ramp, two llvmpipe threads) at 800x600 and 1280x720, over several seeds:
#   - ms per frame (median over seeds, and the slowest shot), start-up to the first frame, peak
#     resident memory;
#   - the same whole-frame figure of a base commit built beside this one in a scratch folder,
#     measured in the same run, runs of the two interleaved;
#   - what each object costs: the frame with that object's draws left out (--leave-out);
#   - the frame and memory with and without texture compression (BRENNMOOR_D3D8_NO_S3TC=1).
# Usage: bench/scene/scene_bench.sh [path/to/brennmoor-capture] [frames per run]
# Environment: SEEDS (default "3 7 11"), BASE_COMMIT (default 8782dec; empty: no comparison),
# BASE_DIR (default ${TMPDIR:-/tmp}/brennmoor-bench-base, outside the repository).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
tool=${1:-$repo/build/bin/brennmoor-capture}
frames=${2:-100}
seeds=${SEEDS:-3 7 11}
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

# One run: prints its last line, key=value pairs.
run() {
  local tool=$1 size=$2 seed=$3
  shift 3
  "$tool" --benchmark --size "$size" --frames "$frames" --step-ms 40 --seed "$seed" --start-ms 0 "$@" | tail -n 1
}
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p"; }
# median and maximum of the numbers on stdin
stats() { sort -g | awk '{v[NR]=$1} END {if (NR) printf "%.1f %.1f\n", v[int((NR+1)/2)], v[NR]}'; }

echo "scene benchmark: $frames frames a run (median after the first 30), seeds: $seeds, LP_NUM_THREADS=2"
for size in 800x600 1280x720; do
  new_ms=() base_ms=() startup=() memory=()
  slowest_seed=0 slowest=0
  i=0
  for seed in $seeds; do
    # Interleaved, the order alternating, so that load from elsewhere falls on both builds.
    if [[ -n $base_tool && $((i % 2)) == 1 ]]; then base_ms+=("$(run "$base_tool" "$size" "$seed" | field ms_per_frame)"); fi
    line=$(run "$tool" "$size" "$seed")
    ms=$(field ms_per_frame <<<"$line")
    new_ms+=("$ms") startup+=("$(field startup_ms <<<"$line")") memory+=("$(field peak_rss_mb <<<"$line")")
    if awk "BEGIN{exit !($ms > $slowest)}"; then slowest=$ms slowest_seed=$seed; fi
    if [[ -n $base_tool && $((i % 2)) == 0 ]]; then base_ms+=("$(run "$base_tool" "$size" "$seed" | field ms_per_frame)"); fi
    i=$((i + 1))
  done
  read -r new_median new_max < <(printf '%s\n' "${new_ms[@]}" | stats)
  read -r startup_median startup_max < <(printf '%s\n' "${startup[@]}" | stats)
  read -r memory_median memory_max < <(printf '%s\n' "${memory[@]}" | stats)
  echo "size=$size ms_per_frame median=$new_median slowest=$new_max (seed $slowest_seed)" \
       "startup_ms median=$startup_median max=$startup_max peak_rss_mb median=$memory_median max=$memory_max"
  if [[ -n $base_tool ]]; then
    read -r base_median base_max < <(printf '%s\n' "${base_ms[@]}" | stats)
    awk -v n="$new_median" -v b="$base_median" -v m="$base_max" -v c="$base_commit" -v s="$size" 'BEGIN {
      printf "size=%s base %s ms_per_frame median=%.1f slowest=%.1f; this build / base = %.3f (%s by %.0f%%)\n",
             s, c, b, m, n / b, n <= b ? "faster" : "slower", (n <= b ? b / n - 1 : n / b - 1) * 100 }'
  fi
done

seed=$(awk '{print $1}' <<<"$seeds")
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
