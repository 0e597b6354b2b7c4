// A modal yes/no question before something that can't be undone (deleting a capture, clearing
// the history): a task dialog with one confirming button and Cancel, or a message box.
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/window_handle.hpp"

namespace tavrin {

// The id of the confirming button in the task dialog.
inline constexpr int kConfirmButtonId = 100;

// The message box's text when there is no task dialog: the instruction, an empty line, the content.
std::string confirm_message_text(std::string_view instruction, std::string_view content);

// True when the user pressed the confirming button (or OK in the message box); Cancel, Esc and
// closing the dialog answer false. Returns after the user has answered. (Windows only.)
bool confirm_dialog(WindowHandle owner, const std::string& title, const std::string& instruction,
                    const std::string& content, const std::string& confirm_label);

}  // namespace tavrin
