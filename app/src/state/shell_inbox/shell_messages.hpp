// Ids of the shell window's private messages, posted or sent by the shell itself, the other threads
// and the program's other processes. Plain integers, no <windows.h>.
#pragma once

#include <cstdint>

namespace tavrin {

inline constexpr std::uint32_t kWmApp = 0x8000;

// Private messages of the shell window (WM_APP + n).
enum class ShellMessage : std::uint32_t {
    TrayCallback = kWmApp + 1,
    RegisterShortcuts = kWmApp + 2,
    ShortcutRecorder = kWmApp + 3,
    WriteClipboard = kWmApp + 4,
    ClearHistory = kWmApp + 5,
    RefreshTrayIcon = kWmApp + 6,
    ShowNotice = kWmApp + 7,
    ShowHistory = kWmApp + 8,
    Quit = kWmApp + 9,
    ShowThumbnail = kWmApp + 10,  // lParam a posted FinishedCapture, wParam the seconds it shows
    HideThumbnail = kWmApp + 11,
    // The shortcuts another program held when they were registered are tried again (the list or
    // Settings shows the words about them).
    RetryShortcuts = kWmApp + 12,
};

constexpr std::uint32_t message_id(ShellMessage m) { return static_cast<std::uint32_t>(m); }

}  // namespace tavrin
