# {fmt} compiled once for Windows from Debian's source package: header-only use costs every file that
# formats several seconds of compiling. The host build links Debian's libfmt.
build_fmt() {
  local ver dir
  ver=$(source_version fmtlib)
  [ -n "$ver" ] || { log "no source package fmtlib"; return 1; }
  dir="$deps_dir/fmtlib-$ver"
  if [ ! -f "$dir/.done" ]; then
    log "building fmtlib $ver for Windows"
    mkdir -p "$dir"
    fetch_source fmtlib "$dir"
    local src="$dir/src" obj="$dir/obj" f pids=()
    rm -rf "$obj" "$dir/include" "$dir/lib"
    mkdir -p "$obj" "$dir/include" "$dir/lib"
    for f in format os; do
      x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -I"$src/include" -c "$src/src/$f.cc" -o "$obj/$f.o" &
      pids+=($!)
    done
    for f in "${pids[@]}"; do wait "$f"; done
    x86_64-w64-mingw32-ar rcs "$dir/lib/libfmt.a" "$obj"/*.o
    cp -r "$src/include/fmt" "$dir/include/"
    rm -rf "$obj"
    touch "$dir/.done"
  fi
  echo "set(TAVRIN_FMT_DIR \"$dir\")"
}
builders+=(build_fmt)
