#include <windows.h>

#include "base/env.hpp"
#include "child_process.hpp"

namespace tavrin::testing {
namespace {

class WinChild final : public ChildProcess {
public:
    explicit WinChild(PROCESS_INFORMATION pi) : pi_(pi) {}
    ~WinChild() override {
        kill_and_wait();
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    void kill_and_wait() override {
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, INFINITE);
    }
    bool running() override { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

private:
    PROCESS_INFORMATION pi_;
};

}  // namespace

std::unique_ptr<ChildProcess> start_self(const std::string& name, const std::string& value) {
    wchar_t exe[32768] = {};
    const DWORD n = GetModuleFileNameW(nullptr, exe, 32768);
    if (n == 0 || n >= 32768) return nullptr;
    std::wstring command_line = L"\"" + std::wstring(exe, n) + L"\"";

    ScopedEnvVar variable(name, value);  // inherited by the child
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return nullptr;
    }
    return std::make_unique<WinChild>(pi);
}

}  // namespace tavrin::testing
