// The application a copy is attributed to: the program of the foreground window at the time of
// the call (the clipboard owner is not consulted).
#include "base/handles_clipboard_win.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {

namespace {

constexpr DWORD image_name_units = 1024;

}  // namespace

std::string windows_source_app() {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return {};
    DWORD process_id = 0;
    GetWindowThreadProcessId(foreground, &process_id);
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return {};
    wchar_t buffer[image_name_units] = {};
    DWORD units = image_name_units;
    if (QueryFullProcessImageNameW(process.get(), 0, buffer, &units) == FALSE) return {};
    return program_file_stem(wide_to_utf8(std::wstring_view(buffer, units)));
}

}  // namespace tavrin
