// Symbolic links for the tests of code that must never reach through one, and what else the tests
// ask of the Wine they may run under. Wine 8 answers CreateSymbolicLinkW with success and makes
// nothing, but shows a Unix symbolic link as a reparse point: there a link is made, and removed,
// with the host's ln and rm.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::testing {

// Whether the tests run under Wine, for the checks whose answer differs there.
bool under_wine();

// The Unix name of a Windows path under Wine; empty elsewhere.
std::string wine_unix_name(const std::wstring& path);

// Runs a host program under Wine (e.g. Z:\bin\ln) with the arguments quoted, and waits for it.
bool run_host_tool(const std::wstring& program, const std::vector<std::string>& args);

// Whether a Unix path names a link (dangling ones included), asked through Wine's Z: drive.
bool is_link_on_host(const std::string& unix_path);

// A symbolic link `link` to `target`; false when this system can't make one.
bool make_symlink(const std::wstring& link, const std::wstring& target, bool directory);

// Removes a link make_symlink made, never what it leads to; false when it is still there.
bool remove_symlink(const std::wstring& link);

// Symbolic links made for one test, removed at its end (the scratch folder's removal would look
// through them).
class ScopedLinks {
public:
    ScopedLinks() = default;
    ~ScopedLinks();
    ScopedLinks(const ScopedLinks&) = delete;
    ScopedLinks& operator=(const ScopedLinks&) = delete;

    // make_symlink; false when this system can't make one.
    bool make(const std::filesystem::path& link, const std::filesystem::path& target, bool folder = false);

private:
    std::vector<std::filesystem::path> links_;
};

// A second name `link` of the file `target` (a hard link); false when this system can't make one.
bool make_hard_link(const std::filesystem::path& link, const std::filesystem::path& target);

}  // namespace tavrin::testing
