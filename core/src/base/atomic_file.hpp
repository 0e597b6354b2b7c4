// Replacing a file so that readers see either the old or the new content, never a mix:
// the bytes go to a temporary file beside the target, which is then moved over it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_read.hpp"
#include "base/result.hpp"

namespace tavrin {

enum class FlushMode {
    flush,    // flush to the disk before the move: every file that replaces another
    no_flush  // just close it: scratch files nothing depends on after a power cut
};

// "pinned.json" -> "pinned.tmp-<pid>"; "<id>.thumb.png" -> "<id>.thumb.tmp-<pid>".
std::filesystem::path temp_path_replacing_extension(const std::filesystem::path& target);

// "windows-settings.json" -> "windows-settings.json.tmp-<pid>".
std::filesystem::path temp_path_appending(const std::filesystem::path& target);

// What a temporary file of an atomic write was made from, when `name` has the shape the two above
// give (of any process): "pinned.tmp-<digits>" -> "pinned", "<id>.thumb.tmp-<digits>" -> "<id>.thumb",
// "windows-settings.json.tmp-<digits>" -> "windows-settings.json"; none for any other name. Such a file
// found at a start is a save that never finished (only one copy of the program uses a folder).
std::optional<std::string_view> unfinished_save_of(std::string_view name);

// Writes `bytes` to `temp`, optionally flushes, closes and moves it over `target`. The temporary
// is made anew (write_file_anew), so nothing is written through a link or a hard link at its name.
// The error is the system's error text (os_error_text). After a failure the target keeps its old
// content and the temporary file is removed. On Windows a target that another process
// holds for a moment is tried again for up to kFileHoldWait.
Status<std::string> write_file_atomic(const std::filesystem::path& target,
                                      const std::filesystem::path& temp, std::string_view bytes,
                                      FlushMode mode);

// A file written whole at its name, created or emptied (through a link there, as any program
// writes a file the user names), and a move over a target: for callers and tests that need them.
Status<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                     FlushMode mode);
Status<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                 FlushMode mode);

// The system's code for "the file exists" (ERROR_FILE_EXISTS / EEXIST).
extern const int kFileExistsCode;

struct CreateOutcome {
    bool created = false;     // the file is new and holds the bytes
    bool name_taken = false;  // something was already there (a link too); nothing was touched
    std::string error_text;   // otherwise: the system's text (os_error_text)
};

// Creates `path` only when nothing is there yet, a link included (so nothing is ever written
// through one), writes `bytes` to it and optionally flushes it; a file it made but could not fill is
// deleted again.
CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes,
                              FlushMode mode = FlushMode::no_flush);

// Writes `bytes` to a file made anew at `path` (create_new_file), never through a link or into
// another name of a file (a hard link) that stands there: a plain file there, a leftover of ours,
// goes first (remove_file_only, its own name only); anything else there fails the write with the
// system's text for "the file exists".
Status<std::string> write_file_anew(const std::filesystem::path& path, std::string_view bytes,
                                    FlushMode mode = FlushMode::no_flush);

// Moves `from` to `to` only when nothing is there yet; the error is the system's text. On Windows a
// `from` that another process holds is tried again for up to `hold_wait`.
Status<std::string> move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                         std::chrono::milliseconds hold_wait = kFileHoldWait);

// What the name of an entry kept aside says it was: a damaged file, or a folder that stood where a
// file belongs.
enum class AsideMark { damaged, folder };

// Moves a file that could not be used out of the way, so that nothing saves over it:
// "settings.json" becomes "settings.damaged.json" beside it, or "settings.damaged-2.json" and so on
// when that name is taken ("settings.folder.json" for a folder, moved with all it holds). A link
// moves as itself, never what it leads to. Answers the new path, or the system's text for the
// failure (kLeadsElsewhereText for a link that can't be moved as itself).
Result<std::filesystem::path, std::string> keep_file_aside(const std::filesystem::path& file,
                                                           std::chrono::milliseconds hold_wait = kFileHoldWait,
                                                           AsideMark mark = AsideMark::damaged);

// Whether a folder (or a link to one) stands where a file is read or saved: unlike a file another
// program holds, it never reads as the file, however long one waits.
bool folder_in_place_of_file(const std::filesystem::path& path);

}  // namespace tavrin
