#!/usr/bin/env bash
# The native core tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and every fuzz seed and earlier finding replayed
# through its target; any finding fails the run but for the known faults of
# RapidJSON and stb_image that fuzz/ubsan.supp names.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DBUSINESS_SANITIZE=ON -DBUSINESS_BUILD_ADDON=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/fuzz/ubsan.supp
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
