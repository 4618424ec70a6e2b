#!/usr/bin/env bash
# Cross-builds the Windows x64 business.node with MinGW-w64 into build-win/
# (or $1, further arguments going to cmake). Installs what is missing, builds
# static zlib, libpng and libqrencode from Debian's source packages into the
# cache (.cache/win-x64, or $BUSINESS_WIN_CACHE) once, and checks that the
# module imports nothing but node.exe and Windows system DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUSINESS_WINDOWS=1 scripts/bootstrap.sh --deps-only
source scripts/windows-env.sh

build_dir=${1:-build-win}
shift || true
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian source versions, pinned to what the main archive serves (some
# security-update revisions are not downloadable).
zlib_version=1:1.2.13.dfsg-1
libpng_version=1.6.39-2+deb12u5
qrencode_version=4.1.1-1

cc=$win_triple-gcc-posix
jobs=$(nproc)
mkdir -p "$win_cache/src" "$win_prefix/include" "$win_prefix/lib/pkgconfig"

# Source entries for apt-get source, of the same form as the binary ones.
ensure_deb_src() {
  apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:' && return
  local dir=/etc/apt/sources.list.d
  if [ -f $dir/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' $dir/debian.sources | $sudo tee $dir/business-deb-src.sources >/dev/null
  elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee $dir/business-deb-src.list >/dev/null
  else
    echo "no Debian sources to derive deb-src entries from" >&2
    exit 1
  fi
  $sudo apt-get update -qq
}

# Unpacks Debian source package $1 at version $2 into $win_cache/src/$1 with
# Debian's patches applied, or the upstream tarball alone when the Debian part
# cannot be downloaded.
fetch_source() {
  local pkg=$1 version=$2 dir=$win_cache/src
  local stamp=$dir/$pkg.unpacked
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && return
  ensure_deb_src
  rm -rf "${dir:?}/$pkg" "$dir/$pkg"-*/
  (cd "$dir" && apt-get source -qq -o APT::Sandbox::User=root "$pkg=$version" >/dev/null 2>&1) || true
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local tree
  tree=$(find "$dir" -maxdepth 1 -type d -name "$pkg-$upstream" | head -1)
  if [ -z "$tree" ]; then
    local orig
    orig=$(find "$dir" -maxdepth 1 -name "${pkg}_$upstream.orig.tar.*" | head -1)
    [ -n "$orig" ] || { echo "cannot fetch the source of $pkg $version" >&2; exit 1; }
    local dsc=$dir/${pkg}_${version#*:}.dsc
    if [ -f "$dsc" ]; then
      (cd "$dir" && sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep " $(basename "$orig")\$" \
        | awk '{print $1"  "$3}' | sha256sum -c --quiet -) \
        || { echo "checksum mismatch: $orig" >&2; exit 1; }
    fi
    echo "note: building $pkg $upstream without Debian's patches (Debian part not downloadable)"
    tree=$dir/$pkg-$upstream
    mkdir -p "$tree"
    tar -xf "$orig" -C "$tree" --strip-components=1
  fi
  mv "$tree" "$dir/$pkg"
  echo "$version" >"$stamp"
}

built() { [ -f "$win_prefix/.$1" ] && [ "$(cat "$win_prefix/.$1")" = "$2" ]; }

# Runs a library build step in folder $1 with its output in a log, shown
# only when the step fails.
logged() {
  local dir=$1 log=$win_cache/build.log
  shift
  (cd "$dir" && "$@") >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "failed in $dir: $*" >&2; exit 1; }
}

if ! built zlib "$zlib_version"; then
  fetch_source zlib "$zlib_version"
  logged "$win_cache/src/zlib" env CHOST=$win_triple CC=$cc AR=$win_triple-ar RANLIB=$win_triple-ranlib \
    CFLAGS=-O2 ./configure --static --prefix="$win_prefix"
  logged "$win_cache/src/zlib" make -j"$jobs" install
  echo "$zlib_version" >"$win_prefix/.zlib"
fi

autotools_env=(CC="$cc" CPPFLAGS="-I$win_prefix/include" LDFLAGS="-L$win_prefix/lib"
               PKG_CONFIG_LIBDIR="$win_prefix/lib/pkgconfig" PKG_CONFIG_PATH=)

if ! built libpng "$libpng_version"; then
  fetch_source libpng1.6 "$libpng_version"
  logged "$win_cache/src/libpng1.6" env "${autotools_env[@]}" ./configure --host=$win_triple \
    --prefix="$win_prefix" --enable-static --disable-shared
  logged "$win_cache/src/libpng1.6" make -j"$jobs" install
  echo "$libpng_version" >"$win_prefix/.libpng"
fi

# libqrencode sets up its tables lazily; only a pthread build guards that.
if ! built qrencode "$qrencode_version"; then
  fetch_source qrencode "$qrencode_version"
  logged "$win_cache/src/qrencode" env "${autotools_env[@]}" ./configure --host=$win_triple \
    --prefix="$win_prefix" --enable-static --disable-shared --without-tools --enable-thread-safety
  grep -q '^#define HAVE_LIBPTHREAD 1' "$win_cache/src/qrencode/config.h" \
    || { echo "libqrencode would be built without pthreads: its lazy tables need the lock" >&2; exit 1; }
  logged "$win_cache/src/qrencode" make -j"$jobs" install
  echo "$qrencode_version" >"$win_prefix/.qrencode"
fi

# Header-only libraries from the Debian packages, reached through links so
# the cross compiler never searches /usr/include itself.
ln -sfn /usr/include/rapidjson "$win_prefix/include/rapidjson"
ln -sfn /usr/include/stb "$win_prefix/include/stb"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DBUSINESS_WIN_PREFIX="$win_prefix" "$@" >/dev/null
cmake --build "$build_dir" -j"$jobs"

# The module may import only from node.exe and from Windows itself.
module=$build_dir/binding/business.node
imports=$($win_triple-objdump -p "$module" | sed -n 's/^\s*DLL Name: //p')
bad=$(grep -viE '^(node\.exe|kernel32|msvcrt|setupapi|advapi32|user32|shell32|ntdll|ws2_32|cfgmgr32|api-ms-win-[a-z0-9-]+)(\.dll)?$' <<<"$imports" || true)
if [ -n "$bad" ]; then
  echo "business.node imports DLLs that are not part of Windows or node.exe:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "built $module (imports: $(tr '\n' ' ' <<<"$imports"))"
