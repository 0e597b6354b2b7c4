#include "entry/selftest/selftest.hpp"

#include <system_error>

#include "platform/folders/folders.hpp"

namespace tavrin {

void remove_test_folder(const std::filesystem::path& folder) {
    // POSIX remove_all deletes symbolic links as links.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

std::filesystem::path make_test_folder(std::string_view name) {
    return make_test_folder_in(self_test_folder(), name, remove_test_folder);
}

}  // namespace tavrin
