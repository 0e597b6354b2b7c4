// Opening files and addresses with their default programs, and showing a file selected in
// File Explorer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/handles_win.hpp"
#endif

namespace tavrin {

// File Explorer's argument for `path`: /select, directly followed by the path in double quotes.
// None when the path holds a double quote or a NUL, which would end the quoted path early and
// let the rest pass as further arguments.
std::optional<std::wstring> explorer_select_argument(std::wstring_view path);

// The full command line for CreateProcessW: the quoted program, one space and the argument.
std::wstring explorer_command_line(std::wstring_view explorer_exe, std::wstring_view argument);

// explorer.exe in the given Windows folder, with exactly one separator between the two.
std::wstring explorer_path_in(std::wstring_view windows_folder);

// Opens a file, folder or address (UTF-8 text) with its default program, through the Windows Shell
// (ShellExecuteW; not our shell thread). Failures are ignored.
// (Windows only.)
void shell_open(const std::string& target);
// The same for a path, which reaches Windows without a round trip through UTF-8.
void windows_shell_open_path(const std::filesystem::path& target);
// Opens a folder in File Explorer; the error is "File Explorer couldn’t open {folder}: " and the
// system's words. (Windows only.)
Status<std::string> windows_shell_open_folder(const std::filesystem::path& folder);

// Starts File Explorer from the Windows folder with the file selected; nothing is waited for and
// failures are ignored. (Windows only.)
void show_in_explorer(const std::filesystem::path& file);

#ifdef _WIN32
// File Explorer's start, with the new process kept for callers that want it (tests end it).

// The system's Windows folder (GetSystemWindowsDirectoryW); none when Windows can't say.
std::optional<std::wstring> system_windows_folder();

struct StartedProcess {
    KernelHandle process;
    DWORD id = 0;
};

// Starts explorer.exe from the Windows folder with /select,"file". None when the folder is
// unknown, the path can't be quoted or the start fails.
std::optional<StartedProcess> start_explorer_selecting(const std::filesystem::path& file);
#endif

}  // namespace tavrin
