/*
 * Takes the temp folder from TMPDIR, else /tmp if missing or empty.
 */
#include "folders/folders.hpp"

#include "base/env.hpp"

namespace tavrin {

std::filesystem::path user_temp_folder() {
    if (auto tmpdir = env_path("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
    return "/tmp";
}

}  // namespace tavrin
