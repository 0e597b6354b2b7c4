#include "features/updater/update_services.hpp"

#include "features/updater/update_check.hpp"
#include "features/updater/update_transitions.hpp"

namespace tavrin {

void auto_check_tick(const std::shared_ptr<Core>& core) {
    auto_check_tick_with(core, unix_seconds_now(), real_job_source(), real_check_launcher());
}

void check_updates_now(const std::shared_ptr<Core>& core) {
    check_updates_now_with(core, real_job_source(), real_check_launcher());
}

UpdateState snapshot_update_state(const Core& core) { return core.update.get(); }

}  // namespace tavrin
