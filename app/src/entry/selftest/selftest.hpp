// `--self-test`: the program's built-in check of its own rules, printed as groups of named checks
// and a summary. It works only in its own folders under the cache folder's SelfTest folder and
// never touches the user's history, preferences, capture folders or sign-in entry. Also the
// scratch folders of the self-test and the snapshot mode, under the cache folder's SelfTest folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "entry/selftest/check_run.hpp"

namespace tavrin {

// ---- The run ------------------------------------------------------------------------------

// One group: prints its header, then one line per check.
using CheckGroup = void (*)(CheckRun& run);

// The run's frame around `groups`: a fresh tally, the groups in order, the SelfTest folder
// removed, then the "Self-test" summary. True when nothing failed.
bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write);

// Every group of this build, in the order the run prints them. (Windows only.)
std::span<const CheckGroup> self_test_groups();

// The whole self-test. (Windows only.)
bool run_self_test(const LineWriter& write);

// ---- Test folders -------------------------------------------------------------------------

// <parent>\<name>-<process id>: emptied with `empty` (which must not follow links), then made
// anew with its parents; failures are ignored.
std::filesystem::path make_test_folder_in(const std::filesystem::path& parent, std::string_view name,
                                          const std::function<void(const std::filesystem::path&)>& empty);

// SelfTest\<name>-<process id> in the cache folder, emptied and made anew.
std::filesystem::path make_test_folder(std::string_view name);

// Removes the folder with everything in it, never following a link out of it; failures are
// ignored.
void remove_test_folder(const std::filesystem::path& folder);

// The names the self-test's checks give make_test_folder.
inline constexpr std::array<std::string_view, 6> kSelfTestFolderNames = {"capture", "captures", "engine",
                                                                          "prefs",   "preview",  "probe"};

// Whether `name` is one of this run's folders: one of kSelfTestFolderNames, "-", then `process_id`.
bool is_run_folder_name(std::string_view name, std::uint64_t process_id);

// This run's folders in `parent` (is_run_folder_name with this process's id), then `parent`, when
// that left it empty. The cache folder may be one the user keeps other things in, and another
// run or the snapshot mode may be working beside it: nothing else goes.
void remove_test_folders(const std::filesystem::path& parent);

// The cache folder's SelfTest folder: where every test folder lives.
std::filesystem::path self_test_folder();

}  // namespace tavrin
