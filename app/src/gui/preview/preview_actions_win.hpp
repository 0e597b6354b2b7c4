// The Windows side of the Preview's actions: the Save As dialog and the Recycle Bin. GUI thread
// (the dialog); the other any thread.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "gui/preview/preview_delete.hpp"
#include "gui/preview/preview_rules.hpp"

namespace tavrin::gui::preview {

// The chosen path, or none when the user cancelled or the dialog failed.
std::optional<std::filesystem::path> run_save_dialog(HWND owner, const std::vector<FileType>& types,
                                                     const std::filesystem::path& folder, const std::string& name);

// What Delete says at once of a name that holds something but a plain file of its own
// (is_plain_file: a link, what one leads to, a file with another name too): not_deleted_message,
// and app.log says it was left. None for a plain file of its own, and for nothing at all (the
// delete tells that it is gone).
std::optional<std::string> not_deletable(const std::filesystem::path& path);

// Moves the file to the Recycle Bin (undo possible), and never deletes it for good: a file the
// Recycle Bin can't take is left untouched and answered NotRecyclable. Where the system has no
// file operation object that tells (Wine), the shell's older call is asked to warn before it
// deletes for good instead, with `owner` owning its question. Errors read "{} couldn't be
// deleted: {the system's words}" (or "{} couldn't be deleted."); the code goes to app.log.
// Only a plain file of its own with no other name goes (as remove_plain_file's); anything else is
// left and answered Failed with not_deleted_message. The shell takes a name, not a handle: the name
// is looked at through a handle as late as the system lets (the file operation's call before the
// delete, else just before the older call), and a name swapped for a link between that look and
// the shell's own open of it would still be followed.
RecycleAnswer recycle_file(HWND owner, const std::filesystem::path& path);

// Deletes the file for good, after the user said so, when it is a plain file of its own
// (remove_plain_file: checked on the handle that deletes); errors as recycle_file's.
Status<std::string> delete_file_for_good(const std::filesystem::path& path);

}  // namespace tavrin::gui::preview
