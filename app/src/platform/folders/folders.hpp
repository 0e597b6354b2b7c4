// Where the program keeps its files: the data folder, the cache folder and its subfolders,
// and the instance id that allows one running copy per data folder. Nothing is cached:
// every call reads the environment and asks the file system again. Also the program's logs,
// in the cache folder's Logs folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// ---- Folders ------------------------------------------------------------------------------

inline constexpr std::string_view kDataDirVar = "CLIPBOARD_MANAGER_DATA_DIR";
inline constexpr std::string_view kCacheDirVar = "CLIPBOARD_MANAGER_CACHE_DIR";
inline constexpr std::string_view kInstanceIdBase = "Tavrin.ClipboardManager";

// The override variable's value when set and non-empty, made absolute (absolute_folder); otherwise
// the base variable's value (even empty) or, when unset, the user's temporary folder, joined with
// Tavrin\Clipboard Manager. The folder is not created.
std::filesystem::path app_dir(std::string_view override_var, std::string_view base_var);

// Puts CLIPBOARD_MANAGER_DATA_DIR and CLIPBOARD_MANAGER_CACHE_DIR, when set and non-empty, back into
// this process's environment made absolute against the current folder of the start. Called once,
// first thing: a later change of the current folder moves no folder, and a program this one starts
// (the new version after an update, which starts in the program's folder) inherits the folders the
// user named.
void make_folder_variables_absolute();

// The full path of a folder as given (relative to the current folder, or to a drive's current folder
// for "C:" and "C:x"); links are not followed and the letter case is kept. On Windows as Win32 calls
// read it, "." and ".." segments resolved; a "\\?\" path, which the file system takes untouched
// (trailing dots and blanks, past MAX_PATH), is already absolute and comes back as given, and
// "\??\X" as "\\?\X". A path the system can't resolve comes back as given.
std::filesystem::path absolute_folder(const std::filesystem::path& folder);

// A path that names a local drive or a network share through a device or NT prefix, in the plain
// form: "\\?\C:\x", "\\.\C:\x" and "\??\C:\x" give "C:\x"; "\\?\UNC\server\share" (and the same
// after "\\.\" or "\??\") gives "\\server\share". Any other path (a volume, a device) comes back as it is.
std::wstring plain_local_form(std::wstring_view path);

// Whether CLIPBOARD_MANAGER_DATA_DIR is set and not empty: a test's or a second user's own data
// folder, where the program leaves the system alone (sign-in, automatic checks, and the default lock
// unless it names the default folder: instance_name).
bool data_dir_overridden();

// The data folder CLIPBOARD_MANAGER_DATA_DIR's absence means (not created).
std::filesystem::path default_data_dir();

// These create the folder with its parents; a failure is ignored and the path returned anyway.
std::filesystem::path data_dir();
std::filesystem::path cache_dir();
std::filesystem::path cache_subdir(std::string_view name);

// "Tavrin.ClipboardManager", with "." and the FNV-1a hash of the data folder (canonical_folder_text)
// when CLIPBOARD_MANAGER_DATA_DIR names one but the default folder: two copies on one folder,
// however each names it (the variable or its absence), find each other.
std::string instance_name();

// The instance id for a data folder text (UTF-8), hashed as given: pass canonical_folder_text.
std::string instance_name_for_folder(std::string_view folder_utf8);

// One text for one folder however it is spelled or reached: the full path with `.` and `..`
// resolved and no trailing separator; for an existing folder, the path through every symbolic
// link, junction and `subst` drive; on Windows with backslashes and upper-cased as NTFS compares
// names.
std::string canonical_folder_text(const std::filesystem::path& folder);

// Joins with one separator unless `base` is empty or already ends in one. Unlike
// path::operator/, "C:" + "x" gives "C:\x" and an absolute `part` does not replace `base`.
std::filesystem::path join_path(const std::filesystem::path& base, std::string_view part);

// The user's temporary folder as the system reports it; empty when it cannot say.
std::filesystem::path user_temp_folder();

// ---- Log lines ----------------------------------------------------------------------------
// Each line is opened, appended with one write and closed, so lines from several threads or
// processes never mix.

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "2026-12-10 09:05:03": year in at least four digits, every other field in two.
std::string format_log_time(const LocalTime& time);

// The time, one space, the message as given and one LF.
std::string format_log_line(const LocalTime& time, std::string_view message);

LocalTime local_time_now();

// A log that has reached this size is moved aside before its next line: each log keeps at most
// about twice this on disk, the newer lines in the log, the older in its older file.
inline constexpr std::uint64_t kLogFileLimit = std::uint64_t{4} * 1024 * 1024;

// "app.log" -> "app.old.log": where a log goes when it has reached its limit.
std::filesystem::path older_log_path(const std::filesystem::path& file);

// Appends `bytes` to the file with one write (created when missing, shared for reading,
// writing and deleting). When the file already holds `limit` bytes or more, it is first moved to
// older_log_path (replacing the one there), so that the line begins a new file; writers in other
// threads and processes move it once. Only a log of the program's own is written or moved: a name
// that holds anything but a plain file of its own (a link, what one leads to, a file with another
// name too) is left as it is. False then, and when the file cannot be opened or the write fails.
bool append_to_file(const std::filesystem::path& file, std::string_view bytes, std::uint64_t limit);

// The logs in the Logs folder, by name: the program's, the screenshots' and recordings', the updater's.
inline constexpr std::string_view kAppLog = "app.log";
inline constexpr std::string_view kCaptureLog = "capture.log";
inline constexpr std::string_view kUpdatesLog = "updates.log";

// Appends the line for `message` to Logs/<file_name>; every failure is ignored.
void log_line(std::string_view file_name, std::string_view message);

// The logs in `logs_folder` that log_line leaves as they are, since they are no logs of the
// program's own (is_plain_file): their names, in the order of the names above (app.log, capture.log,
// updates.log).
std::vector<std::string> logs_left_alone(const std::filesystem::path& logs_folder);

// What the user is told of them: "app.log in <folder> is a link or a file with another name too,
// not a log of the program's own: it is left as it is, ..."
std::string logs_left_alone_text(const std::vector<std::string>& names, std::string_view folder);

}  // namespace tavrin
