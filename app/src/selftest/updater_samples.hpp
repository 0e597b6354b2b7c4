// The release manifests the updater's self-test checks start from. Pure, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "updater/manifest.hpp"

namespace tavrin {

// Base64 of 64 bytes of 7: the shape of a signature, which never verifies.
std::string placeholder_signature();

// A release of `version` (five characters, like "1.0.1") and `build` for x64 on Windows
// 10.0.19041, with its zip at "/apps/{slug}/{version}/{slug}-{version}.zip", size 5 and a
// SHA-256 of "ab" 32 times.
Manifest sample_release_manifest(std::string_view slug, std::string_view signature, std::string_view version,
                                 std::uint64_t build);

// "latest.json" of release 1.0.1 (202612111200) as a site would publish it, with a blank note and
// two members the manifest doesn't know ("displayName", "future").
std::string sample_manifest_text();

}  // namespace tavrin
