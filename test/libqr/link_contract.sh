#!/usr/bin/env bash
# The escpos object binds the imaging code by name alone: among the symbols
# that no system library provides, it must leave exactly the two Code 128
# entry points (C names) and qrencode (C++ name) undefined, and the add-on
# must define all three. Libraries given after the objects (libpng, which
# escpos reads QR images with) count as system libraries.
# Usage: link_contract.sh NM CXX ADDON "OBJ1;OBJ2;..." [LIB...]
set -euo pipefail
nm=$1 cxx=$2 addon=$3
IFS=';' read -r -a objects <<<"$4"
shift 4
libraries=("$@")

expected=$(printf '%s\n' code128_encode_gs1 code128_estimate_len \
  _Z8qrencodeRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERm | sort)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$nm" -P "${objects[@]}" | awk '$2 == "U" {print $1}' | sort -u >"$tmp/undefined"
"$nm" -P --defined-only "${objects[@]}" | awk '{print $1}' | sort -u >"$tmp/defined"
# The C library's linker script names its parts, the dynamic loader included.
libc_parts=$(sed -n 's/^GROUP//p' "$("$cxx" -print-file-name=libc.so)" | grep -o '/[^ ()]*' || true)
{
  for lib in libstdc++.so.6 libm.so.6 libgcc_s.so.1; do
    "$nm" -P -D --defined-only "$("$cxx" -print-file-name="$lib")"
  done
  for part in $libc_parts; do
    case $part in
      *.a) "$nm" -P --defined-only "$part" 2>/dev/null || true ;;
      *) "$nm" -P -D --defined-only "$part" ;;
    esac
  done
  for lib in "${libraries[@]}"; do
    case $lib in
      *.a) "$nm" -P --defined-only "$lib" 2>/dev/null || true ;;
      *) "$nm" -P -D --defined-only "$lib" ;;
    esac
  done
  echo "_GLOBAL_OFFSET_TABLE_ linker"
} | awk '{print $1}' | sed 's/@.*//' | sort -u >"$tmp/system"

own=$(comm -23 "$tmp/undefined" "$tmp/defined" | comm -23 - "$tmp/system")
if [ "$own" != "$expected" ]; then
  echo "escpos leaves these undefined:"; echo "$own"
  echo "expected exactly:"; echo "$expected"
  exit 1
fi

missing=$(comm -23 <(echo "$expected") <("$nm" -D --defined-only "$addon" | awk '$2 == "T" {print $3}' | sort -u))
if [ -n "$missing" ]; then
  echo "$addon does not define:"; echo "$missing"
  exit 1
fi
echo "escpos binds exactly: $(echo $expected); $(basename "$addon") defines them"
