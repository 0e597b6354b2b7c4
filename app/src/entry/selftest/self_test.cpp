/*
 * Runs groups of checks in the order given against one shared tally, deletes the whole SelfTest
 * folder and then prints the summary. make_test_folder_in gives each name and process a folder of
 * its own under a given parent and leaves the emptying to the function passed in.
 */
#include "base/env.hpp"
#include "entry/selftest/self_test.hpp"

#include <fmt/format.h>

#include <system_error>

#include "platform/folders/folders.hpp"

namespace tavrin {

// ---- The run ------------------------------------------------------------------------------

bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write) {
    CheckRun run{SelfTestTally{}, write};
    for (CheckGroup group : groups) group(run);
    // Also takes what another run or snapshot mode left there.
    remove_test_folder(self_test_folder());
    print_summary(write, "Self-test", run.tally);
    return run.tally.failed == 0;
}

// ---- Test folders -------------------------------------------------------------------------

std::filesystem::path make_test_folder_in(const std::filesystem::path& parent, std::string_view name,
                                          const std::function<void(const std::filesystem::path&)>& empty) {
    const auto folder = join_path(parent, fmt::format("{}-{}", name, current_process_id()));
    std::error_code ec;
    // With an error_code these calls report failures instead of throwing, so the path comes back
    // even if no folder was made.
    if (std::filesystem::exists(folder, ec)) empty(folder);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path self_test_folder() { return cache_subdir("SelfTest"); }

}  // namespace tavrin
