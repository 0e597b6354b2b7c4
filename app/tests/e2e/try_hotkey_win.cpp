// Test helper for the end-to-end scripts: whether a global shortcut is free.
//   try-hotkey.exe MODS VK   registers MODS (Alt 1, Ctrl 2, Shift 4, Win 8) with the virtual key
//                            VK for a moment; prints "free" (and releases it) or "taken"
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 64;
    const UINT mods = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
    const UINT vk = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    if (RegisterHotKey(nullptr, 1, mods | MOD_NOREPEAT, vk)) {
        UnregisterHotKey(nullptr, 1);
        std::printf("free\n");
    } else {
        std::printf("taken\n");
    }
    return 0;
}
