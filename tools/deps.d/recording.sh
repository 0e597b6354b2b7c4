# Screen recordings under Wine, which has no H.264/AAC encoder and no MP4 sink: openh264 and vo-aacenc
# cross-built from Debian's sources for the test writer only (the shipped program uses the system's
# encoders); ffmpeg for its ffprobe, which checks the files the tests write, and PulseAudio for a
# null sink whose monitor the sound tests record.
packages+=(ffmpeg pulseaudio pulseaudio-utils)

build_recording() {
  local h264_ver aac_ver dir
  h264_ver=$(source_version openh264)
  aac_ver=$(source_version vo-aacenc)
  [ -n "$h264_ver" ] && [ -n "$aac_ver" ] || { log "no source package openh264 or vo-aacenc"; return 1; }
  dir="$deps_dir/recording-openh264-$h264_ver-vo-aacenc-$aac_ver"
  if [ ! -f "$dir/.done" ]; then
    log "building openh264 $h264_ver and vo-aacenc $aac_ver for Windows"
    mkdir -p "$dir/h264" "$dir/aac"
    fetch_source openh264 "$dir/h264"
    fetch_source vo-aacenc "$dir/aac"
    rm -rf "$dir/lib" "$dir/include"
    mkdir -p "$dir/lib" "$dir/include/wels" "$dir/include/vo-aacenc"
    # The encoder only (no decoder, no assembly): about half of the library's build.
    local mk=(OS=mingw_nt ARCH=x86_64 USE_ASM=No CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix
              AR=x86_64-w64-mingw32-ar)
    make -C "$dir/h264/src" -j3 "${mk[@]}" libencoder.a libprocessing.a libcommon.a >"$dir/h264.log" 2>&1 ||
      { log "openh264 failed (see $dir/h264.log)"; return 1; }
    printf 'CREATE %s\nADDLIB %s\nADDLIB %s\nADDLIB %s\nSAVE\nEND\n' "$dir/lib/libopenh264.a" \
      "$dir/h264/src/libencoder.a" "$dir/h264/src/libprocessing.a" "$dir/h264/src/libcommon.a" |
      x86_64-w64-mingw32-ar -M
    cp "$dir"/h264/src/codec/api/wels/codec_*.h "$dir/include/wels/"
    (cd "$dir/aac/src" &&
      ./configure -q --host=x86_64-w64-mingw32 --disable-shared --enable-static CC=x86_64-w64-mingw32-gcc-posix &&
      make -j3) >"$dir/aac.log" 2>&1 || { log "vo-aacenc failed (see $dir/aac.log)"; return 1; }
    cp "$dir/aac/src/.libs/libvo-aacenc.a" "$dir/lib/"
    cp "$dir"/aac/src/common/include/*.h "$dir/include/vo-aacenc/"
    rm -rf "$dir/h264" "$dir/aac"
    touch "$dir/.done"
  fi
  echo "set(TAVRIN_RECORDING_ENCODERS_DIR \"$dir\")"
}
builders+=(build_recording)
