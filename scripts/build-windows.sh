#!/usr/bin/env bash
# Cross-builds the Windows x64 business.node with MinGW-w64 into build-win/
# (or $1, further arguments going to cmake). Installs what is missing, then
# builds static zlib, libpng and libqrencode into the cache (.cache/win-x64,
# or $BUSINESS_WIN_CACHE), once per revision, from the Debian source packages
# of the very revisions the native build links (those of the installed
# zlib1g-dev, libpng-dev and libqrencode-dev), Debian's patches applied.
# Checks that the module imports nothing but node.exe and Windows system DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUSINESS_WINDOWS=1 scripts/bootstrap.sh --deps-only
source scripts/windows-env.sh

build_dir=${1:-build-win}
shift || true
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
cc=$win_triple-gcc-posix
jobs=$(nproc)
mkdir -p "$win_cache/src" "$win_prefix/include" "$win_prefix/lib/pkgconfig"

fail() { echo "build-windows: $*" >&2; exit 1; }

# apt with a configuration of this build's own under the cache: source
# entries for the archives the system's binary packages come from, and its
# own package lists, state and cache, so nothing under /etc or /var changes.
# Downloads run as the calling user, who can always write to the cache.
apt_dir=$win_cache/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State=$apt_dir/state" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=$(id -un)")
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/state" "$apt_dir/cache/archives/partial"

# The system's binary entries turned into source entries: the one-line ones
# of sources.list and *.list, the deb822 stanzas of *.sources. New entries
# drop the lists fetched for the old ones.
{
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
    | sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}/deb-src /p' || true
} >"$apt_dir/sources.list.new"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Enabled:[ \t]*[Nn]o/ { next }
       match($0, /(^|\n)Types:[^\n]*/) {
         if (substr($0, RSTART, RLENGTH) !~ /[ \t]deb([ \t]|$)/) next
         sub(/Types:[^\n]*/, "Types: deb-src"); print
       }' "$f"
done >"$apt_dir/sources.list.d/system.sources.new"
[ -s "$apt_dir/sources.list.new" ] || [ -s "$apt_dir/sources.list.d/system.sources.new" ] \
  || fail "no binary entries in /etc/apt/sources.list{,.d} to derive source entries from"
for f in "$apt_dir/sources.list" "$apt_dir/sources.list.d/system.sources"; do
  if ! cmp -s "$f.new" "$f"; then
    mv "$f.new" "$f"
    find "$apt_dir/lists" -maxdepth 1 -type f -delete
  else
    rm "$f.new"
  fi
done

