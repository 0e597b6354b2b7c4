// The application a copy is attributed to: the program of the foreground window at the time of
// the call (the clipboard owner is not consulted).
#include "base/handles_clipboard_win.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {

namespace {

constexpr DWORD image_name_units = 1024;

std::string program_of_process(DWORD process_id) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return {};
    wchar_t buffer[image_name_units] = {};
    DWORD units = image_name_units;
    if (QueryFullProcessImageNameW(process.get(), 0, buffer, &units) == FALSE) return {};
    return program_file_stem(wide_to_utf8(std::wstring_view(buffer, units)));
}

}  // namespace

std::string windows_source_app(SourceAppCache* cache) {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return {};
    DWORD process_id = 0;
    GetWindowThreadProcessId(foreground, &process_id);
    if (cache == nullptr) return program_of_process(process_id);
    // While the window lives its process does, so its id can't name another program meanwhile.
    {
        std::lock_guard lock(cache->mutex);
        if (cache->window == foreground && cache->process_id == process_id && process_id != 0) return cache->name;
    }
    std::string name = program_of_process(process_id);
    std::lock_guard lock(cache->mutex);
    cache->window = foreground;
    cache->process_id = process_id;
    cache->name = name;
    return name;
}

}  // namespace tavrin
