#!/usr/bin/env bash
# A day of scene time, fast-forwarded: brennmoor-capture renders small frames with large clock
# steps under LeakSanitizer, once steadily and once with the device lost every few thousand
# frames, then a run with a thousand losses. Resident memory and open descriptors are sampled
# at every progress line the tool prints; the figures at one minute of scene time, hourly and
# at the end are printed, and LeakSanitizer's verdict. Nothing is judged by a clock.
# Usage: bench/soak/soak.sh [path/to/brennmoor-capture (sanitizer build)] [hours] [step-ms]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/asan/bin/brennmoor-capture}
hours=${2:-24}
step=${3:-1000}
work=$(mktemp -d "${TMPDIR:-/tmp}/brennmoor-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
# A small quarantine: AddressSanitizer's default keeps 256 MB of freed memory resident, which
# would hide or fake any growth of the program's own.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=4 LSAN_OPTIONS=suppressions=$here/../../tests/lsan.supp:print_suppressions=0

# run NAME FRAMES PROGRESS [VAR=VALUE ...]: one capture, sampled at each progress line.
run() {
  local name=$1 frames=$2 progress=$3
  shift 3
  mkfifo "$work/$name.fifo"
  env "$@" "$tool" --size 64x48 --frames "$frames" --step-ms "$step" --seed 7 --set ShowTime=0 --benchmark \
    --progress "$progress" >"$work/$name.fifo" 2>"$work/$name.err" &
  local pid=$!
  while read -r word frames_field scene_field; do
    [ "$word" = progress ] || continue
    local rss fds
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    echo "${frames_field#frames=} ${scene_field#scene_ms=} $rss $fds" >>"$work/$name.samples"
  done <"$work/$name.fifo"
  local status=0
  wait "$pid" || status=$?
  echo "$status" >"$work/$name.status"
}

# report NAME LABEL UNIT_MS UNIT_NAME: start, every UNIT and end figures of one run.
report() {
  local name=$1 label=$2
  echo "== $label (exit status $(cat "$work/$name.status"))"
  awk -v unit="$3" -v unitName="$4" '
    { frames = $1; ms = $2; rss = $3; fds = $4
      if (!started && ms >= 60000) { started = 1; rss0 = rss; fds0 = fds; ms0 = ms
        printf "  start  scene %8.1f min  frames %7d  rss %7d kB  fds %3d\n", ms / 60000, frames, rss, fds }
      if (rss > peak) peak = rss
      if (int(ms / unit) != lastUnit) { lastUnit = int(ms / unit)
        printf "  %-6s scene %8.1f min  frames %7d  rss %7d kB  fds %3d\n", unitName, ms / 60000, frames, rss, fds } }
    END { printf "  end    scene %8.1f min  frames %7d  rss %7d kB  fds %3d\n", ms / 60000, frames, rss, fds
          printf "  growth after the first minute: rss %+d kB, fds %+d; peak rss %d kB\n", rss - rss0, fds - fds0, peak }
  ' "$work/$name.samples"
  if grep -q "ERROR: LeakSanitizer" "$work/$name.err"; then
    grep "SUMMARY: AddressSanitizer" "$work/$name.err" | sed 's/^/  leaks: /'
  else
    echo "  leaks: none reported by LeakSanitizer"
  fi
}

frames=$((hours * 3600 * 1000 / step))
minute=$((60000 / step > 0 ? 60000 / step : 1))
echo "soak: ${hours} h of scene time in ${step} ms steps = $frames frames at 64x48 ($tool)"
run steady "$frames" "$minute" &
run losses "$frames" "$minute" BRENNMOOR_D3D8_LOSE_EVERY=3000 &
wait
# A thousand losses: one every third Present; sampled after every hundred.
step=40 run thousand 3000 300 BRENNMOOR_D3D8_LOSE_EVERY=3
report steady "steady" 3600000 hourly
report losses "device lost every 3000 frames" 3600000 hourly
echo "== 1000 device losses (every third Present, 40 ms steps; exit status $(cat "$work/thousand.status"))"
awk '{ printf "  after %4d losses  rss %7d kB  fds %3d\n", $1 / 3, $3, $4 }' "$work/thousand.samples"
if grep -q "ERROR: LeakSanitizer" "$work/thousand.err"; then
  grep "SUMMARY: AddressSanitizer" "$work/thousand.err" | sed 's/^/  leaks: /'
else
  echo "  leaks: none reported by LeakSanitizer"
fi
