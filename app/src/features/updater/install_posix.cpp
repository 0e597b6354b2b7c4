// The portable build has no program file to swap: "Restart to Update" says so and changes nothing.
#include "features/updater/install.hpp"
#include "platform/version/version.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

void install_update(Core& core) {
    const std::string message = install_failed_message("this build can’t install updates", kVersion);
    core.update.with([&](UpdateState& state) { state.install_message = message; });
}

}  // namespace tavrin
