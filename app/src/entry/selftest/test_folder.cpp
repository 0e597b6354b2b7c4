/*
 * Gives each name and process its own scratch folder, so that two runs at once don't share one,
 * and empties a leftover before use.
 */
#include "entry/selftest/test_folder.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/process.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

std::filesystem::path make_test_folder_in(const std::filesystem::path& parent, std::string_view name,
                                          const std::function<void(const std::filesystem::path&)>& empty) {
    const auto folder = join_path(parent, fmt::format("{}-{}", name, current_process_id()));
    std::error_code ec;
    // A leftover can exist because process ids are reused.
    if (std::filesystem::exists(folder, ec)) empty(folder);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path self_test_folder() { return cache_subdir("SelfTest"); }

}  // namespace tavrin
