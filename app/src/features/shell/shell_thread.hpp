// The "shell" thread: hidden window, notification-area icon and menu, global shortcuts, and every
// request other threads send it by window message. What start-up and the GUI use of the thread; the
// window procedure's steps stay in shell_internal_win.hpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "features/capture/thumbnail_click.hpp"
#include "state/shared/channel.hpp"
#include "state/shared/core.hpp"

struct HWND__;  // <windows.h>'s HWND is HWND__*; callers need not include it

namespace tavrin {

// Start report: one empty message once the window, the icon and the shortcuts exist.
using ShellStartSender = Sender<std::monostate>;

// Body of the thread named "shell". Sends at most one start report; returns without one when its
// window can't be made (the sender then goes, which closes the channel). Runs the window's message
// loop until the program quits. A click on the capture thumbnail hands the capture to
// open_in_preview (Windows only).
void shell_thread_main(ShellStartSender report, std::shared_ptr<Core> core, bool show_start_notice,
                       OpenInPreview open_in_preview);

// Any thread: queues a paste of the item (the paste thread puts it on the clipboard and, with
// paste, types Ctrl+V into target). (Windows only.)
void start_paste(std::shared_ptr<Core> core, const std::string& id, bool plain, HWND__* target, bool paste);

// The modifier bits the shortcut recorder sees held; 0 when none or no recording runs.
// Written by the shell thread, read by any. (Windows only.)
extern std::atomic<std::uint32_t> held_recorder_mods;

}  // namespace tavrin