apt_lists_fresh=0
# Whether the source lists hold source package $1 at version $2; fetches the
# lists (once a run) when they do not.
listed() {
  local pkg=$1 version=$2
  source_versions "$pkg" | grep -xF "$version" >/dev/null && return
  [ $apt_lists_fresh = 0 ] || return 1
  apt_lists_fresh=1
  echo "fetching the source package lists into $apt_dir/lists"
  apt-get "${apt_opts[@]}" -qq update || fail "apt-get update of the source lists failed (entries: $apt_dir)"
  source_versions "$pkg" | grep -xF "$version" >/dev/null
}
source_versions() { apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'; }

# qrencode 4.1.1-1's Debian patches change only configure's verbosity and the
# qrenc command-line tool (its changelog.Debian says so), neither of which is
# built here, and the archive has been seen without that Debian part: for
# this one revision the upstream tarball the .dsc names will do. Any other
# source, or another qrencode revision, must come whole.
debian_part_optional="qrencode 4.1.1-1"

# Whether the download beside .dsc $1 lacks the Debian part and nothing
# else, every file there matching the .dsc's SHA-256.
only_debian_part_missing() {
  local dsc=$1 sum size name missing=0
  [ -f "$dsc" ] || return 1
  while read -r sum size name; do
    if [ -f "$(dirname "$dsc")/$name" ]; then
      [ "$(sha256sum <"$(dirname "$dsc")/$name" | cut -d' ' -f1)" = "$sum" ] || return 1
    else
      [[ $name == *.debian.tar.* ]] || return 1
      missing=1
    fi
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ //p' "$dsc")
  [ $missing = 1 ]
}

why=""
# Unpacks source package $1 at version $2 into $win_cache/src/$1 with
# dpkg-source -x, Debian's patches applied. Returns 1, the reason in $why,
# when the archive does not serve it.
unpack_source() {
  local pkg=$1 version=$2 dir=$win_cache/src
  local dl=$dir/$pkg.download tree=$dir/$pkg log=$dir/$pkg.log
  local dsc=$dl/${pkg}_${version#*:}.dsc
  if ! listed "$pkg" "$version"; then
    why="$pkg $version is not in the archive's source lists"
    return 1
  fi
  rm -rf "$dl" "$tree"
  mkdir -p "$dl"
  if (cd "$dl" && apt-get "${apt_opts[@]}" -q source --only-source --download-only "$pkg=$version") >"$log" 2>&1; then
    dpkg-source --no-copy -x "$dsc" "$tree" >>"$log" 2>&1 || { cat "$log" >&2; fail "dpkg-source -x $dsc failed"; }
  elif [ "$pkg $version" = "$debian_part_optional" ] && only_debian_part_missing "$dsc"; then
    echo "note: $pkg $version: the archive serves no Debian part; unpacking the upstream tarball, checked against the .dsc"
    mkdir -p "$tree"
    tar -xf "$(ls "$dl"/*.orig.tar.*)" -C "$tree" --strip-components=1
  else
    why="cannot fetch the source of $pkg $version: $(grep -E '^(E:|Err:)|^ +[0-9]{3} ' "$log" | tr -s ' \n' ' ')"
    return 1
  fi
  rm -rf "$dl"
}

src="" version=""
# Sets src and version to the source package of installed package $1.
installed_source() {
  src="" version=""
  read -r src version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1" 2>/dev/null) || true
  [ -n "$version" ] || fail "$1 is not installed"
}

# Installs every installed package built from source $1 at binary version $2.
install_revision() {
  local source_pkg=$1 bin_version=$2 p pkgs=()
  for p in $(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${source:Package}\n' \
             | awk -v s="$source_pkg" '$1 == "ii" && $3 == s { print $2 }'); do
    apt-cache show "$p=$bin_version" >/dev/null 2>&1 && pkgs+=("$p=$bin_version")
  done
  echo "installing ${pkgs[*]}, whose source the archive serves, for the native build and this one"
  [ -z "$sudo" ] || command -v sudo >/dev/null || fail "that needs root: apt-get install ${pkgs[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${pkgs[@]}" >/dev/null
}

# Unpacks the source of the revision of -dev package $1 that the native build
# links, setting src and version. The archive serves the sources of its own
# revisions only: when the installed one has left it, the newest newer
# revision whose source it serves is installed, with the packages built from
# the same source, so that both builds go on linking one revision.
library_source() {
  local dev=$1 installed bin_version source_line source_pkg source_version found=""
  installed_source "$dev"
  local stamp=$win_cache/src/$src.unpacked
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && [ -d "$win_cache/src/$src" ] && return
  if ! unpack_source "$src" "$version"; then
    installed=$(dpkg-query -W -f='${Version}' "$dev")
    echo "$dev $installed: $why" >&2
    for bin_version in $(apt-cache madison "$dev" | awk -F'|' '$3 ~ /Packages *$/ { gsub(/ /, "", $2); if (!seen[$2]++) print $2 }'); do
      dpkg --compare-versions "$bin_version" gt "$installed" || continue
      source_line=$(apt-cache show "$dev=$bin_version" | sed -n 's/^Source: //p' | head -1)
      source_pkg=${source_line%% *} source_version=$bin_version
      [[ $source_line == *"("*")" ]] && { source_version=${source_line#*(}; source_version=${source_version%)}; }
      if unpack_source "${source_pkg:-$dev}" "$source_version"; then
        found=$bin_version
        break
      fi
      echo "$dev $bin_version: $why" >&2
    done
    [ -n "$found" ] || fail "the archive serves the source of neither $dev $installed nor a newer revision"
    install_revision "$src" "$found"
    installed_source "$dev"
    [ "$version" = "$source_version" ] || fail "$dev did not move to $found"
  fi
  echo "$version" >"$stamp"
}

built() { [ -f "$win_prefix/.$1" ] && [ "$(cat "$win_prefix/.$1")" = "$2" ]; }

# Runs a library build step in folder $1 with its output in a log, shown
# only when the step fails.
logged() {
  local dir=$1 log=$win_cache/build.log
  shift
  (cd "$dir" && "$@") >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "failed in $dir: $*"; }
}

revisions=()

library_source zlib1g-dev
revisions+=("$src $version")
if ! built zlib "$version"; then
  logged "$win_cache/src/$src" env CHOST=$win_triple CC=$cc AR=$win_triple-ar RANLIB=$win_triple-ranlib \
    CFLAGS=-O2 ./configure --static --prefix="$win_prefix"
  logged "$win_cache/src/$src" make -j"$jobs" install
  echo "$version" >"$win_prefix/.zlib"
fi

autotools_env=(CC="$cc" CPPFLAGS="-I$win_prefix/include" LDFLAGS="-L$win_prefix/lib"
               PKG_CONFIG_LIBDIR="$win_prefix/lib/pkgconfig" PKG_CONFIG_PATH=)

library_source libpng-dev
revisions+=("$src $version")
if ! built libpng "$version"; then
  logged "$win_cache/src/$src" env "${autotools_env[@]}" ./configure --host=$win_triple \
    --prefix="$win_prefix" --enable-static --disable-shared
  logged "$win_cache/src/$src" make -j"$jobs" install
  echo "$version" >"$win_prefix/.libpng"
fi

# libqrencode sets up its tables lazily; only a pthread build guards that.
library_source libqrencode-dev
revisions+=("$src $version")
if ! built qrencode "$version"; then
  logged "$win_cache/src/$src" env "${autotools_env[@]}" ./configure --host=$win_triple \
    --prefix="$win_prefix" --enable-static --disable-shared --without-tools --enable-thread-safety
  grep -q '^#define HAVE_LIBPTHREAD 1' "$win_cache/src/$src/config.h" \
    || fail "libqrencode would be built without pthreads: its lazy tables need the lock"
  logged "$win_cache/src/$src" make -j"$jobs" install
  echo "$version" >"$win_prefix/.qrencode"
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
for i in "${!revisions[@]}"; do
  [ -d "$win_cache/src/${revisions[i]%% *}/debian" ] || revisions[i]+=" (upstream tarball)"
done
echo "built $module (imports: $(tr '\n' ' ' <<<"$imports"))"
echo "libraries from Debian sources: $(IFS=,; sed 's/,/, /g' <<<"${revisions[*]}")"
