// Looking at and deleting entries of a folder without ever following a link: a clean-up of the
// program's own folders must not reach through a symbolic link or junction into another folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tavrin {

// A link is a symbolic link, a junction or any other reparse point, to a file or a folder.
enum class EntryKind { file, folder, link, other };

struct FolderEntry {
    std::string name;  // UTF-8, the last component only
    EntryKind kind = EntryKind::other;
};

// What the entry itself is (a link is not followed); none when it does not exist or can't be
// looked at.
std::optional<EntryKind> entry_kind(const std::filesystem::path& path);

// The entries of a folder (without "." and ".."), links reported as links. The error is the
// system's text; a folder that is itself a link is listed as what it leads to, so check it first.
Result<std::vector<FolderEntry>, std::string> list_folder(const std::filesystem::path& folder);

// Deletes the entry when it is a plain file; a folder or a link stays, and so does whatever a
// link leads to. True when something was deleted; every failure is ignored.
bool remove_file_only(const std::filesystem::path& path);

}  // namespace tavrin
