#include <windows.h>

#include "base/folder_entries.hpp"
#include "features/updater/staging.hpp"
#include "platform/sys/folder_cleanup.hpp"

namespace tavrin {

bool remove_staging_folder(const std::filesystem::path& folder) {
    const auto kind = entry_kind(folder);
    if (!kind) return true;
    if (*kind == EntryKind::folder) {
        (void)remove_folder_contents(folder);
        return RemoveDirectoryW(folder.c_str()) != FALSE;
    }
    // A link in the folder's place goes by itself; what it leads to stays.
    if (RemoveDirectoryW(folder.c_str()) != FALSE) return true;
    return DeleteFileW(folder.c_str()) != FALSE;
}

}  // namespace tavrin
