/*
 * Passes a finished capture between threads through one slot in Core: open_preview fills it,
 * places the window and posts the wakes, and update_preview empties it at the start of a frame and
 * builds a new PreviewState. install_preview has to come first, because the other functions find
 * the window through the handle it stores; where that handle is null, the window steps are
 * skipped. An empty `dark` in the state means that the theme check is due at once.
 */
#include "gui/preview/preview_window_win.hpp"

#include <dwmapi.h>

#include <imgui.h>

#include <optional>
#include <utility>

#include "base/text.hpp"
#include "gui/host/host_win.hpp"
#include "gui/preview/preview_rules.hpp"
#include "gui/theme/dark_mode.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/sys/window_win.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui::preview {

namespace {

// Absent from the MinGW headers.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Null while Core holds no handle: test the result before using it.
HWND window_of(const Core& core) { return reinterpret_cast<HWND>(core.preview.load()); }

// `dark` stays empty, so update_preview reads the theme in the very frame that opens the preview.
PreviewState fresh_state(FinishedCapture capture) {
    PreviewState s;
    s.path = std::move(capture.path);
    s.width = capture.picture.width;
    s.height = capture.picture.height;
    s.is_video = capture.is_video;
    // Moved last, because width and height are read from it above.
    s.picture = std::move(capture.picture);
    return s;
}

// The newest request replaces one still waiting, which is freed outside the lock: a picture can
// be large.
void store_preview_request(Core& core, FinishedCapture capture) {
    std::optional<FinishedCapture> dropped = core.preview_request.with(
        [&](std::optional<FinishedCapture>& slot) { return std::exchange(slot, std::move(capture)); });
}

// Leaves the slot empty, so one capture opens one preview.
std::optional<FinishedCapture> take_preview_request(Core& core) {
    return core.preview_request.with(
        [](std::optional<FinishedCapture>& slot) { return std::exchange(slot, std::nullopt); });
}

}  // namespace

void install_preview(gui::Host& host, Core& core) {
    gui::Surface& surface = host.surface(gui::SurfaceId::Preview);
    surface.min_width_pt = kMinDragWidth;
    surface.min_height_pt = kMinDragHeight;
    core.preview.store(reinterpret_cast<WindowId>(surface.hwnd()));
}

void open_preview(Core& core, FinishedCapture capture) {
    // These are read before the capture is moved into the slot; placing the window needs them
    // afterwards.
    const std::uint32_t width = capture.picture.width;
    const std::uint32_t height = capture.picture.height;
    const PixelRect area = capture.area;
    const bool is_video = capture.is_video;
    const std::string title = preview_title(capture.path);
    // Stored before the wakes are posted, so the frame they cause finds it.
    store_preview_request(core, std::move(capture));
    if (const HWND window = window_of(core)) place_preview_window(window, width, height, area, is_video, title);
    // Both wakes go to the main window's handle; the surface id says which one is meant.
    const HWND main = reinterpret_cast<HWND>(core.window.load());
    gui::Host::post_wake(main, gui::SurfaceId::Preview);
    gui::Host::post_wake(main, gui::SurfaceId::Main);
}

void set_dark_title_bar(HWND window, bool dark) {
    // The attribute is read as a BOOL of four bytes, so a one-byte bool can't be passed.
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &value, sizeof(value));
}

void place_preview_window(HWND window, std::uint32_t width, std::uint32_t height, const PixelRect& area,
                          bool is_video, const std::string& title) {
    const Monitor monitor = monitor_at(area_centre(area));
    const PixelRect& work = monitor.work;
    const LONG work_w = work.width();
    const LONG work_h = work.height();
    // A probe: the call grows this 100 x 100 client area by the borders and title bar. A result of
    // (-8, -31, 108, 108) leaves 16 and 39 as the frame's share.
    RECT frame{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                             monitor.dpi != 0 ? monitor.dpi : kBaseDpi);
    const LONG frame_w = (frame.right - frame.left) - 100;
    const LONG frame_h = (frame.bottom - frame.top) - 100;
    const ClientSize client =
        preview_window_size(width, height, work_w, work_h, frame_w, frame_h, monitor.scale, is_video);
    // SetWindowPos takes outer sizes, so the frame is added back to the client size.
    const int w = client.width + frame_w;
    const int h = client.height + frame_h;
    SetWindowTextW(window, utf8_to_wide(title).c_str());
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // Centred in the work area, whose left edge needn't be 0: left 1920, width 1920 and w 1000
    // give x = 2380.
    const int x = work.left + (work_w - w) / 2;
    const int y = work.top + (work_h - h) / 2;
    // Moved while still hidden, then given the same rectangle again when shown: crossing to a
    // monitor of another DPI can bring a resize in between.
    SetWindowPos(window, HWND_TOP, x, y, w, h, SWP_NOACTIVATE);
    SetWindowPos(window, HWND_TOP, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    set_dark_title_bar(window, system_uses_dark_mode());
    force_foreground(window);
}

std::optional<bool> update_preview(PreviewWindowState& view, Core& core) {
    if (auto request = take_preview_request(core)) {
        view.open.reset();  // the old player shuts down and its textures go first
        view.open.emplace(fresh_state(std::move(*request)));
    }
    if (!view.open) return std::nullopt;
    // Every 2 s while a preview is open: the GUI and the title bar follow Windows' light or dark mode.
    PreviewState& state = *view.open;
    const double now = ImGui::GetTime();
    // An empty `dark` skips the wait. Otherwise, after a check at 10.0 s, a frame at 12.0 s still
    // returns here.
    if (state.dark && now - state.theme_checked_at <= 2.0) return std::nullopt;
    state.theme_checked_at = now;
    const bool dark = system_uses_dark_mode();
    // style_dark outlives a preview and `dark` doesn't: a second preview in an unchanged theme
    // still sets the title bar, but answers nullopt.
    const bool changed = view.style_dark != dark;
    view.style_dark = dark;
    if (state.dark != dark) {
        state.dark = dark;
        if (const HWND window = window_of(core)) set_dark_title_bar(window, dark);
    }
    return changed ? std::optional<bool>(dark) : std::nullopt;
}

void recheck_preview_theme(PreviewWindowState& view) {
    // Opens the 2 s gate above, and makes the title bar be set again, since an empty optional
    // differs from either value.
    if (view.open) view.open->dark.reset();
}

void close_preview(PreviewWindowState& view, const Core& core) {
    view.open.reset();
    const HWND window = window_of(core);
    if (window != nullptr && IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
}

// Goes round Core's slot and the OS window, straight to fresh_state.
void set_snapshot_preview(PreviewWindowState& view, Picture picture, std::filesystem::path path) {
    view.open.reset();
    FinishedCapture capture;
    capture.path = std::move(path);
    capture.picture = std::move(picture);
    view.open.emplace(fresh_state(std::move(capture)));
}

}  // namespace tavrin::gui::preview
