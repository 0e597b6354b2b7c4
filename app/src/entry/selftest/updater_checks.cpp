// Group "Updates": the updater's manifest, version and address rules, without a network and
// without the update cache folder.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/updater_samples.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/manifest.hpp"
#include "features/updater/release_signing.hpp"
#include "features/updater/release_version.hpp"
#include "features/updater/update_rules.hpp"
#include "platform/version/version.hpp"

namespace tavrin {

namespace {

// Every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text. Without that, putting quotes around the build
    // number would find the number again inside its own replacement and never end. from must not
    // be empty, since an empty text matches everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The made-up running program that the manifests below are judged against, so those results don't
// depend on this build or this computer.
const RunningVersion kTestRunning{"1.0.0", 202612101200, {10, 0, 19045}};

std::string describe(const ManifestVerdict& verdict) {
    if (const auto* offer = std::get_if<ApplicableUpdate>(&verdict))
        return fmt::format("offered, from {}", debug_quoted(offer->download_url));
    if (std::holds_alternative<UpToDate>(verdict)) return "not offered: up to date";
    // The third case is taken by std::get, which throws if the verdict ever holds something else.
    // The name is qualified to reach the overloads of tavrin itself and not those of this unnamed
    // namespace.
    return fmt::format("refused: {}", tavrin::describe(std::get<UpdateError>(verdict)));
}

// An offer and an up-to-date verdict both give no kind, and an empty optional equals no kind, so
// comparing the result with the expected kind fails unless the manifest was refused.
std::optional<UpdateErrorKind> error_kind(const ManifestVerdict& verdict) {
    if (const auto* e = std::get_if<UpdateError>(&verdict)) return e->kind;
    return std::nullopt;
}

std::string describe_kind(const std::optional<UpdateErrorKind>& kind) {
    return kind ? fmt::format("a {} error", update_error_kind_name(*kind)) : std::string("no error");
}

std::string describe(const Status<UpdateError>& status) {
    return status ? std::string("accepted") : fmt::format("refused: {}", tavrin::describe(status.error()));
}

std::optional<UpdateErrorKind> error_kind(const Status<UpdateError>& status) {
    if (status) return std::nullopt;
    return status.error().kind;
}

bool is_up_to_date(const ManifestVerdict& verdict) { return std::holds_alternative<UpToDate>(verdict); }

ManifestVerdict offer_at_built_in_site(const Manifest& m) { return check_manifest(m, kTestRunning, kBuiltInSiteAddress); }

}  // namespace

// Follows an update from the manifest to the unpacked program. The refusal checks for offers copy
// one acceptable manifest and change one member, so a refusal can be put down to that change; the
// download checks vary one signed zip. self supplies the path, bytes and User-Agent of the program
// under test.
void run_updater_checks(CheckRun& run, const ProgramFile& self) {
    print_group_header(run, "Updates");
    const std::string text = sample_manifest_text();
    auto parsed = parse_manifest(text);
    const bool decoded = parsed && parsed->build == 202612111200 && parsed->size == 4823123 &&
                         parsed->notes == std::vector<std::string>{"Faster opening"} &&
                         format_release_date(*parsed) == "11 December 2026";
    report_check(run, "manifest decodes (unknown fields ignored)", decoded,
                 parsed ? fmt::format("read as {}", describe(*parsed))
                        : fmt::format("refused: {}", describe(parsed.error())));
    report_check(run, "manifest build must be a number",
                 !parse_manifest(replace_all(text, "202612111200", "\"202612111200\"")));
    // The trailing comma goes with the member, so the rest is still valid JSON and the missing
    // signature is what causes the refusal. The spelling has to match the sample's text, or
    // nothing would be removed and the check would fail.
    const std::string signature_member = fmt::format("\"signature\":\"{}\",", placeholder_signature());
    report_check(run, "manifest without signature is refused", !parse_manifest(replace_all(text, signature_member, "")));

    const std::string feed = manifest_address(normalize_site_address(std::string(kBuiltInSiteAddress)));
    // The second half shows that a trailing slash is dropped from a site address, so that a path
    // can be joined to it.
    report_check(run, "feed url",
                 feed == fmt::format("{}/apps/tavrin-clipboard-manager-windows/latest.json", kBuiltInSiteAddress) &&
                     normalize_site_address("http://127.0.0.1:8765/") == "http://127.0.0.1:8765",
                 feed);

    bool ordered = true;
    std::optional<ReleaseVersion> previous;
    // Each version must be greater than the one before; an equal pair fails too. beta.2 ahead of
    // beta.10 asks for comparison by number, not by text, and a pre-release comes ahead of its
    // release.
    for (std::string_view v : {"1.0.0-beta.2", "1.0.0-beta.10", "1.0.0", "1.0.1", "1.1.0", "1.10.0", "2.0.0"}) {
        const auto version = parse_version(v);
        if (!version || (previous && compare_versions(*previous, *version) >= 0)) ordered = false;
        previous = version;
    }
    report_check(run, "semantic version order", ordered);
    bool all_refused = true;
    for (std::string_view v : {"1.0", "1.0.0.0", "a.b.c", "1.0.0-", "", "v1.0.0", "1..0"})
        if (parse_version(v)) all_refused = false;
    report_check(run, "malformed versions are rejected", all_refused);

    // Higher than kTestRunning in both version and build, which an offer needs; the version cases
    // after it take one of the two away.
    const Manifest newer = sample_release_manifest(kProductSlug, placeholder_signature(), "1.0.1", 202612111200);
    const ManifestVerdict offered = offer_at_built_in_site(newer);
    const auto* offer = std::get_if<ApplicableUpdate>(&offered);
    report_check(run, "a higher version and build is offered",
                 offer && (offer->download_url.starts_with("https://") || offer->download_url.starts_with("http://")),
                 describe(offered));
    const ManifestVerdict local = check_manifest(newer, kTestRunning, "http://127.0.0.1:8765");
    const auto* local_offer = std::get_if<ApplicableUpdate>(&local);
    report_check(run, "its url is resolved against the site",
                 local_offer && local_offer->download_url ==
                                    fmt::format("http://127.0.0.1:8765/apps/{}/1.0.1/{}-1.0.1.zip", kProductSlug,
                                                kProductSlug));
    report_check(run, "a lower version is not offered",
                 is_up_to_date(offer_at_built_in_site(sample_release_manifest(kProductSlug, placeholder_signature(), "0.9.0",
                                                                              202612111200))));
    report_check(run, "the same version with a higher build is not offered",
                 is_up_to_date(offer_at_built_in_site(sample_release_manifest(kProductSlug, placeholder_signature(), "1.0.0",
                                                                              202612111200))));
    // Here the version is higher and the build lower than the running one, so a higher version
    // alone isn't enough, just as a higher build alone wasn't.
    report_check(run, "a higher version with a lower build is not offered",
                 is_up_to_date(offer_at_built_in_site(sample_release_manifest(kProductSlug, placeholder_signature(), "1.0.1",
                                                                              202612011200))));

    Manifest other_app = newer;
    other_app.app = "SomeOtherApp";
    const auto other_kind = error_kind(offer_at_built_in_site(other_app));
    report_check(run, "a release for another app is refused", other_kind == UpdateErrorKind::WrongApp,
                 describe_kind(other_kind));
    Manifest arm = newer;
    arm.architectures = {"arm64"};
    report_check(run, "a release without x64 is refused (an arm64-only one)",
                 error_kind(offer_at_built_in_site(arm)) == UpdateErrorKind::Architecture);
    bool only_relative = true;
    // The four are a full address even at the right site, another host, a host after two slashes
    // without a scheme, and a path that climbs with two dots. The first verdict other than
    // Malformed ends the loop.
    for (const std::string& url : {std::string(kBuiltInSiteAddress) + newer.url, std::string("https://example.org/x.zip"),
                                   std::string("//example.org/x.zip"), std::string("/apps/../x.zip")}) {
        Manifest m = newer;
        m.url = url;
        if (error_kind(offer_at_built_in_site(m)) != UpdateErrorKind::Malformed) {
            only_relative = false;
            break;
        }
    }
    report_check(run, "only site-relative zip urls (other hosts refused)", only_relative);
    Manifest future_windows = newer;
    future_windows.minimum_system_version = "10.0.99999";
    report_check(run, "a release for a newer Windows is refused",
                 error_kind(offer_at_built_in_site(future_windows)) == UpdateErrorKind::System);

    const std::string release_key = release_public_key();
    report_check(run, "the embedded release key is a valid Ed25519 key", release_key_usable(release_key));

    // Signed with a key made for this run.
    const SignedReleaseSample sample = signed_release_sample(self.bytes);
    const std::string& zip = sample.zip;
    const Manifest& zip_manifest = sample.manifest;
    const std::string& test_key = sample.public_key;
    const auto verified = verify_download(zip, zip_manifest, test_key);
    report_check(run, "a signed download verifies", verified.ok(), describe(verified));
    // The zip and manifest are those just checked, so the key alone makes the difference.
    report_check(run, "the release key doesn\u2019t accept the test signature",
                 error_kind(verify_download(zip, zip_manifest, release_key)) == UpdateErrorKind::Signature);
    std::string changed = zip;
    // Flipping one bit in the middle keeps the length, so the size check passes and the SHA-256
    // has to catch it.
    if (!changed.empty()) changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
    report_check(run, "a changed download is refused (SHA-256)",
                 error_kind(verify_download(changed, zip_manifest, test_key)) == UpdateErrorKind::Checksum);
    Manifest matching = zip_manifest;
    // The manifest now fits the changed bytes, but its signature was made for the original ones,
    // so the signature is what refuses them.
    matching.sha256 = sha256_hex(changed);
    report_check(run, "a changed download with a matching SHA-256 is refused (signature)",
                 error_kind(verify_download(changed, matching, test_key)) == UpdateErrorKind::Signature);
    // One byte less also changes the SHA-256, yet the expected error is Size: the size is judged
    // first. The test for empty keeps size() - 1 from wrapping around.
    const std::string_view short_zip = std::string_view(zip).substr(0, zip.empty() ? 0 : zip.size() - 1);
    report_check(run, "a short download is refused (size)",
                 error_kind(verify_download(short_zip, zip_manifest, test_key)) == UpdateErrorKind::Size);
    auto unpacked = unpack_program(zip);
    report_check(run, "the exe comes out of the zip unchanged", unpacked && *unpacked == self.bytes,
                 unpacked ? std::string("it came out changed") : describe(unpacked.error()));
    bool refused = true;
    // The first zip has the program's bytes under another name; the second has the expected entry
    // plus one more file.
    for (const std::string& other : {stored_zip({ZipEntry{"clipboard manager.exe", self.bytes}}),
                                     stored_zip({ZipEntry{std::string(kProgramFileName), self.bytes},
                                             ZipEntry{"readme.txt", "hi"}})}) {
        const auto r = unpack_program(other);
        if (r || r.error().kind != UpdateErrorKind::Archive) {
            refused = false;
            break;
        }
    }
    report_check(run, "a zip with another file name or more files is refused", refused);

    // What the build's own constants say, not a copy of them.
    const std::optional<std::string> file_version = read_file_version(self.path);
    report_check(run, "this exe\u2019s version resource reads back", file_version == version_text(),
                 fmt::format("{}, expected {}", debug_optional_text(file_version), version_text()));
    // The Windows version is left empty because only the version and build go into the manifest.
    const RunningVersion built = this_program({});
    const Manifest announced =
        sample_release_manifest(kProductSlug, placeholder_signature(), built.version, built.build);
    const auto exe_check = check_unpacked_program(self.bytes, file_version, announced);
    report_check(run, "the exe check takes the announced version", exe_check.ok(), describe(exe_check));
    Manifest next_build = announced;
    // Only the announced build changes; the exe and its version text stay the same, so a build
    // that is off by one has to be noticed.
    ++next_build.build;
    report_check(run, "the exe check refuses another build",
                 error_kind(check_unpacked_program(self.bytes, file_version, next_build)) == UpdateErrorKind::Archive);
    // Without a User-Agent this check is left out, not failed. Windows 11 also reports major
    // version 10, so the prefix fits both.
    if (self.user_agent) {
        report_check(run, "the User-Agent names the app and Windows",
                     self.user_agent->starts_with(fmt::format("ClipboardManager/{} (Windows 10.", kVersion)),
                     *self.user_agent);
    }
}

}  // namespace tavrin
