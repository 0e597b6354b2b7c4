// The "shell" thread: hidden window, notification-area icon and menu, global shortcuts, and every
// request other threads send it by window message.
#pragma once

#include <memory>
#include <variant>

#include "state/shared/channel.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

// Start report: one empty message once the window, the icon and the shortcuts exist.
using ShellStartSender = Sender<std::monostate>;

// Body of the thread named "shell". Sends at most one start report; returns without one when its
// window can't be made (the sender then goes, which closes the channel). Runs the window's message
// loop until the program quits.
void shell_thread_main(ShellStartSender report, std::shared_ptr<Core> core, bool show_start_notice);

}  // namespace tavrin
