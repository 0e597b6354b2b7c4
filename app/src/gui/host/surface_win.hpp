// One OS window of the GUI with its own ImGui context and font atlas, drawn through the shared GL
// context. Member order is shutdown order in reverse: backends, then the ImGui context, then the
// device context, then the window. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "gui/host/pacing.hpp"
#include "gui/theme/font_atlas.hpp"
#include "gui/theme/fonts.hpp"
#include "gui/theme/glyph_sink.hpp"
#include "gui/widgets/focus.hpp"

struct ImGuiContext;

namespace tavrin::gui {

enum class SurfaceId : std::uint8_t { Main = 0, Preview = 1 };

// The rendered picture of one frame: RGBA rows top first, alpha premultiplied as drawn.
using PictureCallback = std::function<void(std::string rgba, std::uint32_t width, std::uint32_t height)>;

struct SurfaceOptions {
    SurfaceId id = SurfaceId::Main;
    const wchar_t* class_name = L"";
    const wchar_t* title = L"";
    DWORD style = 0;
    DWORD ex_style = 0;
    int width_pt = 0;
    int height_pt = 0;
    int min_width_pt = 0;  // WM_GETMINMAXINFO; 0: none
    int min_height_pt = 0;
    HICON icon = nullptr;
};

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    // Creates the hidden window, its device context with the GL pixel format, and the ImGui context.
    // The backends start once the GL context exists (init_backends).
    Status<std::string> create(const SurfaceOptions& options, void* host);
    Status<std::string> init_backends();

    SurfaceId id() const { return id_; }
    HWND hwnd() const { return hwnd_; }
    HDC dc() const { return dc_; }
    ImGuiContext* context() const { return imgui_; }
    bool visible() const;

    // Window scale: DPI / 96, or the fixed zoom when one is set (snapshot mode draws at 2).
    double scale() const;
    void set_fixed_scale(double scale);  // 0: follow the DPI
    void dpi_changed();

    Pacing pacing;
    bool focused = false;
    Fonts fonts;
    bool fonts_dirty = true;
    FaceGlyphs glyphs;  // the characters each face bakes
    GlyphSink sink;     // what this window's texts want of its atlas (the context's io.UserData)
    AtlasRanges ranges;
    std::size_t atlas_bytes = 0;
    int min_width_pt = 0;
    int min_height_pt = 0;
    // The keyboard focus of the page the window shows; it starts afresh when the window is
    // shown or hidden.
    KeyFocus focus;
    // Keys Windows repeated since the last frame (held past the user's keyboard delay): each reaches
    // the views as a new press. ImGui's own repeat is off: it counts the time between frames, and
    // one frame late on a busy machine made one press of Tab two.
    std::vector<int> repeated_keys;
    // Where the last mouse message since the previous frame was made, in client pixels. The toolkit
    // reads the pointer when the frame starts: on a busy machine a click followed by a quick move
    // would land where the pointer went, not where the button went down.
    std::optional<POINT> pointer_at_message;
    // One-shot: the next frame's picture, read before the buffers are swapped.
    PictureCallback picture;
    // The frame's content, between NewFrame and Render.
    std::function<void()> draw;
    // The title bar's close or Alt+F4: the window is not destroyed.
    std::function<void()> close_requested;

private:
    SurfaceId id_ = SurfaceId::Main;
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;  // CS_OWNDC: released with the window
    ImGuiContext* imgui_ = nullptr;
    bool win32_backend_ = false;
    bool gl_backend_ = false;
    double fixed_scale_ = 0;
    std::uint32_t dpi_ = 96;

    void shutdown_backends();
};

}  // namespace tavrin::gui
