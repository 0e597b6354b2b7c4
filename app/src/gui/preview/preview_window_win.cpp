#include "gui/preview/preview_window_win.hpp"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <imgui.h>

#include <atomic>
#include <cmath>

#include "base/text.hpp"
#include "gui/host/host_win.hpp"
#include "gui/theme/dark_mode.hpp"
#include "gui/theme/styles.hpp"
#include "platform/sys/window_win.hpp"
#include "state/shared/core.hpp"

namespace tavrin::preview {

namespace {

// Absent from the MinGW headers.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

std::atomic<HWND> g_preview_window{nullptr};

// GUI thread only.
struct Hooks {
    ui::Host* host = nullptr;
    std::function<void(bool)> apply_theme;
    bool style_dark = false;
    bool close_requested = false;
};
Hooks& hooks() {
    static auto* h = new Hooks();  // never destroyed: no teardown at exit on a dead GL context
    return *h;
}

void wake(ui::SurfaceId id) {
    Core* core = published_core();
    if (core == nullptr) return;
    ui::Host::post_wake(reinterpret_cast<HWND>(core->window.load()), id);
}

void hide_preview_window() {
    const HWND window = g_preview_window.load();
    if (window != nullptr && IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
}

PreviewState fresh_state(PreviewRequest request) {
    PreviewState s;
    s.path = std::move(request.path);
    s.width = request.picture.width;
    s.height = request.picture.height;
    s.is_video = request.is_video;
    s.picture = std::move(request.picture);
    return s;
}

// Every 2 s while a preview is open: the GUI and the title bar follow Windows' light or dark mode.
void check_theme(PreviewState& state) {
    Hooks& h = hooks();
    const double now = ImGui::GetTime();
    if (state.dark && now - state.theme_checked_at <= 2.0) return;
    state.theme_checked_at = now;
    const bool dark = system_uses_dark_mode();
    if (h.style_dark != dark && h.apply_theme) h.apply_theme(dark);
    h.style_dark = dark;
    if (state.dark != dark) {
        state.dark = dark;
        if (const HWND window = g_preview_window.load()) set_dark_title_bar(window, dark);
    }
}

// The Preview window's frame.
void preview_frame() {
    Hooks& h = hooks();
    std::optional<PreviewState>& cell = preview_state();
    if (auto request = take_preview_request()) {
        cell.reset();  // the old player shuts down and its textures go first
        cell.emplace(fresh_state(std::move(*request)));
    }
    if (cell) check_theme(*cell);
    const bool close = std::exchange(h.close_requested, false);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##preview", nullptr, kPanel);
    bool done = close;
    if (cell) {
        ui::Surface& surface = h.host->surface(ui::SurfaceId::Preview);
        const ui::Theme theme{&palette_for(h.style_dark), &surface.fonts, &surface.focus};
        done = preview_ui(*cell, theme, false) || close;
    }
    const ui::FrameRequests asked = ui::take_frame_requests();
    if (asked.repaint_after_ms >= 0 && !done) h.host->repaint_after(ui::SurfaceId::Preview, asked.repaint_after_ms);
    ImGui::End();
    ImGui::PopStyleVar(3);
    if (!cell || done) {
        cell.reset();
        hide_preview_window();
    }
}

}  // namespace

HWND preview_window() { return g_preview_window.load(); }

std::optional<PreviewState>& preview_state() {
    static auto* cell = new std::optional<PreviewState>();  // never destroyed, as above
    return *cell;
}

void install_preview(ui::Host& host, std::function<void(bool dark)> apply_theme) {
    Hooks& h = hooks();
    h.host = &host;
    h.apply_theme = std::move(apply_theme);
    h.style_dark = system_uses_dark_mode();
    ui::Surface& surface = host.surface(ui::SurfaceId::Preview);
    surface.min_width_pt = kMinDragWidth;
    surface.min_height_pt = kMinDragHeight;
    surface.draw = [] { preview_frame(); };
    // The title bar's close and Alt+F4 only hide the window: the next frame drops the preview.
    surface.close_requested = [] { hooks().close_requested = true; };
    g_preview_window.store(surface.hwnd());
}

void open_preview(PreviewRequest request, std::string title) {
    const std::uint32_t width = request.picture.width;
    const std::uint32_t height = request.picture.height;
    const ScreenArea area = request.area;
    const bool is_video = request.is_video;
    store_preview_request(std::move(request));
    if (const HWND window = g_preview_window.load()) {
        place_preview_window(window, width, height, area, is_video, title);
    } else {
        store_preview_placement({width, height, area, is_video, std::move(title)});
        preview_open_pending().store(true);
    }
    wake(ui::SurfaceId::Preview);
    wake(ui::SurfaceId::Main);
}

void track_preview_window() {
    const HWND window = g_preview_window.load();
    if (window == nullptr || !preview_open_pending().exchange(false)) return;
    if (auto placement = take_preview_placement()) {
        place_preview_window(window, placement->width, placement->height, placement->area, placement->is_video,
                             placement->title);
    }
    if (hooks().host != nullptr) hooks().host->repaint_now(ui::SurfaceId::Preview);
}

void set_dark_title_bar(HWND window, bool dark) {
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &value, sizeof(value));
}

void place_preview_window(HWND window, std::uint32_t width, std::uint32_t height, const ScreenArea& area,
                          bool is_video, const std::string& title) {
    const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    const HMONITOR monitor = MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    const RECT work = info.rcWork;
    const LONG work_w = work.right - work.left;
    const LONG work_h = work.bottom - work.top;
    UINT dpi_x = 96, dpi_y = 96;
    double scale = 1.0;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) scale = dpi_x / 96.0;
    RECT frame{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                             static_cast<UINT>(std::lround(96.0 * scale)));
    const LONG frame_w = (frame.right - frame.left) - 100;
    const LONG frame_h = (frame.bottom - frame.top) - 100;
    const ClientSize client =
        preview_window_size(width, height, work_w, work_h, frame_w, frame_h, scale, is_video);
    const int w = client.width + frame_w;
    const int h = client.height + frame_h;
    SetWindowTextW(window, utf8_to_wide(title).c_str());
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    const int x = work.left + (work_w - w) / 2;
    const int y = work.top + (work_h - h) / 2;
    SetWindowPos(window, HWND_TOP, x, y, w, h, SWP_NOACTIVATE);
    SetWindowPos(window, HWND_TOP, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    set_dark_title_bar(window, system_uses_dark_mode());
    force_foreground(window);
}

void set_snapshot_preview(Picture picture, std::filesystem::path path) {
    std::optional<PreviewState>& cell = preview_state();
    cell.reset();
    PreviewRequest request;
    request.path = std::move(path);
    request.picture = std::move(picture);
    cell.emplace(fresh_state(std::move(request)));
}

void draw_embedded_preview(const ui::Theme& theme) {
    std::optional<PreviewState>& cell = preview_state();
    if (cell) preview_ui(*cell, theme, true);
}

}  // namespace tavrin::preview
