/*
 * Makes and removes links for tests, through Windows calls or, under Wine, the host's ln and rm.
 * For those tools paths are first turned into Unix names, and the result is then polled for, as
 * the tool may still be at work when the wait for its process ends. ScopedLinks keeps the path of
 * each successful make and passes it to remove_symlink on destruction.
 */
#include "support/links_win.hpp"

#include <windows.h>

#include "base/handles_win.hpp"
#include "base/text.hpp"

namespace tavrin::testing {

namespace {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// Windows gives the attributes of the link itself here, so a link whose target is gone still
// counts.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool make_link_with_host_ln(const std::wstring& link, const std::wstring& target) {
    const std::string unix_target = wine_unix_name(target);
    const std::string unix_link = wine_unix_name(link);
    if (unix_target.empty() || unix_link.empty()) return false;
    run_host_tool(L"Z:\\bin\\ln", {"-s", unix_target, unix_link});
    // Looks up to 50 times, 100 ms apart, so a link that never shows up costs about five seconds.
    for (int i = 0; i < 50 && !exists(link); ++i) Sleep(100);
    return exists(link);
}

}  // namespace

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::string wine_unix_name(const std::wstring& path) {
    using UnixNameFn = char*(CDECL*)(const wchar_t*);
    // Only Wine exports this function, so it is looked up at run time; on Windows the lookup gives
    // null and the name stays empty.
    const auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return {};
    char* name = unix_name(path.c_str());
    std::string text = name != nullptr ? name : "";
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    if (name != nullptr) HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool is_link_on_host(const std::string& unix_path) {
    const std::wstring z = L"Z:" + utf8_to_wide(unix_path);
    WIN32_FIND_DATAW data{};
    FindHandle search(FindFirstFileExW(z.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return search.valid();
}

bool run_host_tool(const std::wstring& program, const std::vector<std::string>& args) {
    std::wstring command = program;
    // With "-s", "/a" and "/b" the line becomes the program, then "-s" "/a" "/b", each in its own
    // quotes.
    for (const auto& arg : args) command += L" \"" + utf8_to_wide(arg) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return false;
    }
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
    // True means the process ended within ten seconds; its exit code isn't read, so callers look
    // at the file system for the outcome.
    return WaitForSingleObject(process.get(), 10000) == WAIT_OBJECT_0;
}

bool make_symlink(const std::wstring& link, const std::wstring& target, bool directory) {
    const DWORD flags = (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && exists(link)) return true;
    return under_wine() && make_link_with_host_ln(link, target);
}

bool remove_symlink(const std::wstring& link) {
    if (under_wine()) {
        // Wine's own removal would look through the link; the host's rm runs on its own, so wait
        // until the link is gone.
        const std::string unix_link = wine_unix_name(link);
        run_host_tool(L"Z:\\bin\\rm", {"-f", unix_link});
        for (int i = 0; i < 50 && is_link_on_host(unix_link); ++i) Sleep(100);
        return !is_link_on_host(unix_link);
    }
    // A link to a folder goes with RemoveDirectoryW, which fails on a link to a file; that one is
    // left to DeleteFileW.
    if (exists(link) && !RemoveDirectoryW(link.c_str())) DeleteFileW(link.c_str());
    return !exists(link);
}

ScopedLinks::~ScopedLinks() {
    for (const std::filesystem::path& link : links_) remove_symlink(link.native());
}

bool ScopedLinks::make(const std::filesystem::path& link, const std::filesystem::path& target, bool folder) {
    if (!make_symlink(link.native(), target.native(), folder)) return false;
    // A failed make records nothing, so the destructor leaves that path alone.
    links_.push_back(link);
    return true;
}

bool make_hard_link(const std::filesystem::path& link, const std::filesystem::path& target) {
    return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE && exists(link.native());
}

}  // namespace tavrin::testing
