#!/usr/bin/env bash
# The picture of what texture compression does to the scene: seed 3's first frame at 800x600
# without compressed formats (left) and with the DXT formats the texture manager picks (right),
# each halved on top and an enlarged detail below; prints the PSNR between the two frames.
# Usage: bench/scene/compression_picture.sh [path/to/brennmoor-capture] [output.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
tool=${1:-$repo/build/bin/brennmoor-capture}
out=${2:-$repo/docs/texture_compression.png}
work=$(mktemp -d "${TMPDIR:-/tmp}/brennmoor-compression.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=2

capture() {
  mkdir "$work/$1"
  env "${@:2}" "$tool" --size 800x600 --frames 1 --step-ms 40 --seed 3 --start-ms 0 --out "$work/$1" >/dev/null
}
capture plain BRENNMOOR_D3D8_NO_S3TC=1
capture compressed BRENNMOOR_D3D8_NO_S3TC=
plain=$work/plain/frame_00000.png compressed=$work/compressed/frame_00000.png

# ImageMagick prints the metric on standard error and exits 1 when the images differ.
psnr=$(compare -metric PSNR "$plain" "$compressed" null: 2>&1 || true)
for name in plain compressed; do
  convert "$work/$name/frame_00000.png" \( +clone -resize 50% \) \
    \( -clone 0 -crop 200x150+250+200 +repage -filter point -resize 200% \) -delete 0 -append "$work/$name.png"
done
convert "$work/plain.png" "$work/compressed.png" +append "$out"
echo "texture compression, seed 3, first frame at 800x600: PSNR $psnr dB against no compression; picture: $out"
