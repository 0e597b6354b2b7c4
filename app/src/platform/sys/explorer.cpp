/*
 * Builds the strings for starting File Explorer with a file selected, from text alone and without
 * calling Windows.
 */
#include "platform/sys/explorer.hpp"

namespace tavrin {

std::optional<std::wstring> explorer_select_argument(std::wstring_view path) {
    // The explicit length 2 keeps the NUL in the searched set; without it the view would end after
    // the quote.
    if (path.find_first_of(std::wstring_view(L"\"\0", 2)) != std::wstring_view::npos) return std::nullopt;
    std::wstring argument = L"/select,\"";
    argument += path;
    argument += L'"';
    return argument;
}

std::wstring explorer_command_line(std::wstring_view explorer_exe, std::wstring_view argument) {
    std::wstring line = L"\"";
    line += explorer_exe;
    line += L"\" ";
    line += argument;
    return line;
}

std::wstring explorer_path_in(std::wstring_view windows_folder) {
    std::wstring path(windows_folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += L"explorer.exe";
    return path;
}

}  // namespace tavrin
