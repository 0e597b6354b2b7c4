// The shell thread's body with the steps tests replace: how the process ends once the quit is over
// and learning whether the icon was added. Not a public header: start-up calls shell_thread_main
// (features/shell/shell_thread.hpp), which passes the real steps; the tests run the thread with their own.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "features/capture/thumbnail_click.hpp"
#include "state/shared/channel.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

// What tests replace: what ends the process once the quit is over (end_process_after_quit), and
// learning whether the icon was added. And what start-up hands down from the GUI: the Preview that
// takes a capture from the thumbnail (none: the thumbnail opens the file).
struct ShellHooks {
    std::function<void(bool gui_stopped)> end_process;
    std::function<void(bool added)> tray_icon_added;
    OpenInPreview open_in_preview;
};

// The thread body with replaceable hooks (shell_thread_main passes the real ones). Its last step,
// once its window, icon, hooks and state are gone, sets Core's quit.shell_ended.
void shell_thread_run(Sender<std::monostate> report, std::shared_ptr<Core> core, bool show_start_notice,
                      ShellHooks hooks);

}  // namespace tavrin
