#include "features/updater/install.hpp"
#include "features/updater/update_check.hpp"
#include "features/updater/update_transitions.hpp"
#include "gui/update/update_page.hpp"
#include "platform/sys/explorer.hpp"

namespace tavrin::gui {

UpdatePageEffects real_update_page_effects(Core& core) {
    return UpdatePageEffects{
        .install = [&core] { install_update(core); },
        .check_again = [&core] { try_again_with(shared_core(core), real_job_source(), real_check_launcher()); },
        .open = [](const std::string& address) { shell_open(address); },
    };
}

}  // namespace tavrin::gui
