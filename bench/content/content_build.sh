#!/usr/bin/env bash
# Prints how long the generator and the packing of the two archives take, and how big the
# archives come out against the files they hold (the build must stay well under 30 s).
# Usage: content_build.sh MEDIAGEN RAR20 SCENE_SOURCES SHADERS FONT
set -euo pipefail
mediagen=$1 rar20=$2 sources=$3 shaders=$4 font=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
now() { date +%s.%N; }
t0=$(now)
"$mediagen" --sources "$sources" --font "$font" --shaders "$shaders" --out "$out" >/dev/null
t1=$(now)
(cd "$out/media452" && "$rar20" a "$out/452.rar" --store Digits)
(cd "$out/media453" && "$rar20" a "$out/453.rar" Data Models Texture shaders)
t2=$(now)
raw453=$(du -sb "$out/media453" | cut -f1)
size453=$(stat -c %s "$out/453.rar")
size452=$(stat -c %s "$out/452.rar")
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" -v raw="$raw453" -v a="$size453" -v d="$size452" 'BEGIN {
  g = t1 - t0; p = t2 - t1
  printf "content: generate %.2f s, pack %.2f s, total %.2f s\n", g, p, g + p
  printf "content: archive 453 %.2f MB from %.2f MB of files (%.1f %%), archive 452 %d bytes\n", a / 1048576, raw / 1048576, 100 * a / raw, d
}'
