#include <windows.h>

#include "selftest/test_folder.hpp"
#include "folders/folders.hpp"
#include "sys/folder_cleanup.hpp"

namespace tavrin {

std::filesystem::path make_test_folder(std::string_view name) {
    // The standard library would walk into junctions here; the link-safe clean-up never does.
    return make_test_folder_in(cache_subdir("SelfTest"), name, [](const std::filesystem::path& folder) {
        remove_folder_contents(folder);
        RemoveDirectoryW(folder.c_str());
    });
}

}  // namespace tavrin
