// Index of this file:
//  [SECTION] Window class and message helpers
//  [SECTION] Creation and repaint requests
//  [SECTION] The window procedure
//  [SECTION] Fonts and frames
//  [SECTION] The loop

#include "gui/host/host_win.hpp"

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_win32.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "base/env.hpp"
#include "base/geometry.hpp"
#include "base/text.hpp"
#include "gui/theme/points.hpp"
#include "gui/widgets/tooltips.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/version/product.hpp"

// Declared by the backend's header only under a commented-out block, so that the header needs no
// <windows.h>.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace tavrin::gui {

//--------------------------------------------------------------------------------------------------
// [SECTION] Window class and message helpers
//--------------------------------------------------------------------------------------------------

namespace {

// The one Host of the process; its windows' procedure reaches it here. GUI thread only.
Host* g_host = nullptr;

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* surface = reinterpret_cast<Surface*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (surface == nullptr || g_host == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
    return g_host->window_proc(*surface, hwnd, msg, wparam, lparam);
}

bool register_class(HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_OWNDC: each window keeps the device context its GL pixel format was set on.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = host_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// "ja-JP" and the like: orders the CJK fall-back fonts for Han characters.
std::string user_locale_name() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0) return {};
    return wide_to_utf8(name);
}

bool is_input(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
           msg == WM_MOUSELEAVE || msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ACTIVATE ||
           msg == WM_SIZE || msg == WM_IME_CHAR || msg == WM_CAPTURECHANGED || msg == WM_SHOWWINDOW;
}

// A key or button going down or up.
bool is_press_or_release(UINT msg) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_XBUTTONUP: return true;
        default: return false;
    }
}

// Messages whose lParam holds the pointer in client coordinates (the wheel's are screen ones).
bool carries_client_pointer(UINT msg) {
    return msg == WM_MOUSEMOVE || (msg >= WM_LBUTTONDOWN && msg <= WM_XBUTTONDBLCLK && msg != WM_MOUSEWHEEL);
}

// Tooltips keep to the part of the client area that is on the window's monitor (a Preview
// window dragged half off the screen must not put them out of sight).
void set_tooltip_bounds_on_monitor(const Surface& s, double scale) {
    const PixelRect work = monitor_of_window(s.hwnd()).work;
    POINT corners[2] = {{work.left, work.top}, {work.right, work.bottom}};
    MapWindowPoints(nullptr, s.hwnd(), corners, 2);
    const auto pt = [scale](LONG v) { return pointer_to_points(static_cast<float>(v), scale); };
    set_tooltip_bounds(ImVec2(pt(corners[0].x), pt(corners[0].y)), ImVec2(pt(corners[1].x), pt(corners[1].y)));
}

// The message comes from this thread (the system's own, or a call of ours), not from another
// thread or process: only then is a pointer in it the system's.
bool from_own_thread() { return (InSendMessageEx(nullptr) & ISMEX_SEND) == 0; }

