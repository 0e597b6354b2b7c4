// Release versions as the update feed writes them, and the Windows version a release needs. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// MAJOR.MINOR.PATCH with an optional pre-release text (everything after the first hyphen).
struct ReleaseVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::optional<std::string> pre;  // never empty when present

    friend bool operator==(const ReleaseVersion&, const ReleaseVersion&) = default;
};

// Three pieces of one to nine ASCII digits separated by dots, optionally followed by "-" and a
// non-empty pre-release text of any bytes ("1.0.0-beta+5", "1.1.0-rc_1"). Anything else gives
// nothing. The text is the manifest's, unsigned: it may name nothing on disk as it is
// (staging_folder_name makes a folder name of it).
std::optional<ReleaseVersion> parse_version(std::string_view text);

// Numbers first; a plain release orders above its pre-releases; pre-release texts compare byte by byte, with runs of
// digits compared as numbers (so beta.2 < beta.10 and beta.01 == beta.1). Returns <0, 0 or >0.
int compare_versions(const ReleaseVersion& first, const ReleaseVersion& second);

// One to three dot-separated runs of ASCII digits, each fitting 64 bits ("10.0.19041").
std::optional<std::vector<std::uint64_t>> parse_windows_version(std::string_view text);

}  // namespace tavrin
