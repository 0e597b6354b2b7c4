# FreeType, the rasteriser of the GUI's fonts: Dear ImGui's FreeType builder draws the font atlas with
# it, and the search for fall-back fonts opens the fonts folders' faces with it. Natively Debian's
# libfreetype-dev; for Windows built from Debian's source with only what TrueType and OpenType faces
# need (no Type 1, bitmap, compressed or SVG fonts; no zlib, PNG, HarfBuzz or Brotli): every font of
# the fonts folders reaches it, and any program of the user may put one there. The sources stay in
# the cache for tools/fuzz-fonts.sh, which builds the same configuration for the fuzzer.
packages+=(libfreetype-dev)

# The modules compiled in, by source file, and the classes ftmodule.h registers.
freetype_sources=(
  src/base/ftsystem.c src/base/ftinit.c src/base/ftdebug.c src/base/ftbase.c src/base/ftbbox.c
  src/base/ftglyph.c src/base/ftbitmap.c src/base/ftsynth.c src/base/ftmm.c
  src/sfnt/sfnt.c src/truetype/truetype.c src/cff/cff.c src/psaux/psaux.c src/pshinter/pshinter.c
  src/psnames/psnames.c src/smooth/smooth.c src/autofit/autofit.c
)

# Prints the folder with include/ (the configured headers) and lib/libfreetype.a.
build_freetype_lib() {
  local ver dir
  ver=$(source_version freetype)
  [ -n "$ver" ] || { log "no source package freetype"; return 1; }
  dir="$deps_dir/freetype-$ver-min"
  if [ -f "$dir/.done" ]; then
    echo "$dir"
    return 0
  fi
  log "building freetype $ver for Windows"
  mkdir -p "$dir"
  fetch_source freetype "$dir"
  local src="$dir/src" obj="$dir/obj" inc="$dir/include" f n=0 pids=()
  rm -rf "$obj" "$inc" "$dir/lib"
  mkdir -p "$obj" "$dir/lib"
  # The library and its users read one configuration: the headers copied and set up here.
  cp -r "$src/include" "$inc"
  cat >"$inc/freetype/config/ftmodule.h" <<'EOF'
/* The modules of this build (tools/deps.d/freetype.sh). */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
  # Off: compressed (WOFF, gzip, LZW) and SVG glyphs, Macintosh resource forks.
  local off='FT_CONFIG_OPTION_USE_ZLIB|FT_CONFIG_OPTION_USE_LZW|FT_CONFIG_OPTION_SVG|FT_CONFIG_OPTION_MAC_FONTS|FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK'
  sed -E -i "s@^#define ($off)\$@/* #define \\1 */@" "$inc/freetype/config/ftoption.h"
  if grep -Eq "^#define ($off)\$" "$inc/freetype/config/ftoption.h"; then
    log "freetype's options could not be set"
    return 1
  fi
  for f in "${freetype_sources[@]}"; do
    n=$((n + 1))
    x86_64-w64-mingw32-gcc-posix -O2 -DFT2_BUILD_LIBRARY -I"$inc" -c "$src/$f" -o "$obj/$n-$(basename "${f%.c}").o" &
    pids+=($!)
  done
  for f in "${pids[@]}"; do wait "$f" || { log "freetype did not build"; return 1; }; done
  x86_64-w64-mingw32-ar rcs "$dir/lib/libfreetype.a" "$obj"/*.o
  rm -rf "$obj"
  touch "$dir/.done"
  echo "$dir"
}

# Dear ImGui 1.86's FreeType builder copies each glyph's bitmap into 256 KB pieces, and then to its
# place in the texture, without checking that either fits: a damaged font's huge glyph was written
# past both (later versions of the builder only assert). A glyph that doesn't fit is left out instead.
imgui_freetype_patch() {
  cat <<'EOF'
--- a/misc/freetype/imgui_freetype.cpp
+++ b/misc/freetype/imgui_freetype.cpp
@@ -549,6 +549,12 @@
             if (ft_bitmap == NULL)
                 continue;
 
+            // A bitmap larger than a chunk would be written past its end (a damaged font, or a size
+            // far too large): the glyph is left out, as one that doesn't render.
+            if (src_glyph.Info.Width < 0 || src_glyph.Info.Height < 0 || src_glyph.Info.Width > 1024 ||
+                src_glyph.Info.Height > 1024 || src_glyph.Info.Width * src_glyph.Info.Height * 4 > BITMAP_BUFFERS_CHUNK_SIZE)
+                continue;
+
             // Allocate new temporary chunk if needed
             const int bitmap_size_in_bytes = src_glyph.Info.Width * src_glyph.Info.Height * 4;
             if (buf_bitmap_current_used_bytes + bitmap_size_in_bytes > BITMAP_BUFFERS_CHUNK_SIZE)
@@ -646,8 +652,9 @@
         {
             ImFontBuildSrcGlyphFT& src_glyph = src_tmp.GlyphsList[glyph_i];
             stbrp_rect& pack_rect = src_tmp.Rects[glyph_i];
-            IM_ASSERT(pack_rect.was_packed);
-            if (pack_rect.w == 0 && pack_rect.h == 0)
+            // A glyph that found no room (wider than the texture, or past its greatest height) has
+            // no place in it to be copied to.
+            if (!pack_rect.was_packed || (pack_rect.w == 0 && pack_rect.h == 0))
                 continue;
 
             GlyphInfo& info = src_glyph.Info;
EOF
}

# Applies it to Dear ImGui's sources in folder $1, once.
patch_imgui_freetype() {
  [ -f "$1/.freetype-builder-patched" ] && return 0
  imgui_freetype_patch | patch -s -p1 -d "$1" || { log "could not patch Dear ImGui's FreeType builder"; return 1; }
  touch "$1/.freetype-builder-patched"
}

build_freetype() {
  local dir
  dir=$(build_freetype_lib) || return 1
  echo "set(TAVRIN_FREETYPE_DIR \"$dir\")"
}
builders+=(build_freetype)
