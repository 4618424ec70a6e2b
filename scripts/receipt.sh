#!/usr/bin/env bash
# Builds the add-on (installing what is missing) and renders the bundled
# sample receipt: scripts/receipt.sh [out.bin] [paper width]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh build >/dev/null
node examples/receipt.js "$@"
