#include "features/shell/quit_win.hpp"
#include "features/updater/install.hpp"
#include "features/updater/update_services.hpp"
#include "gui/update/update_page.hpp"
#include "platform/sys/explorer.hpp"

namespace tavrin::gui {

UpdatePageEffects real_update_page_effects(const std::shared_ptr<Core>& core) {
    return UpdatePageEffects{
        .install = [core] { install_update(*core, request_quit); },
        // Drawn from a snapshot: a check may have started or staged an update since, and then it
        // is only marked as asked, as the menu's check is.
        .check_again = [core] { check_updates_now(core); },
        .open = [](const std::string& address) { shell_open(address); },
    };
}

}  // namespace tavrin::gui
