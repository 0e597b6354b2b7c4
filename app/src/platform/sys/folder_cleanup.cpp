#include "platform/sys/folder_cleanup.hpp"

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

}  // namespace tavrin
