// The overlay window: one grab of the whole virtual screen, shown dimmed in a topmost popup over
// every monitor, with the dragged area at full brightness. Runs entirely on the calling thread.
#include <windows.h>
#include <windowsx.h>

#include <string>

#include "base/geometry_win.hpp"
#include "base/handles_gdi_win.hpp"
#include "base/posted_messages_win.hpp"
#include "base/text.hpp"
#include "features/capture/overlay.hpp"
#include "features/capture/overlay_win.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/sys/window_win.hpp"

namespace tavrin {

namespace {

// Idle until the left button goes down. Dragging starts at the press, even before the pointer has
// moved far enough to make a rectangle.
enum class Drag { Idle, Dragging };

// Everything one open overlay knows. It lives on select_area's stack; the window procedure fills
// in the outcome and select_area reads it once the loop ends. x and y are the virtual screen's
// top-left corner, which is negative when a monitor lies left of or above the primary one.
struct SelectionState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    BitmapOwner screen_bitmap;
    // Points into screen_bitmap's own memory, so it is valid just as long as that bitmap.
    const std::uint8_t* screen_pixels = nullptr;
    BitmapOwner dimmed_bitmap;
    // The last known pointer position in screen pixels: it picks the monitor that shows the hint
    // and is the moving corner of a drag.
    PixelPoint pointer;
    // The outcome in screen pixels; still empty at the end means cancelled.
    std::optional<PixelRect> rect;
    Drag drag = Drag::Idle;
    PixelPoint anchor;
    SelectionMode mode = SelectionMode::Screenshot;
    bool done = false;
    // Set once the window has been active. Losing activation cancels from then on, so an inactive
    // message during opening doesn't close the overlay.
    bool activated = false;
    bool borrowed = false;  // a message handler holds it
};

// The open overlay of this thread. A plain pointer: a thread_local with a destructor is not safe
// with MinGW.
thread_local SelectionState* open_selection = nullptr;

// The state for one message. A message sent while another handler holds it (hiding the window
// sends WM_ACTIVATE, releasing the capture WM_CAPTURECHANGED) sees no state.
class Borrowed {
public:
    Borrowed() : state_(open_selection != nullptr && !open_selection->borrowed ? open_selection : nullptr) {
        if (state_ != nullptr) state_->borrowed = true;
    }
    // Gives back just what this object took: a nested one that found the state held has a null
    // pointer and must not clear the flag for the outer handler.
    ~Borrowed() {
        if (state_ != nullptr) state_->borrowed = false;
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    SelectionState* get() const { return state_; }

private:
    SelectionState* state_;
};

// The window's client area starts at the virtual screen's corner, so subtracting that corner is
// the whole conversion.
PixelRect to_client(const SelectionState& s, const PixelRect& a) {
    return PixelRect{a.left - s.x, a.top - s.y, a.right - s.x, a.bottom - s.y};
}

// The coordinates are read as signed values, since a captured mouse can report positions left of
// or above the window.
PixelPoint screen_point(HWND hwnd, LPARAM lparam) {
    POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ClientToScreen(hwnd, &p);
    return from_point(p);
}

// A top-down 32-bit DIB section; `bits` receives its rows.
BitmapOwner make_dib(HDC dc, std::int32_t width, std::int32_t height, void** bits) {
    return BitmapOwner(create_top_down_dib(dc, width, height, bits));
}

// Works without a state too, and then just hides the window. The outcome is stored before the
// calls below, because they send messages to this window while the handler is still running.
void cancel(HWND hwnd, SelectionState* state) {
    if (state != nullptr) {
        state->rect.reset();
        state->done = true;
    }
    ReleaseCapture();
    ShowWindow(hwnd, SW_HIDE);
    // Wakes the loop in select_area. A sent message such as WM_ACTIVATE is handled inside
    // GetMessageW without making it return, so without a posted message the loop might not look at
    // `done` for a long time.
    PostMessageW(hwnd, WM_NULL, 0, 0);
}

void invalidate(HWND hwnd, const SelectionState& s, const std::optional<PixelRect>& selection, UINT dpi) {
    if (!selection) return;
    const RECT r = to_rect(to_client(s, repaint_area(*selection, dpi)));
    InvalidateRect(hwnd, &r, FALSE);
}

// Composes the picture in a back buffer and copies it to the window in one step, so the dimmed
// layer never flashes through the selection. The order matters: dimmed screen, bright selection,
// frame, then label on top.
void paint(HWND hwnd, const SelectionState& s) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr) return;
    const float scale = capture_scale(GetDpiForWindow(hwnd));
    const RECT& r = ps.rcPaint;
    const int rw = r.right - r.left;
    const int rh = r.bottom - r.top;
    MemoryDc back(CreateCompatibleDC(dc));
    // As large as the window, so buffer, grab and window share the same coordinates and no offsets
    // are needed.
    BitmapOwner back_bitmap(CreateCompatibleBitmap(dc, s.width, s.height));
    MemoryDc source(CreateCompatibleDC(dc));
    if (!back || !back_bitmap || !source) {
        // Each successful BeginPaint needs its EndPaint, on this early way out as well.
        EndPaint(hwnd, &ps);
        return;
    }
    {
        Selected into_back(back.get(), back_bitmap.get());
        {
            // Without the dimmed copy the frozen screen shows at full brightness; the hint and
            // the frame still show what to do.
            Selected from(source.get(), s.dimmed_bitmap ? s.dimmed_bitmap.get() : s.screen_bitmap.get());
            BitBlt(back.get(), r.left, r.top, rw, rh, source.get(), r.left, r.top, SRCCOPY);
        }
        const std::optional<PixelRect> selection =
            s.drag == Drag::Dragging ? selection_rect(s.anchor, s.pointer) : std::nullopt;
        if (selection) {
            const PixelRect c = to_client(s, *selection);
            {
                Selected from(source.get(), s.screen_bitmap.get());
                BitBlt(back.get(), c.left, c.top, c.right - c.left, c.bottom - c.top, source.get(), c.left, c.top,
                       SRCCOPY);
            }
            // FrameRect draws its border inside the rectangle it is given, so growing that by one
            // pixel puts the line just outside the selection.
            const RECT frame = to_rect(frame_area(c));
            FrameRect(back.get(), &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            const PixelPoint at = size_label_anchor(c, scale);
            const std::string label =
                size_label_text(std::int64_t{selection->right} - selection->left, std::int64_t{selection->bottom} - selection->top);
            draw_overlay_label(back.get(), utf8_to_wide(label), at.x, at.y, scale, true);
        } else if (s.drag != Drag::Dragging) {
            // Not while a press has not yet moved: a paint between the press and the first move
            // would bring the hint back, and later moves repaint only around the selection.
            const PixelPoint at = hint_anchor(monitor_at(s.pointer).area, scale);
            draw_overlay_label(back.get(), utf8_to_wide(overlay_hint(s.mode)), at.x - s.x, at.y - s.y, scale, false);
        }
        BitBlt(dc, r.left, r.top, rw, rh, back.get(), r.left, r.top, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

// `s` is null when the message arrives while another handler holds the state, or when no overlay
// is open. Each case that uses the state has to allow for that.
LRESULT on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, SelectionState* s) {
    switch (message) {
        case WM_ACTIVATE:
            if (s == nullptr) return 0;
            if (LOWORD(wparam) != WA_INACTIVE) {
                s->activated = true;
            } else if (s->activated && !s->done) {
                cancel(hwnd, s);
            }
            return 0;
        case WM_PAINT:
            // The default procedure validates the window, so a paint without a state isn't asked
            // for again and again.
            if (s == nullptr) break;
            paint(hwnd, *s);
            return 0;
        // Claims the background is erased: paint covers every pixel it was asked for, and erasing
        // first would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_CROSS)); return 1;
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE) cancel(hwnd, s);
            return 0;
        case WM_LBUTTONDOWN: {
            const PixelPoint p = screen_point(hwnd, lparam);
            if (s != nullptr) {
                s->drag = Drag::Dragging;
                s->anchor = p;
                s->pointer = p;
                // Once, so the hint goes: while dragging only the selection's surroundings repaint.
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            // Keeps moves and the release coming here even when the pointer leaves the window.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (s == nullptr) return 0;
            const PixelPoint p = screen_point(hwnd, lparam);
            if (s->drag != Drag::Dragging) {
                s->pointer = p;
                // Repaints everything, because the hint may have to leave one monitor and appear
                // on another.
                InvalidateRect(hwnd, nullptr, FALSE);
                return 0;
            }
            // Both rectangles are needed: the old one's surroundings go back to dimmed and the new
            // one's are drawn. The pointer must change between the two calls. Within click
            // distance there is no rectangle and nothing to repaint.
            const std::optional<PixelRect> before = selection_rect(s->anchor, s->pointer);
            s->pointer = p;
            const std::optional<PixelRect> after = selection_rect(s->anchor, s->pointer);
            const UINT dpi = GetDpiForWindow(hwnd);
            invalidate(hwnd, *s, before, dpi);
            invalidate(hwnd, *s, after, dpi);
            return 0;
        }
        case WM_LBUTTONUP: {
            const PixelPoint p = screen_point(hwnd, lparam);
            if (s != nullptr) {
                std::optional<PixelRect> chosen =
                    s->drag == Drag::Dragging ? selection_rect(s->anchor, p) : std::nullopt;
                // The release point decides, not the last move. A movement of at most 3 pixels, or
                // a release without a press, picks the whole monitor under the pointer.
                s->rect = chosen ? *chosen : monitor_at(p).area;
                s->done = true;
            }
            ReleaseCapture();
            ShowWindow(hwnd, SW_HIDE);
            PostMessageW(hwnd, WM_NULL, 0, 0);
            return 0;
        }
        case WM_RBUTTONDOWN: cancel(hwnd, s); return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK selection_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Holds the state for exactly as long as this message is handled.
    Borrowed state;
    return on_message(hwnd, message, wparam, lparam, state.get());
}

void draw_overlay_label(HDC dc, std::wstring_view text, int x, int y, float scale, bool right_aligned) {
    FontOwner font(CreateFontW(label_font_height(scale), 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
    // Selected before measuring, since DT_CALCRECT uses the device context's current font.
    Selected with_font(dc, font.get());
    RECT measured{0, 0, 0, 0};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    // At scale 1, a text of 80 x 17 right-aligned at (500, 100) gets a box of 100 x 27 from (400,
    // 100), and the text itself starts at (410, 105).
    const LabelBox box = label_box(measured.right - measured.left, measured.bottom - measured.top, x, y, scale,
                                   right_aligned);
    BrushOwner fill(CreateSolidBrush(RGB(32, 32, 32)));
    PenOwner outline(CreatePen(PS_SOLID, 1, RGB(80, 80, 80)));
    {
        Selected with_brush(dc, fill.get());
        Selected with_pen(dc, outline.get());
        RoundRect(dc, box.left, box.top, box.left + box.width, box.top + box.height, box.pad_x, box.pad_x);
    }
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    const int tw = measured.right - measured.left;
    const int th = measured.bottom - measured.top;
    RECT text_rect{box.left + box.pad_x, y + box.pad_y, box.left + box.pad_x + tw, y + box.pad_y + th};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &text_rect, DT_NOPREFIX | DT_SINGLELINE);
}

// Grabs the screen, opens the window over it, runs a message loop until there is an outcome, then
// cuts the picture. The grab comes first so that the overlay isn't in it. The picture therefore
// shows the screen as it was on opening, not at the release.
std::optional<AreaSelection> select_area(SelectionMode mode) {
    if (open_selection != nullptr) return std::nullopt;  // one overlay per thread
    SelectionState state;
    state.mode = mode;
    state.x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    state.y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    state.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    state.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (state.width < 1 || state.height < 1) return std::nullopt;
    {
        WindowDc screen(nullptr);
        MemoryDc memory(CreateCompatibleDC(screen.get()));
        if (!screen || !memory) return std::nullopt;
        void* bits = nullptr;
        state.screen_bitmap = make_dib(screen.get(), state.width, state.height, &bits);
        if (!state.screen_bitmap) return std::nullopt;
        state.screen_pixels = static_cast<const std::uint8_t*>(bits);
        Selected into(memory.get(), state.screen_bitmap.get());
        // CAPTUREBLT brings layered windows into the grab as well.
        BitBlt(memory.get(), 0, 0, state.width, state.height, screen.get(), state.x, state.y, SRCCOPY | CAPTUREBLT);
        // GDI may batch its drawing, so it is flushed before dim_pixels reads the bitmap's memory
        // directly.
        GdiFlush();
        void* dimmed_bits = nullptr;
        state.dimmed_bitmap = make_dib(screen.get(), state.width, state.height, &dimmed_bits);
        if (state.dimmed_bitmap) {
            dim_pixels(state.screen_pixels, static_cast<std::uint8_t*>(dimmed_bits),
                       std::size_t(state.width) * std::size_t(state.height));
        }
    }

    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = selection_wnd_proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    wc.lpszClassName = kOverlayClassName;
    RegisterClassW(&wc);  // already registered by an earlier overlay: fine

    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Puts the first hint on the monitor where the pointer already is, before any mouse message
    // arrives.
    state.pointer = from_point(cursor);
    // What other processes post the overlay never carries a pointer its procedure would read.
    const MessageHook posted_pointers = filter_posted_pointers();
    // Set before the window exists, because CreateWindowExW already sends messages to the
    // procedure. It points at a local variable, so every way out from here has to clear it.
    open_selection = &state;
    const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kOverlayClassName, kOverlayTitle, WS_POPUP,
                                      state.x, state.y, state.width, state.height, nullptr, nullptr, module, nullptr);
    if (hwnd == nullptr) {
        open_selection = nullptr;
        return std::nullopt;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    force_foreground(hwnd);

    MSG msg;
    bool quit = false;
    while (open_selection != nullptr && !state.done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // 0 is a quit request and -1 a failure. Both end the loop, and with no area chosen the
        // result is none.
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    state.done = true;  // messages sent while the window goes change nothing
    DestroyWindow(hwnd);
    open_selection = nullptr;
    // The thread's own loop must still see the quit request the overlay took.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));

    if (!state.rect) return std::nullopt;
    AreaSelection result;
    result.rect = *state.rect;
    if (mode == SelectionMode::Screenshot) {
        // Must run while `state` still owns the grab. The rectangle is in screen pixels, so the
        // grab's corner goes along to convert it.
        result.picture = cut_from_grab(state.screen_pixels, state.width, state.height, state.x, state.y, *state.rect);
    }
    return result;
}

}  // namespace tavrin
