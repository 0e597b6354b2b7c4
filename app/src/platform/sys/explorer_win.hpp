// File Explorer's start, with the new process kept for callers that want it (tests end it).
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/handles_win.hpp"

namespace tavrin {

// The system's Windows folder (GetSystemWindowsDirectoryW); none when Windows can't say.
std::optional<std::wstring> system_windows_folder();

struct StartedProcess {
    KernelHandle process;
    DWORD id = 0;
};

// Starts explorer.exe from the Windows folder with /select,"file". None when the folder is
// unknown, the path can't be quoted or the start fails.
std::optional<StartedProcess> start_explorer_selecting(const std::filesystem::path& file);

}  // namespace tavrin
