/*
 * Shows one capture at a time in a topmost layered window that doesn't take the focus.
 * show_thumbnail renders the picture once, keeps its pixels and starts a timer; on_timer then
 * leads from full opacity through the fade to hide_thumbnail. The window procedure passes on the
 * pointer: hovering puts the deadline off, and a click takes the capture and ends the showing.
 * Pixels that are not empty mean that a thumbnail is showing. The state belongs to the calling
 * thread, so all calls must come from the same one; the hidden window is reused until
 * destroy_thumbnail_window.
 */
#include "features/capture/thumbnail_window_win.hpp"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry_win.hpp"
#include "base/handles_gdi_win.hpp"
#include "features/capture/overlay.hpp"
#include "features/capture/thumbnail_click.hpp"
#include "features/capture/thumbnail_render.hpp"
#include "features/capture/thumbnail_window.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/sys/window_win.hpp"

namespace tavrin {

namespace {

using Clock = std::chrono::steady_clock;

struct ThumbnailState {
    std::optional<FinishedCapture> capture;  // for the Preview or the file's program, taken by the first click
    std::vector<std::uint8_t> pixels;        // premultiplied BGRA; empty while hidden
    OpenInPreview open_in_preview;
    // When the fade begins, not when the window goes.
    Clock::time_point deadline{};
    HWND hwnd = nullptr;
    PixelRect close_rect;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool hovered = false;
    // The opacity last asked for, so that the timer redraws only on a change.
    std::uint8_t alpha = 255;
};

// The shell thread's slot. A plain pointer: MinGW must not run thread_local destructors.
thread_local ThumbnailState* t_state = nullptr;

// Made on the first showing. hide_thumbnail and destroy_thumbnail_window look at t_state
// themselves, so as not to create it.
ThumbnailState& state_slot() {
    if (t_state == nullptr) t_state = new ThumbnailState();
    return *t_state;
}

HINSTANCE module_instance() { return GetModuleHandleW(nullptr); }

HWND create_thumbnail_window() {
    // A class name can be registered once per process, so the result is kept, a failure included.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = thumbnail_wnd_proc;
        wc.hInstance = module_instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
        wc.lpszClassName = kThumbnailClass;
        return RegisterClassW(&wc);
    }();
    if (atom == 0) return nullptr;
    // The 1 x 1 size is a start only: UpdateLayeredWindow sets the real size and place before the
    // window is shown.
    return CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kThumbnailClass,
                           kThumbnailTitle, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module_instance(), nullptr);
}

// The memory DC, its DIB section and the screen DC, released in reverse order (the members').
class LayeredSurface {
public:
    LayeredSurface(std::int32_t width, std::int32_t height) {
        if (!screen_) return;
        memory_.reset(CreateCompatibleDC(screen_.get()));
        if (!memory_) return;
        bitmap_.reset(create_top_down_dib(memory_.get(), width, height, &bits_));
        if (!bitmap_) return;
        selected_.emplace(memory_.get(), bitmap_.get());
    }

    // The constructor stops at the first step that fails, so this has to be asked before the other
    // members are used.
    bool ready() const { return bits_ != nullptr && selected_ && *selected_; }
    void* bits() const { return bits_; }
    HDC screen() const { return screen_.get(); }
    HDC memory() const { return memory_.get(); }

private:
    WindowDc screen_{nullptr};
    MemoryDc memory_;
    BitmapOwner bitmap_;
    // Declared after memory_ and bitmap_ so that it ends first: GDI doesn't delete a bitmap that
    // is still selected into a DC.
    std::optional<Selected> selected_;
    void* bits_ = nullptr;
};

void set_thumbnail_alpha(ThumbnailState& state, std::uint8_t alpha) {
    if (state.hwnd == nullptr || state.width <= 0 || state.height <= 0) return;
    LayeredSurface surface(state.width, state.height);
    if (!surface.ready()) return;  // the window stays as it was
    // The smaller of the two sizes, so the copy runs past neither the pixels nor the bitmap.
    const std::size_t bytes =
        std::min(state.pixels.size(), static_cast<std::size_t>(state.width) * state.height * 4);
    std::memcpy(surface.bits(), state.pixels.data(), bytes);
    POINT position{state.x, state.y};
    SIZE size{state.width, state.height};
    POINT source{0, 0};
    // `alpha` fades the window as a whole, on top of each pixel's own alpha. AC_SRC_ALPHA expects
    // premultiplied colours, which is why the pixels are stored that way.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    UpdateLayeredWindow(state.hwnd, surface.screen(), &position, &size, surface.memory(), &source, 0, &blend,
                        ULW_ALPHA);
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void on_timer(ThumbnailState& state) {
    // A timer message already queued can still arrive after the timer was killed.
    if (state.pixels.empty()) return;
    const Clock::time_point now = Clock::now();
    if (state.hovered) {
        const auto grace = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kThumbnailHoverGraceSeconds));
        // Only ever later: with 10 s left nothing changes, with 0.5 s left it becomes 2 s. As this
        // runs on each tick, the grace counts from about the moment the pointer leaves.
        state.deadline = std::max(state.deadline, now + grace);
    }
    if (now < state.deadline) {
        // The pointer came back during the fade and moved the deadline ahead again.
        if (state.alpha != 255) {
            state.alpha = 255;
            set_thumbnail_alpha(state, 255);
        }
        return;
    }
    const std::uint8_t alpha = thumbnail_fade_alpha(seconds_between(state.deadline, now));
    if (alpha == state.alpha) return;
    if (alpha == 0) {
        hide_thumbnail();
        return;
    }
    state.alpha = alpha;
    set_thumbnail_alpha(state, alpha);
}

