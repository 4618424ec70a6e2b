#!/usr/bin/env bash
# Installs what the build needs (Debian packages, pinned npm packages) when it
# is missing, then configures and builds into build/ (or $1 with extra flags).
# --deps-only stops after the installs; BUSINESS_WINDOWS=1 adds what the
# Windows cross build and its Wine run need (scripts/build-windows.sh),
# BUSINESS_FUZZ=1 the clang and libFuzzer of the fuzz build (scripts/fuzz.sh),
# BUSINESS_LEAKS=1 Valgrind for the leak check of the JavaScript suite
# (scripts/test-leaks.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make rapidjson-dev libstb-dev libqrencode-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev zbar-tools python3)
# pkg-config finds libqrencode, natively and in the Windows cross build.
packages+=(pkgconf)
# The test run checks that our sources keep their format.
packages+=(clang-format)
# A node and npm from elsewhere (nvm, a tarball) will do.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
if [ "${BUSINESS_WINDOWS:-0}" = 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine wine64
             dpkg-dev xz-utils bzip2 python3)
fi
if [ "${BUSINESS_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi
if [ "${BUSINESS_LEAKS:-0}" = 1 ]; then
  packages+=(valgrind)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -d node_modules/node-addon-api ] || [ ! -d node_modules/node-api-headers ] \
   || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

[ "${1:-}" = --deps-only ] && exit 0

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
