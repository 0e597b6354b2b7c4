/*
 * Makes and paints the windows of the recording frame. prepare_frame registers the window class,
 * so it has to run before frame_band creates a window of it; the thickness reaches the window
 * procedure through GWLP_USERDATA. Painting waits until the creating thread dispatches its
 * messages, which dispatch_waiting_messages does without blocking.
 */
#include "features/recording/frame_window_win.hpp"

#include "base/geometry_win.hpp"

namespace tavrin::recording {

namespace {

constexpr wchar_t kFrameClass[] = L"TavrinClipboardManagerRecordingFrame";
constexpr COLORREF kFrameRed = RGB(217, 58, 47);
constexpr COLORREF kFrameKey = RGB(255, 0, 255);
constexpr DWORD kFrameStyle = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

LRESULT CALLBACK recording_frame_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        const int t = static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        HBRUSH red = CreateSolidBrush(kFrameRed);
        // The whole client area goes red first and the inside is painted over it, so the border is
        // what remains. When frame_inside gives nothing, the window stays solid red.
        FillRect(dc, &client, red);
        DeleteObject(red);
        if (const std::optional<PixelRect> inside = frame_inside(client.right, client.bottom, t)) {
            const RECT inner = to_rect(*inside);
            HBRUSH key = CreateSolidBrush(kFrameKey);
            FillRect(dc, &inner, key);
            DeleteObject(key);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

FrameOutline prepare_frame(const CaptureRect& c) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recording_frame_wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);  // already there from an earlier recording: fine
    return FrameOutline{c.left, c.top, static_cast<int>(c.width), static_cast<int>(c.height),
                        frame_thickness(GetDpiForSystem())};
}

HWND frame_band(HWND owner, int x, int y, int width, int height, int t, bool keyed) {
    HWND hwnd = CreateWindowExW(kFrameStyle | (keyed ? WS_EX_LAYERED : 0), kFrameClass, L"", WS_POPUP, x, y, width,
                                height, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return nullptr;
    // Stored before the window is shown, so the first WM_PAINT already finds the thickness instead
    // of the initial 0.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, t);
    // A layered window stays invisible until its attributes are set. Pixels of exactly kFrameKey
    // then drop out; the 255 has no effect, since LWA_ALPHA isn't given.
    if (keyed) SetLayeredWindowAttributes(hwnd, kFrameKey, 255, LWA_COLORKEY);
    SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

void dispatch_waiting_messages() {
    // The high word names the kinds of message in the queue now, sent ones and paints included.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace tavrin::recording
