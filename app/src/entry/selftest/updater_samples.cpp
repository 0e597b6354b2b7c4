/*
 * Builds updater test data at two levels. sample_release_manifest fills in fixed values that
 * describe no actual archive, while signed_release_sample takes that manifest and replaces its
 * size and hash with those of a zip it has just built and signed. sample_manifest_text gives
 * similar data as JSON, for checks that start from text.
 */
#include "entry/selftest/updater_samples.hpp"

#include <fmt/format.h>

#include "base/base64.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/update_rules.hpp"

namespace tavrin {

// 64 bytes encode to 88 Base64 characters, the last two being "==" padding.
std::string placeholder_signature() { return base64_encode(std::string(64, '\x07')); }

Manifest sample_release_manifest(std::string_view slug, std::string_view signature, std::string_view version,
                                 std::uint64_t build) {
    Manifest m;
    m.app = std::string(kReleaseAppName);
    m.version = std::string(version);
    m.build = build;
    m.minimum_system_version = "10.0.19041";
    m.architectures = {std::string(kReleaseArchitecture)};
    m.url = fmt::format("/apps/{}/{}/{}-{}.zip", slug, version, slug, version);
    m.size = 5;
    // Two characters 32 times give the 64 hex digits of a SHA-256.
    for (int i = 0; i < 32; ++i) m.sha256 += "ab";
    m.signature = std::string(signature);
    return m;
}

std::string stored_zip(std::vector<ZipEntry> entries) {
    for (ZipEntry& e : entries) e.deflate = false;
    auto made = write_zip(entries);
    return made ? std::move(made).value() : std::string();
}

SignedReleaseSample signed_release_sample(std::string_view program) {
    const SigningKey key = make_signing_key();
    SignedReleaseSample sample;
    sample.zip = stored_zip({ZipEntry{std::string(kProgramFileName), std::string(program)}});
    // The signature covers the zip's bytes, so the zip must be complete by now; the two lines
    // below overwrite the sample's size 5 and "ab" hash.
    sample.manifest = sample_release_manifest(kProductSlug, sign_base64(key, sample.zip), "1.0.1", 202612111200);
    sample.manifest.size = sample.zip.size();
    sample.manifest.sha256 = sha256_hex(sample.zip);
    sample.public_key = public_key_base64(key);
    return sample;
}

std::string sample_manifest_text() {
    std::string sha;
    for (int i = 0; i < 32; ++i) sha += "f0";
    // Doubled braces come out as single ones, and {0} is the slug, used twice in the URL.
    return fmt::format(
        R"({{"app":"ClipboardManager","displayName":"Tavrin Clipboard Manager","version":"1.0.1",)"
        R"("build":202612111200,"minimumSystemVersion":"10.0.19041","architectures":["x64"],)"
        R"("url":"/apps/{0}/1.0.1/{0}-1.0.1.zip","size":4823123,"sha256":"{1}","signature":"{2}",)"
        R"("publishedAt":"2026-12-11T12:00:00Z","notes":["Faster opening"," "],"critical":false,"future":1}})",
        kProductSlug, sha, placeholder_signature());
}

}  // namespace tavrin
