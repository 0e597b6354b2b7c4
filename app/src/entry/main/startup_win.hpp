// The single-instance steps of the start-up routine, apart for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "entry/main/startup.hpp"

struct HWND__;

namespace tavrin {

// Creates the named mutex ("Local\<instance id>"); keeps the handle only when this process made
// it, until the answer's `release` closes it or the process ends.
NameAnswer take_single_instance_name(std::string_view mutex_name);

// The real steps of claim_single_instance for an instance id. The name's `release`, once taken,
// goes to `release` when given.
InstanceSteps real_instance_steps(std::string_view instance_id,
                                  std::shared_ptr<std::function<void()>> release = nullptr);

// Asks the running copy's shell window to show the history; false when no window was found or
// the message couldn't be posted.
bool signal_running_copy(std::string_view instance_id);

// The shell window of a copy that quits and asks the user what to do with what it couldn't save
// (asking_shell_title), or null.
HWND__* asking_copy_window(std::string_view instance_id);

// Whether there is such a window, and whether it answers a message within a few seconds.
AskingCopy asking_copy(std::string_view instance_id);

// Sends that window ShowHistory, allowed to take the foreground; true when it answered that its
// question is in front (kQuestionInFront) within a few seconds.
bool bring_question_forward(std::string_view instance_id);

}  // namespace tavrin
