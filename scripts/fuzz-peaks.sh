#!/usr/bin/env bash
# Peak heap use per input byte of every fuzz surface: builds the fuzz build
# (scripts/fuzz.sh, which also grows the corpora) and runs each target's
# measuring driver over its corpus and seeds, worst inputs first. Heap bytes
# are counted as allocated, touched or not.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUSINESS_FUZZ_BUILD:-build-fuzz}
[ -d "$build/seeds" ] || { echo "no $build/seeds: run scripts/fuzz.sh first" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" >/dev/null
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/fuzz/ubsan.supp
for target in escpos_renderer wifi_renderer gbk_codec code128 image placeholder; do
  echo "== $target"
  mkdir -p "$build/corpus/$target"
  "$build/fuzz/${target}_peak" "$build/corpus/$target" "$build/seeds/$target"
done
