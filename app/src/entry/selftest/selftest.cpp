/*
 * Runs the check groups in order on one tally, cleans up and prints the summary. Test folders
 * carry the process id in their names; make_test_folder_in creates them and is_run_folder_name
 * later recognises them, so the clean-up takes this process's folders and leaves others alone. The
 * two have to agree on the name format.
 */
#include "base/env.hpp"
#include "entry/selftest/selftest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

// ---- The run ------------------------------------------------------------------------------

bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write) {
    CheckRun run{SelfTestTally{}, write};
    for (CheckGroup group : groups) group(run);
    remove_test_folders(self_test_folder());
    print_summary(write, "Self-test", run.tally);
    return run.tally.failed == 0;
}

// ---- Test folders -------------------------------------------------------------------------

std::filesystem::path make_test_folder_in(const std::filesystem::path& parent, std::string_view name,
                                          const std::function<void(const std::filesystem::path&)>& empty) {
    const auto folder = join_path(parent, fmt::format("{}-{}", name, current_process_id()));
    std::error_code ec;
    if (std::filesystem::exists(folder, ec)) empty(folder);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path self_test_folder() { return cache_subdir("SelfTest"); }

bool is_run_folder_name(std::string_view name, std::uint64_t process_id) {
    // The last dash splits off the id: "preview-412" gives "preview" and "412". Both halves must
    // match in full, so "preview-0412" isn't taken for process 412.
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || name.substr(dash + 1) != std::to_string(process_id)) return false;
    return std::find(kSelfTestFolderNames.begin(), kSelfTestFolderNames.end(), name.substr(0, dash)) !=
           kSelfTestFolderNames.end();
}

void remove_test_folders(const std::filesystem::path& parent) {
    if (entry_kind(parent) != EntryKind::folder) return;
    auto entries = list_folder(parent);
    // Without a listing nothing is removed, not even the parent.
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
        // A file with a matching name stays, and so does the folder of another process.
        if (entry.kind == EntryKind::folder && is_run_folder_name(entry.name, current_process_id()))
            remove_test_folder(parent / path_from_utf8(entry.name));
    }
    // Only when that left it empty: remove() refuses a folder that isn't.
    std::error_code ec;
    std::filesystem::remove(parent, ec);
}

}  // namespace tavrin
