#!/usr/bin/env bash
# Installs what the build needs (Debian packages, pinned npm packages) when it
# is missing, then configures and builds into build/ (or $1 with extra flags).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make rapidjson-dev libstb-dev libqrencode-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev zbar-tools pkg-config libbenchmark-dev)
# A node and npm from elsewhere (nvm, a tarball) will do.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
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

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
