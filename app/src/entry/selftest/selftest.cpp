#include "base/env.hpp"
#include "entry/selftest/selftest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

// ---- The run ------------------------------------------------------------------------------

bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write) {
    CheckRun run{SelfTestTally{}, write};
    for (CheckGroup group : groups) group(run);
    // Also takes what another run or snapshot mode left there.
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

bool is_test_folder_name(std::string_view name) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return false;
    const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dash), letter) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dash) + 1, name.end(), digit);
}

void remove_test_folders(const std::filesystem::path& parent) {
    if (entry_kind(parent) != EntryKind::folder) return;
    auto entries = list_folder(parent);
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind == EntryKind::folder && is_test_folder_name(entry.name))
            remove_test_folder(parent / path_from_utf8(entry.name));
    }
    // Only when that left it empty: remove() refuses a folder that isn't.
    std::error_code ec;
    std::filesystem::remove(parent, ec);
}

}  // namespace tavrin
