// What the shell, the GUI and the Settings page call of the updater, over the process's own
// site, key, Updates folder and check thread. install_update is in install.hpp. Each caller hands
// its own reference to Core, which a check's thread keeps.
#pragma once

#include <memory>

#include "state/shared/core.hpp"

namespace tavrin {

// The real forms of auto_check_tick_with and check_updates_now_with (update_transitions.hpp).
void auto_check_tick(const std::shared_ptr<Core>& core);
// Also the page's Try Again.
void check_updates_now(const std::shared_ptr<Core>& core);
UpdateState snapshot_update_state(const Core& core);

}  // namespace tavrin
