// The single-instance steps of the start-up routine, apart for tests.
#pragma once

#include <string>
#include <string_view>

#include "entry/main/startup.hpp"

namespace tavrin {

// Creates the named mutex ("Local\<instance id>"); keeps the handle for the process's life only when
// this process made it.
NameAnswer take_single_instance_name(std::string_view mutex_name);

// The real steps of claim_single_instance for an instance id.
InstanceSteps real_instance_steps(std::string_view instance_id);

// Asks the running copy's shell window to show the history; false when no window was found or
// the message couldn't be posted.
bool signal_running_copy(std::string_view instance_id);

}  // namespace tavrin