void on_mouse_move(HWND hwnd, ThumbnailState& state) {
    const bool first = !state.hovered;
    state.hovered = true;
    if (state.alpha != 255 && !state.pixels.empty()) {
        state.alpha = 255;
        set_thumbnail_alpha(state, 255);
    }
    if (first) {
        // Windows reports a leave once per request, so each entry asks anew. Without it `hovered`
        // would stay true and the thumbnail would never fade.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
    }
}

void on_click(ThumbnailState& state, std::int32_t x, std::int32_t y) {
    // Taken out before hide_thumbnail clears it. The path is copied apart, because the capture may
    // be moved to the Preview and the path still be needed if that refuses.
    std::optional<FinishedCapture> capture = std::exchange(state.capture, std::nullopt);
    const std::filesystem::path path = capture ? capture->path : std::filesystem::path();
    const ThumbnailClickAction action = thumbnail_click_action(state.close_rect, x, y, path.empty(),
                                                               static_cast<bool>(state.open_in_preview),
                                                               capture.has_value());
    hide_thumbnail();
    // The action is `preview` only when the capture has a value, so it can be dereferenced. A
    // false answer falls through to opening the file.
    if (action == ThumbnailClickAction::preview && state.open_in_preview &&
        state.open_in_preview(std::move(*capture))) {
        return;
    }
    if (action == ThumbnailClickAction::preview || action == ThumbnailClickAction::open_file) {
        // Lets the program that opens the file bring its window to the front, which Windows may
        // otherwise refuse.
        AllowSetForegroundWindow(ASFW_ANY);
        windows_shell_open_path(path);
    }
}

}  // namespace

void show_thumbnail(std::unique_ptr<FinishedCapture> capture, std::uint32_t seconds, OpenInPreview open_in_preview) {
    if (capture == nullptr) return;
    // An earlier thumbnail goes even when the new capture asks for none.
    hide_thumbnail();
    if (seconds == 0) return;
    ThumbnailState& state = state_slot();
    if (state.hwnd == nullptr) state.hwnd = create_thumbnail_window();
    if (state.hwnd == nullptr) return;

    // The thumbnail appears on the monitor that holds the centre of the captured area, at that
    // monitor's scale.
    const Monitor monitor = monitor_at(area_centre(capture->area));
    const float scale = capture_scale(monitor.dpi);

    RenderedThumbnail rendered = render_thumbnail(capture->picture, capture->is_video, scale);
    const PixelPoint at = thumbnail_position(monitor.work, rendered.width, rendered.height, scale);

    state.pixels = premultiplied_bgra(rendered.rgba);
    state.capture = std::move(*capture);
    state.open_in_preview = std::move(open_in_preview);
    state.deadline = Clock::now() + std::chrono::seconds(seconds);
    state.close_rect = rendered.close_rect;
    state.width = rendered.width;
    state.height = rendered.height;
    state.x = at.x;
    state.y = at.y;
    // The next mouse move then counts as an entry and asks for the leave message again.
    state.hovered = false;
    state.alpha = 255;
    // Drawn before it is shown, so the previous capture doesn't flash up in the reused window.
    set_thumbnail_alpha(state, 255);

    ShowWindow(state.hwnd, SW_SHOWNOACTIVATE);
    // Puts the reused window back above other topmost windows.
    SetWindowPos(state.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    SetTimer(state.hwnd, kThumbnailTimer, kThumbnailTimerMs, nullptr);
}

bool hide_thumbnail() {
    if (t_state == nullptr) return false;
    ThumbnailState& state = *t_state;
    const bool was_showing = !state.pixels.empty();
    if (state.hwnd != nullptr) {
        KillTimer(state.hwnd, kThumbnailTimer);
        ShowWindow(state.hwnd, SW_HIDE);
    }
    // open_in_preview is left alone, since on_click still calls it after hiding.
    state.capture.reset();
    state.pixels.clear();
    state.pixels.shrink_to_fit();
    return was_showing;
}

void destroy_thumbnail_window() {
    if (t_state == nullptr) return;
    hide_thumbnail();
    // Before the delete, because DestroyWindow sends messages to the window procedure, which looks
    // at t_state.
    if (t_state->hwnd != nullptr) DestroyWindow(t_state->hwnd);
    delete t_state;
    t_state = nullptr;
}

LRESULT CALLBACK thumbnail_wnd_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Null while the window is being created, as its handle isn't stored yet; such messages go to
    // the default handling.
    ThumbnailState* state = t_state != nullptr && t_state->hwnd == hwnd ? t_state : nullptr;
    switch (msg) {
        case WM_MOUSEACTIVATE:
            // Refuses the activation but still lets the click through, so WM_LBUTTONUP arrives.
            return MA_NOACTIVATE;
        case WM_TIMER:
            if (wparam == kThumbnailTimer) {
                if (state != nullptr) on_timer(*state);
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            if (state != nullptr) on_mouse_move(hwnd, *state);
            return 0;
        case WM_MOUSELEAVE:
            if (state != nullptr) state->hovered = false;
            return 0;
        case WM_LBUTTONUP:
            if (state != nullptr) on_click(*state, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace tavrin
