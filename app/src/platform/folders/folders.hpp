// Where the program keeps its files: the data folder, the cache folder and its subfolders,
// and the instance id that allows one running copy per data folder. Nothing is cached:
// every call reads the environment and asks the file system again.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::string_view kDataDirVar = "CLIPBOARD_MANAGER_DATA_DIR";
inline constexpr std::string_view kCacheDirVar = "CLIPBOARD_MANAGER_CACHE_DIR";
inline constexpr std::string_view kInstanceIdBase = "Tavrin.ClipboardManager";

// The override variable's value when set and non-empty; otherwise the base variable's value
// (even empty) or, when unset, the user's temporary folder, joined with Tavrin\Clipboard Manager.
// The folder is not created.
std::filesystem::path app_dir(std::string_view override_var, std::string_view base_var);

// Whether CLIPBOARD_MANAGER_DATA_DIR is set and not empty: a test's or a second user's own data
// folder, where the program leaves the system alone (sign-in, automatic checks, the default lock).
bool data_dir_overridden();

// These create the folder with its parents; a failure is ignored and the path returned anyway.
std::filesystem::path data_dir();
std::filesystem::path cache_dir();
std::filesystem::path cache_subdir(std::string_view name);

// "Tavrin.ClipboardManager", with "." and the FNV-1a hash of the data folder when one is set, so
// that two copies on one folder, however each spells it, find each other.
std::string instance_name();

// The instance id for a data folder text (UTF-8), hashed as given: pass canonical_folder_text.
std::string instance_name_for_folder(std::string_view folder_utf8);

// One text for one folder however it is spelled: the full path with `.` and `..` resolved and no
// trailing separator; on Windows with backslashes and upper-cased as NTFS compares names.
std::string canonical_folder_text(const std::filesystem::path& folder);

// Joins with one separator unless `base` is empty or already ends in one. Unlike
// path::operator/, "C:" + "x" gives "C:\x" and an absolute `part` does not replace `base`.
std::filesystem::path join_path(const std::filesystem::path& base, std::string_view part);

// The user's temporary folder as the system reports it; empty when it cannot say.
std::filesystem::path user_temp_folder();

}  // namespace tavrin