// Keeps the client area's size in points when the scale changed from `before` to `after`.
void resize_for_scale(HWND hwnd, double before, double after) {
    if (before <= 0 || after <= 0 || before == after) return;
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return;
    const double ratio = after / before;
    RECT frame{0, 0, static_cast<LONG>(std::lround((client.right - client.left) * ratio)),
               static_cast<LONG>(std::lround((client.bottom - client.top) * ratio))};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// [SECTION] Creation and repaint requests
//--------------------------------------------------------------------------------------------------

Result<std::unique_ptr<Host>, std::string> Host::create(const HostOptions& options) {
    if (!register_class(options.icon)) return err(std::string("the window class can't be registered"));
    std::unique_ptr<Host> host(new Host());
    g_host = host.get();
    host->posted_pointers_ = filter_posted_pointers();
    const auto system_dir = system_fonts_dir(env_var("WINDIR"));
    const auto user_dir = user_fonts_dir(env_var("LOCALAPPDATA"));
    host->fonts_ = FontCatalogue(build_font_set(system_dir, user_dir, real_file_reader()), system_dir, user_dir,
                                 user_locale_name(),
                                 options.steady_fonts ? steady_font_file_access() : real_font_file_access());
    SurfaceOptions main_options{SurfaceId::Main, kWindowClass, kProductNameWide.data(),
                                WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_TOOLWINDOW, 460, 540, 0, 0,
                                options.icon};
    SurfaceOptions preview_options{SurfaceId::Preview, kWindowClass, L"Preview",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW, 720, 480,
                                   660, 360, options.icon};
    for (const SurfaceOptions* o : {&main_options, &preview_options}) {
        auto surface = std::make_unique<Surface>();
        if (auto made = surface->create(*o, host.get()); !made) return err(std::move(made).error());
        if (options.fixed_scale > 0) surface->set_fixed_scale(options.fixed_scale);
        host->surfaces_[static_cast<std::size_t>(o->id)] = std::move(surface);
    }
    auto gl = GlContext::create(host->main().dc());
    if (!gl) return err(std::move(gl).error());
    host->gl_ = std::move(*gl);
    for (auto& s : host->surfaces_) {
        host->gl_.make_current(s->dc());
        if (auto started = s->init_backends(); !started) return err(std::move(started).error());
    }
    return host;
}

Host::~Host() {
    for (auto& s : surfaces_) {
        if (!s) continue;
        gl_.make_current(s->dc());
        s.reset();
    }
    if (g_host == this) g_host = nullptr;
}

void Host::post_wake(HWND main_window, SurfaceId id) {
    if (main_window != nullptr) PostMessageW(main_window, kWakeMessage, static_cast<WPARAM>(id), 0);
}

std::int64_t Host::now_ms() const { return steady_ms(); }

void Host::repaint_now(SurfaceId id) { pace_now(surface(id).pacing, now_ms()); }

void Host::repaint_after(SurfaceId id, std::int64_t delay_ms) { pace_after(surface(id).pacing, now_ms(), delay_ms); }

void Host::clear_mouse_buttons() {
    // 1.86 clears keys on focus loss but keeps mouse buttons: a release that went to a modal loop
    // or another window would leave a button held.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    for (auto& s : surfaces_) {
        ImGui::SetCurrentContext(s->context());
        ImGuiIO& io = ImGui::GetIO();
        std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    }
    ImGui::SetCurrentContext(previous);
}

//--------------------------------------------------------------------------------------------------
// [SECTION] The window procedure
//--------------------------------------------------------------------------------------------------

LRESULT Host::window_proc(Surface& s, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // A message while a frame runs comes from a nested modal loop inside that frame.
    if (in_frame_) nested_loop_ = true;
    const std::int64_t now = now_ms();
    if (msg == kWakeMessage) {
        const auto id = wparam == static_cast<WPARAM>(SurfaceId::Preview) ? SurfaceId::Preview : SurfaceId::Main;
        pace_now(surface(id).pacing, now);
        woken_in_frame_ = woken_in_frame_ || in_frame_;
        return 0;
    }
    // Bit 30: the key was down already, so this is Windows' auto-repeat.
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && (lparam & (LPARAM{1} << 30)) != 0 && wparam < 512) {
        s.repeated_keys.push_back(static_cast<int>(wparam));
    }
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(s.context());
        const LRESULT handled = ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam);
        ImGui::SetCurrentContext(previous);
        if (handled) return handled;
    }
    if (is_input(msg)) pace_input(s.pacing, now);
    if (carries_client_pointer(msg)) s.pointer_at_message = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (msg) {
        case WM_ACTIVATE: s.focused = LOWORD(wparam) != WA_INACTIVE; break;
        case WM_SETFOCUS: s.focused = true; break;
        case WM_KILLFOCUS: s.focused = false; break;
        case WM_CAPTURECHANGED: clear_mouse_buttons(); break;
        // Disabled by a window of Windows' own, or enabled again: drawn again at once, with its
        // tooltips held or free (build_frame).
        case WM_ENABLE: pace_now(s.pacing, now); break;
        case WM_SHOWWINDOW: {
            // A window hidden by a key press never sees that key's release (nor WM_KILLFOCUS under
            // Wine): held keys would make the next press of the key look like a repeat.
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(s.context());
            ImGuiIO& io = ImGui::GetIO();
            std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
            std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
            io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
            ImGui::SetCurrentContext(previous);
            // A window shown again starts without a focused widget and without the ring.
            reset_focus(s.focus);
            break;
        }
        case WM_SETTINGCHANGE:
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE:
            // Windows sends "ImmersiveColorSet" when the light or dark setting changes; any of these
            // has the theme read again (lParam is not looked at), also while nothing else repaints.
            theme_changed_ = true;
            break;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            pace_now(s.pacing, now);
            return 0;
        }
        case WM_SYSCOMMAND:
            // Alt+key would open the system menu of a window that has none worth showing.
            if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
            break;
        case WM_CLOSE:
            if (s.close_requested) s.close_requested();
            pace_now(s.pacing, now);
            return 0;
        case WM_DPICHANGED: {
            const double before = s.scale();
            s.dpi_changed();
            if (from_own_thread() && lparam != 0) {
                // Windows' own rectangle keeps a window dragged across monitors from flipping
                // between the two scales. Posted copies never get here (posted_pointers_).
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                // From another thread, whose lParam nobody vouches for: the size from the window's
                // own DPI, which a message can't change.
                resize_for_scale(hwnd, before, s.scale());
            }
            pace_input(s.pacing, now);
            return 0;
        }
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE && session_ends) session_ends(in_frame_);
            return 0;
        case WM_GETMINMAXINFO:
            // Only the system's own, from a move or size on this thread: a move from another thread
            // (the Preview's placing) is sized within the limits already.
            if (s.min_width_pt > 0 && lparam != 0 && from_own_thread()) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                RECT frame{0, 0, points_to_pixels(s.min_width_pt, s.scale()), points_to_pixels(s.min_height_pt, s.scale())};
                AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                                         static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
                info->ptMinTrackSize.x = frame.right - frame.left;
                info->ptMinTrackSize.y = frame.bottom - frame.top;
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Fonts and frames
//--------------------------------------------------------------------------------------------------

