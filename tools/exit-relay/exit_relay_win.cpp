// Runs the program its command line names and ends with the exit code Windows recorded for it.
//
//   wine exit-relay.exe PROGRAM [ARGS...]      (tools/wine-run puts it in front of every program)
//
// Wine ends a process's Unix side with SIGKILL when it is still tearing down a second after its last
// Windows thread ended: a process that drew with the GL driver, on a busy machine, then reaches the
// shell as 137 although it ended with its own code. This small console program outlives the one it
// starts and passes that code on. The program gets our standard handles and the rest of our command
// line as it was written.
//
//   wine exit-relay.exe --hold-desktop        (tools/wine-session, once a session)
//
// joins the session's desktop, prints "held" and stays until the session's server ends it. Windows
// keeps a session's desktop as long as the session; Wine closes it a second after its last program
// left and makes a new one for the next. A program that joined the old one just as it closed was lost
// to every later one: its windows were on a desktop no other program could open, so a helper looking
// for them found none. With a member that stays, the desktop stays too.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Our command line after our own name and the blanks that follow it.
const wchar_t* arguments_after_own_name(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

HANDLE inheritable_std_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return handle;
}

}  // namespace

// Only this mode loads user32: a relay that joined the desktop would hold it only while its program
// runs, and change nothing.
int hold_desktop() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    using DesktopWindow = HWND(WINAPI*)();
    const auto desktop_window =
        user32 != nullptr ? reinterpret_cast<DesktopWindow>(GetProcAddress(user32, "GetDesktopWindow")) : nullptr;
    // Loading user32 makes this thread a member of the desktop; asking for its window starts the desktop
    // if it has none yet.
    if (desktop_window == nullptr || desktop_window() == nullptr) {
        std::fputs("exit-relay: no desktop to hold\n", stderr);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

int wmain() {
    std::wstring command = arguments_after_own_name(GetCommandLineW());
    if (command == L"--hold-desktop") return hold_desktop();
    if (command.empty()) {
        std::fputs("usage: exit-relay PROGRAM [ARGS...]\n", stderr);
        return 64;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_std_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable_std_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable_std_handle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "exit-relay: couldn't start the program (error %lu)\n", GetLastError());
        return 126;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
