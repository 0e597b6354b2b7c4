#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian only, and builds the source packages we
# cross-compile (Dear ImGui with its FreeType builder, libspng, libdeflate) into a cache keyed by
# package version. Idempotent: a second run only checks. Configuring runs it again when the cache's
# deps.cmake is older than the tree.
#
#   tools/deps.sh            packages + source packages
#   TAVRIN_DEPS_DIR=...      where the cache lives (default: ~/.cache/tavrin-deps)
#
# Each further dependency group lives in tools/deps.d/NAME.sh, sourced here: it may add to `packages`
# and append the name of a function to `builders`. Builders run after the packages are installed and
# print the lines they add to deps.cmake; the CMake side of a group is cmake/deps.d/NAME.cmake.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
deps_dir=${TAVRIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-deps}
mkdir -p "$deps_dir"

# One run at a time: several build trees may configure at once.
exec 9>"$deps_dir/.lock"
flock 9

packages=(
  cmake ninja-build g++ make
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  # The preloader reserves Wine's fixed addresses before the loader's own heap, which may otherwise
  # land on the page every Wine process maps at 0x7ffe0000 ("failed to map the shared user data").
  wine wine64 wine64-preloader xvfb xauth xclip x11-utils x11-apps imagemagick xdotool libgl1-mesa-dri fonts-dejavu-core
  fonts-wqy-microhei fonts-symbola  # CJK and emoji fall-backs the font tests find
  googletest libfmt-dev libstb-dev libz-mingw-w64-dev unicode-data python3-fonttools
  libspng-dev libdeflate-dev zlib1g-dev
  dpkg-dev autoconf automake libtool
)

log() { printf 'deps: %s\n' "$*" >&2; }

