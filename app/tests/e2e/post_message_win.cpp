// Test helper for the end-to-end scripts, run under the same environment as the program:
//   post-message.exe MESSAGE [TIMEOUT_MS [WPARAM [LPARAM]]]
//                                           waits for this instance's shell window, prints the
//                                           owner's process id, posts MESSAGE (0: post nothing)
//                                           with WPARAM and LPARAM (default 0); exit 0, or 2 when no
//                                           window appeared in time
//   post-message.exe --data-dir             prints the data folder
//   post-message.exe --desktop              prints the handle of the desktop window
//   post-message.exe --foreground           prints the title of the foreground window and of the
//                                           window with the keyboard focus, one per line
//   post-message.exe --close TITLE          asks the top-level window of that title to close
//                                           (WM_CLOSE); exit 2 when there is none
//   post-message.exe --edit-text TITLE      prints the text of the edit control in the top-level
//                                           window of that title (Notepad's); exit 2 when there is
//                                           none
//   post-message.exe --theme-changed        tells every top-level window that the light or dark
//                                           setting changed, as Windows does: WM_SETTINGCHANGE
//                                           with "ImmersiveColorSet", sent to all of them
//   post-message.exe --to CLASS MESSAGE [WPARAM [LPARAM]]
//                                           posts MESSAGE to every window of that class (top-level
//                                           and message-only) of the process that owns this
//                                           instance's shell window; prints how many; exit 2 when
//                                           there is none, 1 when a post failed
//   post-message.exe --on FILE MESSAGE [TIMEOUT_MS]
//                                           started ahead: posts MESSAGE to this instance's shell
//                                           window as soon as FILE exists (the script makes it), so
//                                           the post doesn't wait for a program start; exit 2 when
//                                           FILE or the window didn't appear in time
//   post-message.exe --copy TEXT RTF HTML   copies as another program does: TEXT as CF_UNICODETEXT,
//                                           RTF as "Rich Text Format", HTML as "HTML Format"; exit 1
//                                           when the clipboard didn't take them
//   post-message.exe --flood CLASS          posts to every such window each system message whose
//                                           wParam or lParam the system fills with an address,
//                                           with lParam 0, then 1; prints "N windows, P posted,
//                                           R refused; let through: IDS" (refused: the system
//                                           wouldn't post it);
//                                           exit 2 when there is none
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "features/shell/shell_ids.hpp"
#include "platform/folders/folders.hpp"

namespace {

struct ClassSearch {
    std::wstring klass;
    DWORD process = 0;
    std::vector<HWND> found;
};

bool of_search(HWND window, const ClassSearch& search) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[256] = {};
    return owner == search.process && GetClassNameW(window, name, 256) > 0 && search.klass == name;
}

// Every window of the class in the process: top-level ones, and message-only ones, which only
// FindWindowEx under HWND_MESSAGE lists.
std::vector<HWND> windows_of_class(const std::wstring& klass, DWORD process) {
    ClassSearch search{klass, process, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<ClassSearch*>(param);
            if (of_search(window, s)) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, klass.c_str(), nullptr)) != nullptr;) {
        if (of_search(window, search)) search.found.push_back(window);
    }
    return search.found;
}

