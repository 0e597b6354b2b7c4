// Scratch folders of the self-test and the snapshot mode, under the cache folder's SelfTest folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tavrin {

// <parent>\<name>-<process id>: emptied with `empty` (which must not follow links), then made
// anew with its parents; failures are ignored.
std::filesystem::path make_test_folder_in(const std::filesystem::path& parent, std::string_view name,
                                          const std::function<void(const std::filesystem::path&)>& empty);

// SelfTest\<name>-<process id> in the cache folder, emptied and made anew.
std::filesystem::path make_test_folder(std::string_view name);

// Removes the folder with everything in it, never following a link out of it; failures are
// ignored.
void remove_test_folder(const std::filesystem::path& folder);

// The cache folder's SelfTest folder: where every test folder lives.
std::filesystem::path self_test_folder();

}  // namespace tavrin
