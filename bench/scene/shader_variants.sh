#!/usr/bin/env bash
# The shader variants Mesa's software renderer (llvmpipe) builds over one capture run: each is an
# LLVM module, named by its kind (fs<shader>_variant<n>: a fragment shader under one set of
# blend, depth and texture-format states; draw_llvm_vs_variant: a vertex shader; setup_variant:
# triangle set-up for one set of fragment inputs). Counted under gdb at LLVM's module creation,
# so it needs gdb and a Mesa with LLVM, but no debug symbols of Mesa.
# Prints the count of each kind, the total, and how many fragment shaders they came from.
# Usage: bench/scene/shader_variants.sh [path/to/brennmoor-capture] [frames]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
tool=${1:-$repo/build/bin/brennmoor-capture}
frames=${2:-100}
export LP_NUM_THREADS=2
script=$(mktemp "${TMPDIR:-/tmp}/shader-variants.XXXXXX")
trap 'rm -f "$script"' EXIT
cat >"$script" <<'GDB'
set pagination off
set breakpoint pending on
break LLVMModuleCreateWithNameInContext
commands 1
silent
printf "llvm_module %s\n", (char*)$rdi
continue
end
run
GDB
modules=$(gdb -batch -nx -x "$script" \
  --args "$tool" --benchmark --size 800x600 --frames "$frames" --step-ms 40 --seed 3 --start-ms 0 2>/dev/null |
  sed -n 's/^llvm_module //p')
count() { grep -c "$1" <<<"$modules" || true; }
echo "llvmpipe variants over $frames frames at 800x600, seed 3: fragment=$(count '^fs[0-9]*_variant')" \
     "vertex=$(count '^draw_llvm_vs_variant') setup=$(count '^setup_variant') total=$(grep -c . <<<"$modules" || true)" \
     "fragment_shaders=$(grep -o '^fs[0-9]*_' <<<"$modules" | sort -u | wc -l)"
