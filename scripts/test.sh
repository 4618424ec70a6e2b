#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test: the native core
# tests and the JavaScript tests of the add-on, through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"