builders=()
for f in "$root"/tools/deps.d/*.sh; do
  [ -f "$f" ] || continue
  # shellcheck disable=SC1090
  source "$f"
done

install_packages() {
  # One query for all: a query a package costs a fifth of a second each.
  local installed missing=()
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '/ install ok installed$/ {print $1}' || true)
  for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# A private apt configuration whose deb-src entries mirror the machine's own deb entries, so source
# packages come from the same archive the machine already trusts. Nothing outside $deps_dir changes.
apt_dir="$deps_dir/apt"
apt_opts=()
setup_source_apt() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  local out="$apt_dir/sources.list.d/src.sources" tmp
  tmp=$(mktemp)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822: keep stanzas whose Types include "deb", turned into deb-src.
    awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*(^| )deb( |\n|$)/ {
           gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
  done
  local list="$apt_dir/sources.list"
  : >"$list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$list"
  done
  mv "$tmp" "$out"
  apt_opts=(
    -o "Dir::Etc::SourceList=$list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
  )
  # Refresh the source index at most once a day.
  local stamp="$apt_dir/updated"
  if [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
    apt-get "${apt_opts[@]}" update -q >/dev/null
    touch "$stamp"
  fi
}

# Kept until the source index is next refreshed: apt-cache takes a third of a second a package.
source_version() {
  local known="$apt_dir/versions/$1"
  if [ ! "$known" -nt "$apt_dir/updated" ]; then
    mkdir -p "$apt_dir/versions"
    apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}' >"$known.tmp"
    # No version found is not kept: the next run asks again.
    [ -s "$known.tmp" ] || { rm -f "$known.tmp"; return 0; }
    mv "$known.tmp" "$known"
  fi
  cat "$known"
}

# Fetches and unpacks source package $1 into $2 (if not there yet); prints the source folder.
fetch_source() {
  local pkg=$1 into=$2
  if [ ! -d "$into/src" ]; then
    rm -rf "$into/fetch"
    mkdir -p "$into/fetch"
    (cd "$into/fetch" && apt-get "${apt_opts[@]}" source -q "$pkg" >/dev/null 2>&1)
    local d
    d=$(find "$into/fetch" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ -n "$d" ] || { log "could not unpack source package $pkg"; return 1; }
    mv "$d" "$into/src"
    rm -rf "$into/fetch"
  fi
}

build_imgui() {
  local ver dir
  ver=$(source_version imgui)
  [ -n "$ver" ] || { log "no source package imgui"; return 1; }
  # Built with the project's settings (32-bit characters, the check handler, FreeType as the font
  # builder): the library and every user must agree, so the settings file is part of the cache key,
  # as are the FreeType it was built against and the fix to its builder (tools/deps.d/freetype.sh).
  local config="$root/cmake/imgui_user_config.h" freetype
  freetype=$(build_freetype_lib) || return 1
  dir="$deps_dir/imgui-$ver-$({ cat "$config"; basename "$freetype"; imgui_freetype_patch; } | sha256sum | cut -c1-12)"
  if [ -f "$dir/.done" ]; then
    echo "$dir"
    return 0
  fi
  log "building imgui $ver for Windows"
  mkdir -p "$dir"
  fetch_source imgui "$dir"
  patch_imgui_freetype "$dir/src" || return 1
  local src="$dir/src" obj="$dir/obj" inc="$dir/include"
  rm -rf "$obj" "$inc" "$dir/lib"
  mkdir -p "$obj" "$inc" "$dir/lib"
  local cxx=x86_64-w64-mingw32-g++-posix files=(
    imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
    backends/imgui_impl_win32.cpp backends/imgui_impl_opengl3.cpp misc/freetype/imgui_freetype.cpp
  )
  local pids=() f
  for f in "${files[@]}"; do
    "$cxx" -std=c++17 -O2 -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DIMGUI_USER_CONFIG="\"$config\"" -I"$src" -I"$src/backends" \
      -I"$freetype/include" -c "$src/$f" -o "$obj/$(basename "${f%.cpp}").o" &
    pids+=($!)
  done
  for f in "${pids[@]}"; do wait "$f"; done
  x86_64-w64-mingw32-ar rcs "$dir/lib/libimgui.a" "$obj"/*.o
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$inc"/ 2>/dev/null || true
  cp "$src"/misc/freetype/imgui_freetype.h "$inc"/
  cp "$src"/backends/imgui_impl_win32.h "$src"/backends/imgui_impl_opengl3.h \
     "$src"/backends/imgui_impl_opengl3_loader.h "$inc"/ 2>/dev/null || true
  rm -rf "$obj"
  touch "$dir/.done"
  echo "$dir"
}

# Builds the C library of source package $1 for Windows as a static lib$2.a with its public headers:
# $3 lists source globs, $4 header paths (both relative to the source folder), $5 compiler flags.
build_c_library() {
  local pkg=$1 lib=$2 globs=$3 headers=$4 flags=$5 ver dir
  ver=$(source_version "$pkg")
  [ -n "$ver" ] || { log "no source package $pkg"; return 1; }
  dir="$deps_dir/$pkg-$ver"
  if [ -f "$dir/.done" ]; then
    echo "$dir"
    return 0
  fi
  log "building $pkg $ver for Windows"
  mkdir -p "$dir"
  fetch_source "$pkg" "$dir"
  local src="$dir/src" obj="$dir/obj"
  rm -rf "$obj" "$dir/include" "$dir/lib"
  mkdir -p "$obj" "$dir/include" "$dir/lib"
  local pids=() f g h n=0
  for g in $globs; do
    for f in "$src"/$g; do
      [ -f "$f" ] || continue
      n=$((n + 1))
      # shellcheck disable=SC2086
      x86_64-w64-mingw32-gcc-posix -std=c99 -O2 -fomit-frame-pointer $flags -I"$src" \
        -c "$f" -o "$obj/$n-$(basename "${f%.c}").o" &
      pids+=($!)
    done
  done
  for f in "${pids[@]}"; do wait "$f"; done
  x86_64-w64-mingw32-ar rcs "$dir/lib/lib$lib.a" "$obj"/*.o
  for h in $headers; do cp "$src/$h" "$dir/include/"; done
  rm -rf "$obj"
  touch "$dir/.done"
  echo "$dir"
}

install_packages
setup_source_apt
imgui_dir=$(build_imgui)
# Pictures: PNG decoding with libspng (over MinGW's zlib) and deflate for PNG encoding.
spng_dir=$(build_c_library libspng spng "spng/spng.c" "spng/spng.h" "-DSPNG_STATIC")
deflate_dir=$(build_c_library libdeflate deflate "lib/*.c lib/x86/*.c" "libdeflate.h" "")

# The build reads this to find what was built here. The stamp is a hash of the scripts that built it and
# of the toolkit's settings: configuring runs them again when they changed (CMake hashes the same files).
stamp=$(cd "$root" && sh -c "cat tools/deps.sh tools/deps.d/*.sh cmake/imgui_user_config.h 2>/dev/null | sha256sum | cut -d' ' -f1")
cat >"$deps_dir/deps.cmake.tmp" <<EOF
set(TAVRIN_DEPS_STAMP "$stamp")
set(TAVRIN_IMGUI_DIR "$imgui_dir")
set(TAVRIN_SPNG_DIR "$spng_dir")
set(TAVRIN_LIBDEFLATE_DIR "$deflate_dir")
EOF
for b in "${builders[@]}"; do
  "$b" >>"$deps_dir/deps.cmake.tmp"
done
mv "$deps_dir/deps.cmake.tmp" "$deps_dir/deps.cmake"
log "ready ($deps_dir)"
