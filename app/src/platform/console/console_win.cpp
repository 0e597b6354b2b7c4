#include "platform/console/console.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/text.hpp"

namespace tavrin {
namespace {

HANDLE stdout_handle() {
    static const HANDLE handle = [] {
        // A redirected standard output (pipe or file) is inherited even by a GUI program; only
        // without one is the parent's console worth attaching to.
        HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        if (h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) return h;
        AttachConsole(ATTACH_PARENT_PROCESS);
        h = GetStdHandle(STD_OUTPUT_HANDLE);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) return h;
        h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        return h;  // INVALID_HANDLE_VALUE when there is no console: writes then fail quietly
    }();
    return handle;
}

}  // namespace

void console_write(std::string_view utf8) {
    HANDLE h = stdout_handle();
    if (h == nullptr || h == INVALID_HANDLE_VALUE || utf8.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        // A console wants UTF-16 to show non-ASCII text whatever its code page.
        const std::wstring wide = utf8_to_wide(utf8);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    size_t offset = 0;
    while (offset < utf8.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(utf8.size() - offset, 1u << 20));
        if (!WriteFile(h, utf8.data() + offset, chunk, &written, nullptr) || written == 0) return;
        offset += written;
    }
}

}  // namespace tavrin