bool Host::rebuild_fonts(Surface& s) {
    ImGuiIO& io = ImGui::GetIO();
    const bool texture_made = gl_ready_[static_cast<std::size_t>(s.id())];
    if (texture_made) ImGui_ImplOpenGL3_DestroyFontsTexture();
    s.fonts = build_font_atlas(*io.Fonts, fonts_, s.glyphs, s.scale(), s.ranges);
    s.sink.set_fonts(s.fonts);
    io.FontDefault = s.fonts.text13;
    // Not even ImGui's own font could be built (no memory): nothing is drawn until it can be.
    if (!io.Fonts->IsBuilt()) {
        gl_ready_[static_cast<std::size_t>(s.id())] = false;
        return false;
    }
    s.atlas_bytes = atlas_texture_bytes(*io.Fonts);
    // Before the first NewFrame the backend makes the texture itself along with its shaders.
    if (texture_made) ImGui_ImplOpenGL3_CreateFontsTexture();
    s.fonts_dirty = false;
    return true;
}

bool Host::prepare(Surface& s) {
    gl_.make_current(s.dc());
    ImGui::SetCurrentContext(s.context());
    if (s.fonts_dirty && !rebuild_fonts(s)) return false;
    // Makes the shaders and the font texture when they don't exist yet; draws nothing.
    ImGui_ImplOpenGL3_NewFrame();
    gl_ready_[static_cast<std::size_t>(s.id())] = true;
    return true;
}

// NewFrame, the surface's content, Render: everything but putting the pixels on screen.
void Host::build_frame(Surface& s, int w, int h) {
    ImGui_ImplOpenGL3_NewFrame();
    gl_ready_[static_cast<std::size_t>(s.id())] = true;
    ImGui_ImplWin32_NewFrame();
    // Lay out in points: the backend wrote pixels.
    const double scale = s.scale();
    const FrameMetrics m = frame_metrics(static_cast<float>(w), static_cast<float>(h), scale);
    ImGuiIO& io = ImGui::GetIO();
    // A frame drawn again at once may find the clock unmoved; ImGui wants time to pass.
    if (io.DeltaTime <= 0) io.DeltaTime = 1e-4f;
    io.DisplaySize = ImVec2(m.display_w_pt, m.display_h_pt);
    io.DisplayFramebufferScale = ImVec2(m.framebuffer_scale, m.framebuffer_scale);
    io.FontGlobalScale = m.font_global_scale;
    if (const auto at = std::exchange(s.pointer_at_message, std::nullopt)) {
        io.MousePos = ImVec2(static_cast<float>(at->x), static_cast<float>(at->y));
    }
    io.MousePos = ImVec2(pointer_to_points(io.MousePos.x, scale), pointer_to_points(io.MousePos.y, scale));
    set_tooltip_bounds_on_monitor(s, scale);
    // A window of Windows' own (a question, a file dialog) has this one disabled: the pointer's
    // last place here means nothing while it is up.
    if (!IsWindowEnabled(s.hwnd())) hold_tooltips(true);
    if (before_new_frame) before_new_frame(s);
    // A key Windows repeated looks freshly pressed to this frame.
    for (const int vk : std::exchange(s.repeated_keys, {})) {
        if (io.KeysDown[vk]) io.KeysDownDuration[vk] = -1.0f;
    }
    ImGui::NewFrame();
    in_frame_ = true;
    nested_loop_ = false;
    if (s.draw) s.draw();
    in_frame_ = false;
    ImGui::Render();
    if (nested_loop_) clear_mouse_buttons();
}

