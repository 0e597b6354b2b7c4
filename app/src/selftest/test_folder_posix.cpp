#include "selftest/test_folder.hpp"

#include <system_error>

#include "folders/folders.hpp"

namespace tavrin {

std::filesystem::path make_test_folder(std::string_view name) {
    // POSIX remove_all deletes symbolic links as links.
    return make_test_folder_in(cache_subdir("SelfTest"), name, [](const std::filesystem::path& folder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

}  // namespace tavrin
