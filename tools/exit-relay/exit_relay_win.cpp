// Runs the program its command line names and ends with the exit code Windows recorded for it.
//
//   wine exit-relay.exe PROGRAM [ARGS...]      (tools/wine-run puts it in front of every program)
//
// Wine ends a process's Unix side with SIGKILL when it is still tearing down a second after its last
// Windows thread ended: a process that drew with the GL driver, on a busy machine, then reaches the
// shell as 137 although it ended with its own code. This small console program outlives the one it
// starts and passes that code on. The program gets our standard handles and the rest of our command
// line as it was written.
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

int wmain() {
    std::wstring command = arguments_after_own_name(GetCommandLineW());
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