void Host::take_font_retries() {
    const RetriesDue due = fonts_.retry_due();
    for (auto& surface : surfaces_) {
        if (due.faces) surface->fonts_dirty = true;
        // A face read again may draw characters given up on, as may a search made again.
        if (due.faces || due.searches) surface->sink.forgive();
    }
}

void Host::run_frame(Surface& s) {
    const std::int64_t now = now_ms();
    take_frame(s.pacing, now);
    take_font_retries();
    gl_.make_current(s.dc());
    ImGui::SetCurrentContext(s.context());
    RECT client{};
    GetClientRect(s.hwnd(), &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // A frame whose texts want glyphs the atlas lacks is built again with them before anything is
    // shown, so a new character never shows as the fallback mark, not even for one frame. The
    // frame drawn again sees no new input: a click or key acted in the first. Three passes cover a
    // second round of new characters that the right widths of the first brought into view.
    constexpr int kPasses = 3;
    bool drawn = true;
    for (int pass = 1;; ++pass) {
        if (s.fonts_dirty && !rebuild_fonts(s)) {
            drawn = false;
            break;
        }
        build_frame(s, w, h);
        if (pass == kPasses || !grant_wanted_glyphs(s.sink, fonts_, s.glyphs)) break;
        s.fonts_dirty = true;
    }
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawn) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (drawn && s.picture) {
        PictureCallback callback = std::move(s.picture);
        s.picture = nullptr;
        callback(read_back_buffer(w, h), static_cast<std::uint32_t>(std::max(w, 0)),
                 static_cast<std::uint32_t>(std::max(h, 0)));
    }
    SwapBuffers(s.dc());
    ++frame_counts_[static_cast<std::size_t>(s.id())];
    // Characters still wanted after the last pass get their glyphs in the next frame.
    if (s.sink.has_wanted()) pace_now(s.pacing, now_ms());
    // A face or a search that ran out of time is tried again, and a late glyph check looked at, in a
    // frame once its time has come.
    if (const auto retry_at = fonts_.next_retry_ms())
        pace_after(s.pacing, now_ms(), std::max<std::int64_t>(*retry_at - fonts_.now_ms(), 0));
}

//--------------------------------------------------------------------------------------------------
// [SECTION] The loop
//--------------------------------------------------------------------------------------------------

int Host::run() {
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // 1.86 keeps only the current up/down state of keys and buttons, and reads the modifiers
            // with GetKeyState at NewFrame: a press and its release in one batch would vanish, a
            // release and the next press would look like one held key (a second Esc, a second click
            // lost), and Ctrl of Ctrl+P too. A frame after each press and each release sees it, with
            // the modifiers of its time.
            if (is_press_or_release(msg.message)) break;
        }
        if (tick) tick();
        if (stop_) return 0;
        std::int64_t now = now_ms();
        for (auto& s : surfaces_) {
            if (!s->visible()) continue;  // a hidden window runs no frames
            if (frame_due(s->pacing, now)) run_frame(*s);
            now = now_ms();
        }
        // A wake that a modal loop inside a frame took (a dialog's) is for the tick as well: the
        // quit asking the GUI to stop, when the window to repaint is hidden.
        if (std::exchange(woken_in_frame_, false)) continue;
        DWORD timeout = INFINITE;
        for (auto& s : surfaces_) {
            if (!s->visible()) continue;
            if (auto wait = sleep_ms(s->pacing, now)) timeout = std::min<DWORD>(timeout, static_cast<DWORD>(*wait));
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace tavrin::gui
