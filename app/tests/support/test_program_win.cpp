#include "support/test_program_win.hpp"

#include <cwchar>
#include <string_view>

#include "base/handles_win.hpp"

namespace tavrin::testing {
namespace {

bool is_set_by(std::wstring_view variable, const std::vector<EnvSetting>& settings) {
    for (const EnvSetting& setting : settings) {
        if (variable.size() > setting.first.size() && variable[setting.first.size()] == L'=' &&
            _wcsnicmp(variable.data(), setting.first.c_str(), setting.first.size()) == 0)
            return true;
    }
    return false;
}

// A CREATE_UNICODE_ENVIRONMENT block: every variable, each ended by a NUL, and a NUL after them.
std::wstring environment_block(const std::vector<EnvSetting>& settings) {
    std::wstring block;
    for (const EnvSetting& setting : settings) {
        if (setting.second.empty()) continue;
        block += setting.first + L"=" + setting.second;
        block.push_back(L'\0');
    }
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* v = inherited; *v != L'\0'; v += std::wcslen(v) + 1) {
        if (is_set_by(v, settings)) continue;
        block += v;
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(inherited);
    block.push_back(L'\0');
    return block;
}

}  // namespace

std::optional<DWORD> run_test_program(const std::wstring& arguments, const std::vector<EnvSetting>& settings,
                                      std::chrono::milliseconds limit) {
    std::wstring program(MAX_PATH, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
    std::wstring command = L"\"" + program + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    std::wstring block = environment_block(settings);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup, &info))
        return std::nullopt;
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return std::nullopt;
    return code;
}

}  // namespace tavrin::testing