// The messages, as the Windows headers number them; WM_DEVICECHANGE with an event that carries a
// header (DBT_DEVICEREMOVECOMPLETE).
struct Pointered {
    UINT message;
    WPARAM wparam;
};
constexpr Pointered kPointered[] = {
    {0x0001, 0},  // WM_CREATE
    {0x000C, 0},  // WM_SETTEXT
    {0x000D, 64}, // WM_GETTEXT
    {0x001A, 0},  // WM_SETTINGCHANGE
    {0x001B, 0},  // WM_DEVMODECHANGE
    {0x0024, 0},  // WM_GETMINMAXINFO
    {0x002B, 0},  // WM_DRAWITEM
    {0x002C, 0},  // WM_MEASUREITEM
    {0x002D, 0},  // WM_DELETEITEM
    {0x0039, 0},  // WM_COMPAREITEM
    {0x0046, 0},  // WM_WINDOWPOSCHANGING
    {0x0047, 0},  // WM_WINDOWPOSCHANGED
    {0x004A, 0},  // WM_COPYDATA
    {0x004E, 0},  // WM_NOTIFY
    {0x0053, 0},  // WM_HELP
    {0x007C, 0},  // WM_STYLECHANGING
    {0x007D, static_cast<WPARAM>(-16)},  // WM_STYLECHANGED, GWL_STYLE
    {0x0081, 0},  // WM_NCCREATE
    {0x0083, 1},  // WM_NCCALCSIZE
    {0x0087, 0},  // WM_GETDLGCODE
    {0x0213, 0},  // WM_NEXTMENU
    {0x0214, 0},  // WM_SIZING
    {0x0216, 0},  // WM_MOVING
    {0x0219, 0x8004},  // WM_DEVICECHANGE
    {0x0288, 0},  // WM_IME_REQUEST
    {0x02E0, 0x00900090},  // WM_DPICHANGED, 144 dpi
    {0x02E4, 144},  // WM_GETDPISCALEDSIZE
    {0x0309, 0},  // WM_PAINTCLIPBOARD
    {0x030B, 0},  // WM_SIZECLIPBOARD
    {0x030C, 64},  // WM_ASKCBFORMATNAME
};

// One entry onto the open clipboard.
bool put_on_clipboard(UINT format, const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr) return false;
    void* data = GlobalLock(block);
    if (data != nullptr) {
        std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(block);
        if (SetClipboardData(format, block) != nullptr) return true;
    }
    GlobalFree(block);
    return false;
}

