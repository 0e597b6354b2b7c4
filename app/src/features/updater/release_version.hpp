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

// The version text names the staging folder and the manifest isn't signed, so the pre-release text is held to
// dot-separated identifiers of [0-9A-Za-z-], at most this many bytes.
inline constexpr std::size_t kMaxPreReleaseBytes = 32;

// True when `pre` is one or more non-empty identifiers of [0-9A-Za-z-] separated by single dots, no longer than
// kMaxPreReleaseBytes.
bool is_sound_pre_release(std::string_view pre);

// Three pieces of one to nine ASCII digits separated by dots, optionally "-" and a sound pre-release text. Anything
// else gives nothing.
std::optional<ReleaseVersion> parse_version(std::string_view text);

// Numbers first; a plain release orders above its pre-releases; pre-release texts compare byte by byte, with runs of
// digits compared as numbers (so beta.2 < beta.10 and beta.01 == beta.1). Returns <0, 0 or >0.
int compare_versions(const ReleaseVersion& first, const ReleaseVersion& second);

// One to three dot-separated runs of ASCII digits, each fitting 64 bits ("10.0.19041").
std::optional<std::vector<std::uint64_t>> parse_windows_version(std::string_view text);

}  // namespace tavrin
