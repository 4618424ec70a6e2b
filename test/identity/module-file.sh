#!/usr/bin/env bash
# The Windows module file: it exports the Node-API init function and nothing
# else, and holds no path of the machine that built it.
#
#   test/identity/module-file.sh OBJDUMP MODULE PATH...
#
# Fails when the export table lists anything but napi_register_module_v1, or
# when any of the PATHs (the source tree, the dependencies' folder) stands in
# the file.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OBJDUMP MODULE PATH..." >&2; exit 2; }
objdump=$1 module=$2
shift 2
status=0

exports=$("$objdump" -p "$module" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p')
if [ "$exports" != napi_register_module_v1 ]; then
  echo "$module exports \"$(tr '\n' ' ' <<<"$exports")\", not napi_register_module_v1 alone" >&2
  status=1
fi
for path in "$@"; do
  found=$(strings -a "$module" | grep -F -- "$path" | head -3 || true)
  if [ -n "$found" ]; then
    echo "$module holds the build path $path:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
