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
// link leads to. True when something was deleted; every failure is ignored. On Windows the open
// file must be where the name opened says (its folder, where that leads, and the name): under Wine
// a host link to a file reads as a plain file, and only where the open file is shows the link.
bool remove_file_only(const std::filesystem::path& path);

#ifdef _WIN32
// "." or "..", which a listing of a folder names beside its entries.
bool is_dot_entry(const wchar_t* name);

// The path the system reaches an open file or folder by, through every link, junction and `subst`
// drive (GetFinalPathNameByHandleW, in the \\?\ form); none when the system can't say.
std::optional<std::wstring> final_path_of(void* handle);
// The same of an existing file or folder by its name; none when it can't be opened either.
std::optional<std::wstring> final_path_of(const std::filesystem::path& path);
#endif

}  // namespace tavrin
