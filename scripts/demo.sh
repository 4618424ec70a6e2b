#!/usr/bin/env bash
# Builds the add-on (installing what is missing) and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh build >/dev/null
node examples/demo.js "$@"
