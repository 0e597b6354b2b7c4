// What the shell, the GUI and the Settings page call of the updater, over the process's own
// site, key, Updates folder and check thread. install_update is in install.hpp.
#pragma once

#include "state/shared/core.hpp"

namespace tavrin {

// The real forms of auto_check_tick_with and check_updates_now_with (update_transitions.hpp).
void auto_check_tick(Core& core);
void check_updates_now(Core& core);
UpdateState snapshot_update_state(const Core& core);

}  // namespace tavrin
