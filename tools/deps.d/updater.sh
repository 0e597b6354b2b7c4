# The updater's libraries: libsodium (Ed25519, SHA-256, strict Base64) and minizip (zip reading from memory and
# writing for the self-test). Natively Debian's binary packages; for Windows built from Debian's sources.
packages+=(libsodium-dev libminizip-dev)

# libsodium's Debian source has no configure script, and its autogen.sh would download config.guess.
build_updater_sodium() {
  local ver dir
  ver=$(source_version libsodium)
  [ -n "$ver" ] || { log "no source package libsodium"; return 1; }
  dir="$deps_dir/libsodium-$ver-mingw"
  if [ -f "$dir/.done" ]; then
    echo "$dir"
    return 0
  fi
  log "building libsodium $ver for Windows"
  mkdir -p "$dir"
  fetch_source libsodium "$dir"
  rm -rf "$dir/include" "$dir/lib"
  (
    cd "$dir/src"
    autoreconf -fi >/dev/null 2>&1
    ./configure -q --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$dir" \
      --disable-shared --enable-static --disable-dependency-tracking >/dev/null
    make -s -j4 -C src/libsodium >/dev/null 2>&1
    make -s -C src/libsodium install >/dev/null 2>&1
  )
  [ -f "$dir/lib/libsodium.a" ] || { log "libsodium did not build"; return 1; }
  rm -rf "$dir/src"
  touch "$dir/.done"
  echo "$dir"
}

build_updater() {
  local sodium minizip
  sodium=$(build_updater_sodium)
  # Debian's patched minizip, not zlib's contrib copy; unzip.c and zip.c over the memory I/O table we give them.
  minizip=$(build_c_library minizip minizip "unzip.c zip.c ioapi.c" "unzip.h zip.h ioapi.h crypt.h" \
    "-DUSE_FILE32API -Wno-implicit-function-declaration")
  # Users include <minizip/unzip.h>, as with Debian's native headers.
  if [ ! -d "$minizip/include/minizip" ]; then
    mkdir -p "$minizip/include/minizip"
    cp "$minizip"/include/*.h "$minizip/include/minizip/"
  fi
  echo "set(TAVRIN_SODIUM_DIR \"$sodium\")"
  echo "set(TAVRIN_MINIZIP_DIR \"$minizip\")"
}
builders+=(build_updater)
