// Emptying a folder of the program's own (a staged update's folder) without ever leaving it: links
// inside are removed as links, and what they point to stays untouched. And the log line that says
// what a clean-up removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct FolderCleanup {
    std::size_t removed = 0;  // files, folders and links removed
    std::size_t failed = 0;   // failures met: a listing that broke off, a removal refused

    friend bool operator==(const FolderCleanup&, const FolderCleanup&) = default;
};

// The extended-length form (\\?\C:\..., \\?\UNC\server\share\...) of a full path, so that deep
// trees stay reachable past 260 characters; forward slashes become backslashes first, since
// Windows no longer converts them in that form. Paths already in a form that bypasses the path
// rules (\\?\, \??\, \\.\) come back unchanged.
std::wstring extended_length_path(std::wstring_view full_path);

// How many names a clean-up's log line lists before it only counts the rest.
inline constexpr std::size_t kCleanupNamesListed = 20;

// The one log line of a clean-up that removed something: "removed from {folder}: {names}", the names
// in the order given, after kCleanupNamesListed of them "and {n} more".
std::string cleanup_log_line(std::string_view folder, const std::vector<std::string>& removed);

// Removes everything inside `folder` and keeps the folder. Junctions and symbolic links (to
// files or folders) are deleted themselves and never entered. A folder that is itself a link is
// left alone (one failure); a missing folder is no error. Every failure is skipped, and the rest
// goes on. (Windows only.)
FolderCleanup remove_folder_contents(const std::filesystem::path& folder);

}  // namespace tavrin
