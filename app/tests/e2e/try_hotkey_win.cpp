// Test helper for the end-to-end scripts: whether a global shortcut is free, or holding one.
//   try-hotkey.exe MODS VK          registers MODS (Alt 1, Ctrl 2, Shift 4, Win 8) with the virtual key
//                                   VK for a moment; prints "free" (and releases it) or "taken"
//   try-hotkey.exe --hold MODS VK   registers it and keeps it until ended, as another program would;
//                                   prints "held", or "taken" and exits with 1
//   try-hotkey.exe --hold MODS VK FILE
//                                   the same, but lets go of it once FILE exists (looked for ten times
//                                   a second): prints "let go" and exits with 0
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool hold = argc >= 2 && std::wcscmp(argv[1], L"--hold") == 0;
    const int first = hold ? 2 : 1;
    if (argc < first + 2) return 64;
    const UINT mods = static_cast<UINT>(std::wcstoul(argv[first], nullptr, 0));
    const UINT vk = static_cast<UINT>(std::wcstoul(argv[first + 1], nullptr, 0));
    const wchar_t* let_go_file = hold && argc >= first + 3 ? argv[first + 2] : nullptr;
    if (!RegisterHotKey(nullptr, 1, mods | MOD_NOREPEAT, vk)) {
        std::printf("taken\n");
        return hold ? 1 : 0;
    }
    if (!hold) {
        UnregisterHotKey(nullptr, 1);
        std::printf("free\n");
        return 0;
    }
    std::printf("held\n");
    std::fflush(stdout);
    MSG message;
    if (let_go_file == nullptr) {
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        }
        return 0;
    }
    while (GetFileAttributesW(let_go_file) == INVALID_FILE_ATTRIBUTES) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    UnregisterHotKey(nullptr, 1);
    std::printf("let go\n");
    std::fflush(stdout);
    return 0;
}