// The text with its RTF and HTML flavours, from a window of this process, as an editor copies.
int copy_rich(const wchar_t* text, const wchar_t* rtf, const wchar_t* html) {
    HWND window = CreateWindowExW(0, L"STATIC", L"copier", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    bool opened = false;
    for (int i = 0; i < 200 && !(opened = OpenClipboard(window) != FALSE); ++i) Sleep(10);
    if (!opened) return 1;
    const std::wstring wide(text);
    bool ok = EmptyClipboard() != FALSE;
    ok = put_on_clipboard(CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(wide.c_str()),
                                                      (wide.size() + 1) * sizeof(wchar_t))) && ok;
    ok = put_on_clipboard(RegisterClipboardFormatW(L"Rich Text Format"), tavrin::wide_to_utf8(rtf) + '\0') && ok;
    ok = put_on_clipboard(RegisterClipboardFormatW(L"HTML Format"), tavrin::wide_to_utf8(html) + '\0') && ok;
    CloseClipboard();
    DestroyWindow(window);
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    const std::wstring mode = argv[1];
    if (mode == L"--on" && argc > 3) {
        const UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
        const DWORD timeout = argc > 4 ? std::wcstoul(argv[4], nullptr, 10) : 60000;
        const ULONGLONG deadline = GetTickCount64() + timeout;
        while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount64() >= deadline) return 2;
            Sleep(5);
        }
        const std::wstring klass = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
        const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
        HWND window = FindWindowW(klass.c_str(), title.c_str());
        if (window == nullptr) return 2;
        return PostMessageW(window, message, 0, 0) ? 0 : 1;
    }
    if ((mode == L"--to" && argc > 3) || (mode == L"--flood" && argc > 2)) {
        const std::wstring shell_class = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
        const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
        HWND shell = FindWindowW(shell_class.c_str(), title.c_str());
        if (shell == nullptr) return 2;
        DWORD process = 0;
        GetWindowThreadProcessId(shell, &process);
        if (mode == L"--flood") {
            const std::vector<HWND> windows = windows_of_class(argv[2], process);
            int posted = 0;
            int refused = 0;
            std::string kinds;  // the messages the system let through
            for (HWND window : windows) {
                for (LPARAM lparam : {LPARAM{0}, LPARAM{1}}) {
                    for (const Pointered& p : kPointered) {
                        const bool sent = PostMessageW(window, p.message, p.wparam, lparam) != FALSE;
                        (sent ? posted : refused) += 1;
                        char id[16];
                        std::snprintf(id, sizeof id, " 0x%04X", p.message);
                        if (sent && window == windows.front() && lparam == 0) kinds += id;
                    }
                }
            }
            std::printf("%zu windows, %d posted, %d refused; let through:%s\n", windows.size(), posted, refused,
                        kinds.c_str());
            return windows.empty() ? 2 : 0;
        }
        const UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
        const WPARAM wparam = argc > 4 ? static_cast<WPARAM>(std::wcstoull(argv[4], nullptr, 0)) : 0;
        const LPARAM lparam = argc > 5 ? static_cast<LPARAM>(std::wcstoll(argv[5], nullptr, 0)) : 0;
        const std::vector<HWND> windows = windows_of_class(argv[2], process);
        std::printf("%zu\n", windows.size());
        if (windows.empty()) return 2;
        bool all = true;
        for (HWND window : windows) all = PostMessageW(window, message, wparam, lparam) != FALSE && all;
        return all ? 0 : 1;
    }
    if (mode == L"--copy" && argc > 4) return copy_rich(argv[2], argv[3], argv[4]);
    if (std::wstring(argv[1]) == L"--data-dir") {
        std::printf("%s\n", tavrin::path_to_utf8(tavrin::data_dir()).c_str());
        return 0;
    }
    if (std::wstring(argv[1]) == L"--desktop") {
        std::printf("%p\n", static_cast<void*>(GetDesktopWindow()));
        return 0;
    }
    if (std::wstring(argv[1]) == L"--foreground") {
        const HWND front = GetForegroundWindow();
        // The focus belongs to the foreground window's thread: ask it from there.
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        const DWORD thread = front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0;
        const HWND focus = thread != 0 && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
        for (HWND window : {front, focus}) {
            wchar_t title[256] = {};
            if (window != nullptr) GetWindowTextW(window, title, 256);
            std::printf("%s\n", window == nullptr ? "<none>" : tavrin::wide_to_utf8(title).c_str());
        }
        return 0;
    }
    if (std::wstring(argv[1]) == L"--close" && argc > 2) {
        HWND window = FindWindowW(nullptr, argv[2]);
        if (window == nullptr) return 2;
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (std::wstring(argv[1]) == L"--edit-text" && argc > 2) {
        HWND window = FindWindowW(nullptr, argv[2]);
        HWND edit = window != nullptr ? FindWindowExW(window, nullptr, L"Edit", nullptr) : nullptr;
        if (edit == nullptr) return 2;
        std::wstring text(4096, L'\0');
        DWORD_PTR length = 0;
        if (SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                                SMTO_ABORTIFHUNG, 5000, &length) == 0)
            return 1;
        text.resize(std::min<std::size_t>(length, text.size()));
        std::printf("%s\n", tavrin::wide_to_utf8(text).c_str());
        return 0;
    }
    if (std::wstring(argv[1]) == L"--theme-changed") {
        static const wchar_t kArea[] = L"ImmersiveColorSet";
        DWORD_PTR answer = 0;
        return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kArea),
                                   SMTO_ABORTIFHUNG, 5000, &answer) != 0
                   ? 0
                   : 1;
    }
    const UINT message = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
    const DWORD timeout = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 10000;
    const WPARAM wparam = argc > 3 ? static_cast<WPARAM>(std::wcstoull(argv[3], nullptr, 0)) : 0;
    const LPARAM lparam = argc > 4 ? static_cast<LPARAM>(std::wcstoll(argv[4], nullptr, 0)) : 0;
    const std::wstring klass = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
    const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        if (HWND window = FindWindowW(klass.c_str(), title.c_str())) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            std::printf("%lu\n", static_cast<unsigned long>(pid));
            std::fflush(stdout);
            if (message != 0 && !PostMessageW(window, message, wparam, lparam)) return 1;
            return 0;
        }
        if (GetTickCount64() >= deadline) return 2;
        Sleep(100);
    }
}
