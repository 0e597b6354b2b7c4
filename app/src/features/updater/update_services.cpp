#include "features/updater/update_services.hpp"

#include "features/updater/update_check.hpp"
#include "features/updater/update_transitions.hpp"

namespace tavrin {

void auto_check_tick(Core& core) {
    auto_check_tick_with(shared_core(core), auto_check_env(), unix_seconds_now(), real_job_source(),
                         real_check_launcher());
}

void check_updates_now(Core& core) { check_updates_now_with(shared_core(core), real_job_source(), real_check_launcher()); }

UpdateState snapshot_update_state(const Core& core) { return core.update.get(); }

}  // namespace tavrin
