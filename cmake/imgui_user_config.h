// Dear ImGui's compile-time settings for every build of it here: the Windows library tools/deps.sh
// builds, the native one of the host tests, and every file that includes imgui.h. They must agree:
// the character width changes the layout of the font types.
#pragma once

// 32-bit characters, so text above U+FFFF (emoji, rarer Han) is drawn instead of U+FFFD.
#define IMGUI_USE_WCHAR32

// A failed check inside the toolkit goes to one handler (gui/host/toolkit_check.hpp): the tests stop
// on it; the shipped program writes it to app.log instead of showing the C runtime's abort box.
void tavrin_imgui_check_failed(const char* expression, const char* file, int line);
#define IM_ASSERT(expression) \
    ((expression) ? (void)0 : tavrin_imgui_check_failed(#expression, __FILE__, __LINE__))

// Fonts are drawn with FreeType (misc/freetype, tools/deps.d/freetype.sh), which checks what it reads
// of a font file: every font of the fonts folders reaches the atlas, and any program may put one there.
#define IMGUI_ENABLE_FREETYPE
