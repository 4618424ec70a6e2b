#!/usr/bin/env bash
# Cross-builds the Windows module (scripts/build-windows.sh) and runs the
# JavaScript suite inside Windows node.exe under Wine, through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh build-win
ctest --test-dir build-win --output-on-failure
