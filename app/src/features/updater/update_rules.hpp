// Whether a release applies to this copy, and every address the updater uses. Pure functions except site_address(),
// which reads CLIPBOARD_MANAGER_BASE_URL.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "features/updater/manifest.hpp"
#include "platform/version/product.hpp"

namespace tavrin {

inline constexpr std::string_view kReleaseAppName = "ClipboardManager";
inline constexpr std::string_view kReleaseArchitecture = "x64";
inline constexpr std::uint64_t kMaxReleaseSize = 536'870'912;
inline constexpr std::string_view kProductSlug = "tavrin-clipboard-manager-windows";
inline constexpr std::string_view kSiteAddressVariable = "CLIPBOARD_MANAGER_BASE_URL";

// What a manifest is compared with.
struct RunningVersion {
    std::string version;
    std::uint64_t build = 0;
    std::array<std::uint64_t, 3> windows{};  // major, minor, build
};

// This program's version and build with the given running Windows.
RunningVersion this_program(std::array<std::uint64_t, 3> windows);

// The override from the environment, normalised, or the built-in address.
std::string site_address();
std::string normalize_site_address(const std::optional<std::string>& value);
std::string host_of(std::string_view address);

// "<site>/apps/<slug>/latest.json" and "<site>/products/<slug>".
std::string manifest_address(std::string_view site);
std::string product_page_address(std::string_view site);

struct UpToDate {
    friend bool operator==(UpToDate, UpToDate) = default;
};
struct ApplicableUpdate {
    std::string download_url;
    friend bool operator==(const ApplicableUpdate&, const ApplicableUpdate&) = default;
};
using ManifestVerdict = std::variant<ApplicableUpdate, UpToDate, UpdateError>;

ManifestVerdict check_manifest(const Manifest& manifest, const RunningVersion& running, std::string_view site);

bool is_newer_release(std::string_view version, std::uint64_t build, std::string_view running_version,
                      std::uint64_t running_build);

// A missing number of `minimum` counts as 0.
bool windows_older_than(const std::array<std::uint64_t, 3>& running, const std::vector<std::uint64_t>& minimum);

// The site address plus `url`, when `url` is a path on the site naming a zip file.
Result<std::string, UpdateError> resolve_download_url(std::string_view url, std::string_view site);
UpdateError download_address_error(std::string_view url, std::string_view site);

}  // namespace tavrin
