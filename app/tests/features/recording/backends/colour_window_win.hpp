// Test support: a topmost window of one colour at a known place on the screen, for the tests
// that grab the screen; and a wait for a condition that keeps the window's messages flowing.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tavrin::recording {

class ColourWindow {
public:
    ColourWindow(RECT at, COLORREF colour) : brush_(CreateSolidBrush(colour)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TavrinTestColourWindow";
        RegisterClassW(&wc);  // there already from an earlier test: fine
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"",
                                WS_POPUP, at.left, at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                                wc.hInstance, nullptr);
        if (hwnd_ == nullptr) return;
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush_));
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd_);
    }
    ~ColourWindow() {
        if (hwnd_ != nullptr) DestroyWindow(hwnd_);
        pump();
        DeleteObject(brush_);
    }
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_ERASEBKGND) {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wp), &client, reinterpret_cast<HBRUSH>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
            return 1;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    HBRUSH brush_;
    HWND hwnd_ = nullptr;
};

// Pumps this thread's messages until `done` holds or `limit` passes; whether it held.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        ColourWindow::pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tavrin::recording
