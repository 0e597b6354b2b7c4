#include "platform/sys/explorer.hpp"

#include <windows.h>
#include <shellapi.h>

#include <fmt/format.h>

#include "base/handles_com_win.hpp"
#include "base/handles_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

namespace tavrin {

// GetSystemWindowsDirectoryW rather than GetWindowsDirectoryW: on a terminal server the latter
// may answer a private per-user folder, which holds no explorer.exe.
std::optional<std::wstring> system_windows_folder() {
    UINT capacity = MAX_PATH + 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::wstring buffer(capacity, L'\0');
        const UINT n = GetSystemWindowsDirectoryW(buffer.data(), capacity);
        if (n == 0) return std::nullopt;
        if (n < capacity) {
            buffer.resize(n);
            return buffer;
        }
        capacity = n;  // the size it needs, terminator included
    }
    return std::nullopt;
}

std::optional<StartedProcess> start_explorer_selecting(const std::filesystem::path& file) {
    const auto folder = system_windows_folder();
    if (!folder) return std::nullopt;
    const auto argument = explorer_select_argument(file.native());
    if (!argument) return std::nullopt;
    const std::wstring program = explorer_path_in(*folder);
    std::wstring command_line = explorer_command_line(program, *argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // The program is named in full: no search of the current folder or PATH for an explorer.exe.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return std::nullopt;
    }
    KernelHandle thread(info.hThread);
    return StartedProcess{KernelHandle(info.hProcess), info.dwProcessId};
}

namespace {

void open_with_default_program(const wchar_t* target) {
    // Shell extensions behind ShellExecuteW may rely on COM on this thread.
    ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void shell_open(const std::string& target) { open_with_default_program(utf8_to_wide(target).c_str()); }

void windows_shell_open_path(const std::filesystem::path& target) { open_with_default_program(target.c_str()); }

Status<std::string> windows_shell_open_folder(const std::filesystem::path& folder) {
    ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;  // the page says what went wrong, in one place
    info.lpVerb = L"open";
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return ok_unit;
    return err(fmt::format("File Explorer couldn\u2019t open {}: {}", path_to_utf8(folder),
                           os_error_words(last_os_error_text())));
}

void show_in_explorer(const std::filesystem::path& file) {
    // The handles close at once; File Explorer runs on its own.
    (void)start_explorer_selecting(file);
}

}  // namespace tavrin
