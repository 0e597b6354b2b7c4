#include "platform/folders/folders.hpp"

#include "base/env.hpp"

namespace tavrin {

std::filesystem::path user_temp_folder() {
    if (auto tmpdir = env_path("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
    return "/tmp";
}

std::string canonical_folder_text(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder, ec);
    if (ec) full = folder;
    std::string text = full.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace tavrin
