#include "gui/host/surface_win.hpp"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_win32.h>

#include <fmt/format.h>

#include "base/geometry.hpp"
#include "base/os_error.hpp"
#include "gui/host/gl_win.hpp"

namespace tavrin::gui {

Surface::~Surface() {
    shutdown_backends();
    if (imgui_ != nullptr) {
        ImGui::DestroyContext(imgui_);
        imgui_ = nullptr;
    }
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
}

Status<std::string> Surface::create(const SurfaceOptions& o, void* host) {
    id_ = o.id;
    min_width_pt = o.min_width_pt;
    min_height_pt = o.min_height_pt;
    // The size in pixels follows the system DPI until the window learns its own.
    const HDC screen = GetDC(nullptr);
    const int system_dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    const double s = scale_for_dpi(static_cast<std::uint32_t>(system_dpi));
    hwnd_ = CreateWindowExW(o.ex_style, o.class_name, o.title, o.style, -32000, -32000, points_to_pixels(o.width_pt, s),
                            points_to_pixels(o.height_pt, s), nullptr, nullptr, GetModuleHandleW(nullptr), host);
    if (hwnd_ == nullptr) return err(fmt::format("the window can't be made ({})", last_os_error_text()));
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (o.icon != nullptr) {
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(o.icon));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(o.icon));
    }
    dpi_ = GetDpiForWindow(hwnd_);
    dc_ = GetDC(hwnd_);
    if (dc_ == nullptr) return err(std::string("the window has no device context"));
    if (auto format = set_gl_pixel_format(dc_); !format) return format;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    install_glyph_sink(&sink);
    // The views handle their keys themselves: ImGui's keyboard navigation would fight the list's
    // keys, and 1.86's Tab visits text fields only. The pages move the focus through our own
    // widgets instead (gui/widgets/focus.hpp).
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    // Repeats come from Windows, at the user's keyboard delay and rate (see repeated_keys).
    io.KeyRepeatDelay = 1.0e9f;
    ImGui::SetCurrentContext(previous);
    return ok_unit;
}

Status<std::string> Surface::init_backends() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    win32_backend_ = ImGui_ImplWin32_Init(hwnd_);
    gl_backend_ = win32_backend_ && ImGui_ImplOpenGL3_Init("#version 130");
    ImGui::SetCurrentContext(previous);
    if (!win32_backend_ || !gl_backend_) return err(std::string("the GUI toolkit can't start on this window"));
    return ok_unit;
}

void Surface::shutdown_backends() {
    if (imgui_ == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    // The caller made the shared GL context current on this window.
    if (gl_backend_) ImGui_ImplOpenGL3_Shutdown();
    if (win32_backend_) ImGui_ImplWin32_Shutdown();
    gl_backend_ = win32_backend_ = false;
    ImGui::SetCurrentContext(previous == imgui_ ? nullptr : previous);
}

bool Surface::visible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_) != FALSE; }

double Surface::scale() const { return fixed_scale_ > 0 ? fixed_scale_ : scale_for_dpi(dpi_); }

void Surface::set_fixed_scale(double scale) {
    if (scale == fixed_scale_) return;
    fixed_scale_ = scale;
    fonts_dirty = true;
}

void Surface::dpi_changed() {
    const std::uint32_t dpi = hwnd_ ? GetDpiForWindow(hwnd_) : 96;
    if (dpi == dpi_) return;
    dpi_ = dpi;
    fonts_dirty = true;
}

}  // namespace tavrin::gui
