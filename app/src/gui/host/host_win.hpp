// The GUI host: the window class, the main and the Preview window (each a Surface), the shared GL
// context, and the loop that sleeps in MsgWaitForMultipleObjectsEx until a window's next frame is
// due. Frames start only from the loop, never from a window procedure or a nested modal loop.
// Other threads wake it with wake_message posted to the main window. GUI thread only, except
// post_wake.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/posted_messages_win.hpp"
#include "base/result.hpp"
#include "gui/host/gl_win.hpp"
#include "gui/host/surface_win.hpp"
#include "gui/theme/font_fallback.hpp"

namespace tavrin::gui {

inline constexpr UINT kWakeMessage = WM_APP + 1;  // wParam: the SurfaceId to repaint
inline constexpr const wchar_t* kWindowClass = L"TavrinClipboardManagerWindow";

struct HostOptions {
    HICON icon = nullptr;
    double fixed_scale = 0;  // snapshot mode draws every window at scale 2
    // Snapshot mode's fonts draw the same on a busy machine (steady_font_file_access).
    bool steady_fonts = false;
};

class Host {
public:
    static Result<std::unique_ptr<Host>, std::string> create(const HostOptions& options);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    Surface& surface(SurfaceId id) { return *surfaces_[static_cast<std::size_t>(id)]; }
    Surface& main() { return surface(SurfaceId::Main); }

    // Any thread: the window's next frame as soon as possible.
    static void post_wake(HWND main_window, SurfaceId id);

    void repaint_now(SurfaceId id);
    void repaint_after(SurfaceId id, std::int64_t delay_ms);

    // Runs after the messages of each turn of the loop, before any frame (the App keeps the window
    // in step with the view there, also while the window is hidden).
    std::function<void()> tick;
    // Right before each NewFrame of a surface, after the backend wrote this frame's input.
    std::function<void(Surface&)> before_new_frame;

    // Makes the surface's GL objects and its first, nearly empty, font atlas ahead of its first
    // frame; the glyphs come with the texts of the first frame that draws them. False when not even
    // ImGui's own font could be built: the frames then draw nothing until it can be.
    bool prepare(Surface& s);

    // Runs until WM_QUIT or stop(); returns WM_QUIT's exit code, 0 after stop().
    int run();
    // The loop ends after the frame in progress, before another starts. Any code of the GUI thread.
    void stop() { stop_ = true; }
    // The Windows session ends (WM_ENDSESSION to one of the windows); `in_frame`: it came through a
    // modal loop inside a frame. Windows may end the process as soon as the call returns.
    std::function<void(bool in_frame)> session_ends;

    std::int64_t now_ms() const;
    // A frame is being drawn: a window message now comes from a nested modal loop inside it
    // (folder picker, confirmation, header drag), which must not start a frame of its own.
    bool in_frame() const { return in_frame_; }

    LRESULT window_proc(Surface& s, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

    // Windows told a window that a setting, the theme or the system colours changed (the light or
    // dark setting among them) since the last call.
    bool take_system_theme_change() { return std::exchange(theme_changed_, false); }

    // Frames drawn so far, per surface (benchmarks and tests).
    std::uint64_t frames(SurfaceId id) const { return frame_counts_[static_cast<std::size_t>(id)]; }

private:
    Host() = default;
    void run_frame(Surface& s);
    void build_frame(Surface& s, int w, int h);
    bool rebuild_fonts(Surface& s);  // false: the atlas could not be built at all
    // Faces read in time again, or whose late glyph checks ended, make every atlas be built again;
    // they and searches due again forgive what the sinks gave up on.
    void take_font_retries();
    void clear_mouse_buttons();

    FontCatalogue fonts_;  // the fonts and the fall-backs found so far, shared by both atlases
    GlContext gl_;  // outlives the surfaces, whose backends shut down with it current
    std::array<std::unique_ptr<Surface>, 2> surfaces_;
    std::array<std::uint64_t, 2> frame_counts_{};
    std::array<bool, 2> gl_ready_{};
    bool in_frame_ = false;
    bool nested_loop_ = false;
    bool woken_in_frame_ = false;  // a modal loop inside a frame took a wake meant for the loop
    bool theme_changed_ = false;
    bool stop_ = false;
    // Posted system messages that carry a pointer never reach the windows (base/posted_messages_win.hpp).
    MessageHook posted_pointers_;
};

}  // namespace tavrin::gui
