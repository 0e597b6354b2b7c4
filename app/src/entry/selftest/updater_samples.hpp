// The release manifests the updater's self-test checks start from. Pure, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/updater/manifest.hpp"
#include "features/updater/release_signing.hpp"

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

// A zip of the entries, stored rather than deflated (a program is megabytes, and the checks are
// about the archive's shape); empty when it can't be written.
std::string stored_zip(std::vector<ZipEntry> entries);

// A release zip holding `program` under the program's file name, signed with a key made for this
// call, its manifest (1.0.1, 202612111200, with the zip's size and SHA-256) and the key's public
// half in Base64. The program never holds a signing secret, not even a test one.
struct SignedReleaseSample {
    std::string zip;
    Manifest manifest;
    std::string public_key;
};
SignedReleaseSample signed_release_sample(std::string_view program);

}  // namespace tavrin
