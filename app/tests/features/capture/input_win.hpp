// Pointer and key input for the capture tests: real SendInput, as a user's hand would give it.
#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

namespace tavrin::testing {

// The selection overlay when it is on screen.
inline HWND overlay_window() {
    HWND w = FindWindowW(L"TavrinClipboardManagerSelection", L"Select an area");
    return w != nullptr && IsWindowVisible(w) ? w : nullptr;
}

// The absolute SendInput position of a screen pixel, rounded up: Wine scales it back rounding down,
// and so lands on the pixel itself.
inline void set_absolute(INPUT& input, int x, int y) {
    const long long w = GetSystemMetrics(SM_CXSCREEN);
    const long long h = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((x * 65536LL + w - 1) / w);
    input.mi.dy = static_cast<LONG>((y * 65536LL + h - 1) / h);
}

// Moves the pointer exactly there: an absolute SendInput, then waits until the pointer is there;
// SetCursorPos only when the move hasn't arrived within 300 ms.
inline void move_to(int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    set_absolute(input, x, y);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    POINT p{};
    while (!(GetCursorPos(&p) && p.x == x && p.y == y)) {
        if (std::chrono::steady_clock::now() > until) {
            SetCursorPos(x, y);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline void mouse_button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
}

// A button pressed or released at a pixel, the position in the same input. A button alone takes
// the position Wine's server holds at that moment, and the window's own thread can still move it:
// an X pointer event from before the last move, read late on a busy machine, is passed on as a
// move. Two drags began at a place the pointer had been at another time.
inline void mouse_button_at(int x, int y, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    set_absolute(input, x, y);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
}

// One key pressed and released.
inline void send_key(WORD vk) {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = vk;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace tavrin::testing
