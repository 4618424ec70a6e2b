#!/usr/bin/env bash
# The identity check: the Windows module, in Windows node.exe under Wine,
# answers every call of the corpus exactly as the Linux module in the Linux
# node does.
#
#   test/identity/check.sh WINDOWS_MODULE LINUX_MODULE WORK_DIR
#
# Writes the corpus and both sets of answers to WORK_DIR; a difference names
# the call and fails. Run from anywhere; the Linux node is the one on PATH.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 WINDOWS_MODULE LINUX_MODULE WORK_DIR" >&2; exit 2; }
windows_module=$(realpath "$1")
linux_module=$(realpath "$2")
work=$(realpath -m "$3")
cd "$(dirname "$0")/../.."
[ -f "$linux_module" ] || { echo "no Linux module at $linux_module (scripts/test-windows.sh builds it)" >&2; exit 1; }
mkdir -p "$work"
rm -f "$work"/*.ndjson

here=test/identity
node $here/corpus.js "$work/corpus.json"
node $here/run.js "$linux_module" "$work/corpus.json" "$work/linux.ndjson"
# node.exe runs from the repository root, which Wine maps to its drive Z:
# as it stands, so relative paths reach the same files.
rel() { realpath --relative-to=. "$1"; }
scripts/wine-node.sh $here/run.js "$(rel "$windows_module")" "$(rel "$work/corpus.json")" \
  "$(rel "$work/windows.ndjson")"
node $here/compare.js "$work/corpus.json" "$work/linux.ndjson" "$work/windows.ndjson"
