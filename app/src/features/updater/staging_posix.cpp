#include <system_error>

#include "features/updater/staging.hpp"
#include "history/folder_entries.hpp"

namespace tavrin {

bool remove_staging_folder(const std::filesystem::path& folder) {
    const auto kind = entry_kind(folder);
    if (!kind) return true;
    if (*kind == EntryKind::folder) {
        if (auto entries = list_folder(folder)) {
            for (const auto& entry : *entries) (void)remove_staging_folder(folder / entry.name);
        }
    }
    // A link is unlinked, never entered.
    std::error_code ec;
    std::filesystem::remove(folder, ec);
    return !ec;
}

}  // namespace tavrin
