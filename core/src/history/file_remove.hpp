// Deleting a file of the data folder, never a folder.
#pragma once

#include <filesystem>

namespace tavrin {

// Deletes the entry unless it is a folder or leads to one. Returns true when something was
// deleted; every failure is ignored.
bool remove_file_only(const std::filesystem::path& path);

}  // namespace tavrin
