// Test helper for the end-to-end scripts: whether a global shortcut is free, or holding one.
//   try-hotkey.exe MODS VK          registers MODS (Alt 1, Ctrl 2, Shift 4, Win 8) with the virtual key
//                                   VK for a moment; prints "free" (and releases it) or "taken"
//   try-hotkey.exe --hold MODS VK   registers it and keeps it until ended, as another program would;
//                                   prints "held", or "taken" and exits with 1
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool hold = argc >= 2 && std::wcscmp(argv[1], L"--hold") == 0;
    const int first = hold ? 2 : 1;
    if (argc < first + 2) return 64;
    const UINT mods = static_cast<UINT>(std::wcstoul(argv[first], nullptr, 0));
    const UINT vk = static_cast<UINT>(std::wcstoul(argv[first + 1], nullptr, 0));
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
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
    return 0;
}
