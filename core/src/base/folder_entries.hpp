// Looking at, moving and deleting entries of a folder without ever following a link: a clean-up of the
// program's own folders must not reach through a symbolic link or junction into another folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_read.hpp"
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

// Whether the entry is a plain file of its own: not a link, nor (on Windows, where a host link
// under Wine reads as a plain file) what one leads to, and its only name (no hard link of a file
// that has another). False when there is nothing there or it can't be looked at.
bool is_plain_file(const std::filesystem::path& path);

// What remove_plain_file did: the file is deleted, or it isn't a plain file of its own and stays.
enum class PlainFileRemoval { removed, left };

// The delete of a file in a folder the user chose (a capture): only a plain file of its own with
// no other name (is_plain_file) goes; a folder, a link and what it leads to, and a name of a file
// that has others are left as they are. On Windows the check is made on the handle that deletes,
// so a name swapped for a link after it can't redirect the delete. The error is the system's code
// (for a missing entry too); nothing was deleted then.
Result<PlainFileRemoval, int> remove_plain_file(const std::filesystem::path& path);

// The bytes of the file at `path` when it is a plain file of its own (as is_plain_file says, checked
// on the file opened: never what a link at the name leads to) of at most `max_bytes`; none when
// nothing is there. A larger file is not read, and one that grows while it is read is read no further
// than max_bytes + 1. A file another process holds is waited for as read_file_if_exists waits.
Result<std::optional<std::string>, UnreadFile> read_plain_file(const std::filesystem::path& path,
                                                               std::uintmax_t max_bytes);

// What a move of an entry that only leads to another place answers: that place stays as it is.
inline constexpr std::string_view kLeadsElsewhereText = "it is a link, and what it leads to stays where it is";

// Moves the entry itself to `to` when nothing is there yet: a file, a folder with all it holds, or
// a link as a link. Never what a link leads to: where the system can't move a link itself (a host
// link under Wine reads as a plain file), the entry stays and the error is kLeadsElsewhereText.
// Otherwise the error is the system's text; on Windows a `from` another process holds is tried
// again for up to `hold_wait`.
Status<std::string> move_entry_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                          std::chrono::milliseconds hold_wait = kFileHoldWait);

#ifdef _WIN32
// "." or "..", which a listing of a folder names beside its entries.
bool is_dot_entry(const wchar_t* name);

// The path the system reaches an open file or folder by, through every link, junction and `subst`
// drive (GetFinalPathNameByHandleW, in the \\?\ form); none when the system can't say.
std::optional<std::wstring> final_path_of(void* handle);
// The same of an existing file or folder by its name; none when it can't be opened either.
std::optional<std::wstring> final_path_of(const std::filesystem::path& path);

// Whether the open `handle` is a plain file of its own at `path`: the entry itself (no link, nor
// what one leads to) and its only name (no hard link of a file that has another).
bool is_plain_file_at(void* handle, const std::filesystem::path& path);

// Renames the open file or folder itself (not whatever has its name by now) to `to`; a file at
// `to` is replaced only when `replace` says so. False with the thread's last error set otherwise.
bool rename_open_entry(void* handle, const std::filesystem::path& to, bool replace);
#endif

}  // namespace tavrin
