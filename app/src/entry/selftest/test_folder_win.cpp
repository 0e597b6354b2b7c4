#include <windows.h>

#include "entry/selftest/test_folder.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/folder_cleanup.hpp"

namespace tavrin {

void remove_test_folder(const std::filesystem::path& folder) {
    // The standard library would walk into junctions here; the link-safe clean-up never does.
    remove_folder_contents(folder);
    RemoveDirectoryW(folder.c_str());
}

std::filesystem::path make_test_folder(std::string_view name) {
    return make_test_folder_in(self_test_folder(), name, remove_test_folder);
}

}  // namespace tavrin
