// The shell window's own ids: timers, global-shortcut ids, notification-menu commands, the icon and
// the window class other processes find it by. Plain integers, no <windows.h>. The messages other
// threads post it are in state/shell_inbox/shell_messages.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Timers of the shell window.
inline constexpr std::uintptr_t kTimerRecordingIcon = 1;
inline constexpr std::uintptr_t kTimerUpdateCheck = 2;
inline constexpr std::uintptr_t kTimerShortcutRecorder = 3;
inline constexpr std::uintptr_t kTimerNotice = 4;  // a balloon's time is over: the next may show
inline constexpr std::uintptr_t kTimerShortcutRetry = 5;  // runs while another program holds one of ours
inline constexpr std::uint32_t kRecordingIconPeriodMs = 500;
inline constexpr std::uint32_t kShortcutRecorderTimeoutMs = 20'000;
inline constexpr std::uint32_t kShortcutRetryPeriodMs = 5'000;

// RegisterHotKey ids on the shell window.
enum class HotkeyId : int {
    ShowHistory = 1,
    Screenshot = 2,
    Record = 3,
    QuickPaste1 = 101,  // ... QuickPaste1 + 8 for item 9
};
inline constexpr int kQuickPasteFirstId = 101;
inline constexpr int kQuickPasteLastId = 109;

// Quick-paste item number (1..9) of a hot-key id, or 0 when the id is not a quick paste.
constexpr int quick_paste_item(int hotkey_id) {
    return (hotkey_id >= kQuickPasteFirstId && hotkey_id <= kQuickPasteLastId) ? hotkey_id - 100 : 0;
}

// Command ids of the notification-area menu; history entries are kTrayHistoryBase + index.
enum class TrayCommand : std::uint32_t {
    None = 0,
    ShowHistory = 1,
    TakeScreenshot = 2,
    RecordScreen = 3,
    ClearHistory = 4,
    Settings = 5,
    CheckForUpdates = 6,
    Quit = 7,
};
inline constexpr std::uint32_t kTrayHistoryBase = 100;

// The notification icon.
inline constexpr std::uint32_t kTrayIconUid = 1;
inline constexpr std::uint32_t kTrayIconMinSize = 16;
inline constexpr std::uint32_t kTrayIconMaxSize = 64;

inline constexpr std::string_view kShellWindowClass = "TavrinClipboardManagerShell";
inline constexpr std::string_view kTaskbarCreatedMessage = "TaskbarCreated";

// The shell window's title while the quit asks the user what to do with what couldn't be saved (the
// plain title, the instance id, goes as the quit begins): a later start finds the copy that asks by
// it and sends it ShowHistory, which it answers by bringing its question to the front.
std::string asking_shell_title(std::string_view instance_id);
// The shell window's answer to a ShowHistory sent (not posted) to it once its question is in front.
inline constexpr std::intptr_t kQuestionInFront = 0x7151;

// Window classes of Windows' own shell; such a window never becomes the paste target. Besides the
// desktop window itself, and the notification area's window that Wine shows where the desktop has
// no tray of its own (a click on an icon brings it to the front).
inline constexpr std::string_view kWindowsShellClasses[] = {
    "#32768",
    "#32769",
    "__winex11_standalone_tray",
    "Progman",
    "WorkerW",
    "Shell_TrayWnd",
    "Shell_SecondaryTrayWnd",
    "NotifyIconOverflowWindow",
    "Windows.UI.Core.CoreWindow",
    "XamlExplorerHostIslandWindow",
    "TopLevelWindowForOverflowXamlIsland",
};

// Exact, case-sensitive match against the list above.
bool is_windows_shell_class(std::string_view class_name);

}  // namespace tavrin
