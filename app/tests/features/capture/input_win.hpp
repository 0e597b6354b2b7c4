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

// Moves the pointer exactly there: an absolute SendInput, mended with SetCursorPos when its
// scaling lands a pixel off.
inline void move_to(int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65536 + w / 2) / w);
    input.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65536 + h / 2) / h);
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
