// What the portable build has in place of the updater's Windows parts: no version resources, no
// HTTP client, no program file to swap.
#include <system_error>

#include "base/folder_entries.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/install.hpp"
#include "features/updater/staging.hpp"
#include "features/updater/update_check.hpp"
#include "platform/version/version.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

// ---- The update check ---------------------------------------------------------------------

// No HTTP client outside Windows: a check can't start, and says so through the update state.
CheckLauncher real_check_launcher() {
    return [](UpdateJob) { return false; };
}

// ---- The download's checks ----------------------------------------------------------------

// Version resources are a Windows matter; the portable build never stages a program.
std::optional<std::string> read_file_version(const std::filesystem::path&) { return std::nullopt; }

// ---- The install --------------------------------------------------------------------------

// The portable build has no program file to swap: "Restart to Update" says so and changes nothing.
void install_update(Core& core, const QuitRequest&) {
    const std::string message = install_failed_message("this build can’t install updates", kVersion);
    core.update.with([&](UpdateState& state) { state.install_message = message; });
}

}  // namespace tavrin
