/*
 * Pure text helpers for emptying a folder: one prepares its path, the other words the log line.
 */
#include "platform/sys/folder_cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tavrin {

std::wstring extended_length_path(std::wstring_view full_path) {
    std::wstring path(full_path);
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    const auto starts = [&](std::wstring_view prefix) { return path.rfind(prefix, 0) == 0; };
    if (starts(L"\\\\?\\") || starts(L"\\??\\") || starts(L"\\\\.\\")) return std::wstring(full_path);
    if (starts(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::string cleanup_log_line(std::string_view folder, const std::vector<std::string>& removed) {
    std::string line = fmt::format("removed from {}: ", folder);
    const std::size_t listed = std::min(removed.size(), kCleanupNamesListed);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) line += ", ";
        line += removed[i];
    }
    // With 23 names, 20 are listed and " and 3 more" follows.
    if (removed.size() > listed) line += fmt::format(" and {} more", removed.size() - listed);
    return line;
}

}  // namespace tavrin
