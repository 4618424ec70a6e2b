#!/usr/bin/env bash
# Cross-builds the Windows module (scripts/build-windows.sh) and runs the
# JavaScript suite inside Windows node.exe under Wine, through CTest, with the
# identity check against the Linux module of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh build-win
# The Linux module the identity check compares the Windows one with.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target business -j"$(nproc)"
ctest --test-dir build-win --output-on-failure
