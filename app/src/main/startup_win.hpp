// The single-instance steps of the start-up routine, apart for tests.
#pragma once

#include <string_view>

namespace tavrin {

// Creates the mutex "Local\<instance id>" and keeps it for the process's life. True when another
// copy holds it already, or when it can't be made at all.
bool another_copy_runs(std::string_view instance_id);

// Asks the running copy's shell window to show the history; false when no window was found or
// the message couldn't be posted.
bool signal_running_copy(std::string_view instance_id);

}  // namespace tavrin
