#!/usr/bin/env bash
# Frame rate of the real scene on the headless device: brennmoor-capture --benchmark at 800x600
# and 1280x720 with two llvmpipe threads. Prints one line per size.
# Usage: bench/scene/scene_fps.sh [path/to/brennmoor-capture] [frames]
set -euo pipefail
tool=${1:-$(dirname "$0")/../../build/bin/brennmoor-capture}
frames=${2:-200}
export LP_NUM_THREADS=2
for size in 800x600 1280x720; do
  result=$("$tool" --benchmark --size "$size" --frames "$frames" --step-ms 40 --seed 7 --start-ms 0 | tail -n 1)
  echo "scene size=$size $result"
done
