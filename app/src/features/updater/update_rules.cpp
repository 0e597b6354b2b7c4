#include "features/updater/update_rules.hpp"

#include <charconv>

#include "base/base64.hpp"
#include "base/env.hpp"
#include "base/text.hpp"
#include "features/updater/release_version.hpp"
#include "platform/version/version.hpp"

namespace tavrin {
namespace {

// Addresses may run long; they get more room than the other texts.
std::string shown_address(std::string_view url) { return manifest_text_for_display(url, 2 * kManifestTextShown); }

std::string_view strip_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < needle.size() && same; ++k) same = lower_ascii(text[i + k]) == needle[k];
        if (same) return true;
    }
    return false;
}

bool has_control_or_space(std::string_view text) {
    while (!text.empty()) {
        Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        char32_t c = step.scalar;
        if (c <= 31 || (c >= 127 && c <= 159) || is_white_space(c)) return true;
    }
    return false;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool release_information_complete(const Manifest& m) {
    std::optional<std::string> signature = base64_decode(m.signature);
    if (!signature || signature->size() != 64) return false;
    if (m.size < 1 || m.size > kMaxReleaseSize) return false;
    if (m.sha256.size() != 64) return false;
    for (char c : m.sha256) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

UpdateError error(UpdateErrorKind kind, std::string message) { return UpdateError{kind, std::move(message)}; }

}  // namespace

RunningVersion this_program(std::array<std::uint64_t, 3> windows) {
    std::uint64_t build = 0;
    std::from_chars(kBuild.data(), kBuild.data() + kBuild.size(), build);
    return RunningVersion{std::string(kVersion), build, windows};
}

std::string site_address() { return normalize_site_address(env_var(kSiteAddressVariable)); }

std::string normalize_site_address(const std::optional<std::string>& value) {
    if (!value) return std::string(kBuiltInSiteAddress);
    std::string_view text = strip_trailing_slashes(trim_white_space(*value));
    if (text.starts_with("https://") || text.starts_with("http://")) return std::string(text);
    return std::string(kBuiltInSiteAddress);
}

std::string host_of(std::string_view address) {
    std::size_t start = 0;
    if (std::size_t scheme = address.find("://"); scheme != std::string_view::npos) start = scheme + 3;
    std::string_view rest = address.substr(start);
    return std::string(rest.substr(0, rest.find_first_of(":/")));
}

std::string manifest_address(std::string_view site) {
    std::string out(site);
    out += "/apps/";
    out += kProductSlug;
    out += "/latest.json";
    return out;
}

std::string product_page_address(std::string_view site) {
    std::string out(site);
    out += "/products/";
    out += kProductSlug;
    return out;
}

bool is_newer_release(std::string_view version, std::uint64_t build, std::string_view running_version,
                      std::uint64_t running_build) {
    std::optional<ReleaseVersion> release = parse_version(version);
    if (!release) return false;
    if (build <= running_build) return false;
    std::optional<ReleaseVersion> running = parse_version(running_version);
    if (!running) return true;
    return compare_versions(*release, *running) > 0;
}

bool windows_older_than(const std::array<std::uint64_t, 3>& running, const std::vector<std::uint64_t>& minimum) {
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t needed = i < minimum.size() ? minimum[i] : 0;
        if (running[i] != needed) return running[i] < needed;
    }
    return false;
}

UpdateError download_address_error(std::string_view url, std::string_view site) {
    return error(UpdateErrorKind::Malformed,
                 "The release’s download address (" + shown_address(url) + ") isn’t on " + host_of(site) + ".");
}

Result<std::string, UpdateError> resolve_download_url(std::string_view url, std::string_view site) {
    auto refuse = [&] { return err(download_address_error(url, site)); };
    if (url.empty() || url.front() != '/') return refuse();
    if (url.starts_with("//")) return refuse();
    if (url.find('\\') != std::string_view::npos) return refuse();
    if (url.find("://") != std::string_view::npos) return refuse();
    if (url.find('#') != std::string_view::npos) return refuse();
    if (has_control_or_space(url)) return refuse();
    std::string_view path = url.substr(0, url.find('?'));
    for (std::string_view encoded : {"%2e", "%2f", "%5c"}) {
        if (contains_ignoring_ascii_case(path, encoded)) return refuse();
    }
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(start, end - start) == "..") return refuse();
        start = end + 1;
    }
    if (path.size() < 4) return refuse();
    std::string_view extension = path.substr(path.size() - 4);
    if (lower_ascii(extension[0]) != '.' || lower_ascii(extension[1]) != 'z' || lower_ascii(extension[2]) != 'i' ||
        lower_ascii(extension[3]) != 'p') {
        return refuse();
    }
    std::string out(strip_trailing_slashes(site));
    out += url;
    return out;
}

ManifestVerdict check_manifest(const Manifest& m, const RunningVersion& running, std::string_view site) {
    const std::string host = host_of(site);
    const std::string product(kProductName);
    if (m.app != kReleaseAppName) {
        return error(UpdateErrorKind::WrongApp, "The release information on " + host + " is for “" +
                                                    manifest_text_for_display(m.app) + "”, not " + product + ".");
    }
    bool x64 = false;
    for (const std::string& a : m.architectures) x64 = x64 || a == kReleaseArchitecture;
    if (!x64) {
        return error(UpdateErrorKind::Architecture,
                     product + " " + manifest_text_for_display(m.version) + " on " + host +
                         " isn’t built for 64-bit (x64) Windows, so it can’t be installed.");
    }
    if (!parse_version(m.version) || m.build == 0) {
        return error(UpdateErrorKind::Malformed, "The release information on " + host + " has an invalid version (" +
                                                     manifest_text_for_display(m.version) + ", build " +
                                                     std::to_string(m.build) + ").");
    }
    if (!release_information_complete(m)) {
        return error(UpdateErrorKind::Malformed,
                     "The release information on " + host + " is incomplete (size, checksum or signature).");
    }
    Result<std::string, UpdateError> address = resolve_download_url(m.url, site);
    if (!address.ok()) return std::move(address).error();
    if (!is_newer_release(m.version, m.build, running.version, running.build)) return UpToDate{};
    std::optional<std::vector<std::uint64_t>> minimum = parse_windows_version(m.minimum_system_version);
    if (!minimum) {
        return error(UpdateErrorKind::Malformed, "The release information on " + host +
                                                     " has an invalid Windows version (" +
                                                     manifest_text_for_display(m.minimum_system_version) + ").");
    }
    if (windows_older_than(running.windows, *minimum)) {
        return error(UpdateErrorKind::System, product + " " + manifest_text_for_display(m.version) + " needs Windows " +
                                                  manifest_text_for_display(m.minimum_system_version) + " or later.");
    }
    return ApplicableUpdate{std::move(address).value()};
}

}  // namespace tavrin
