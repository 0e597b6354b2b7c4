// Whether a release applies, and the addresses of the update site.
#include "features/updater/update_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/base64.hpp"
#include "base/env.hpp"
#include "platform/version/version.hpp"
#include "release_test_support.hpp"

namespace tavrin {
namespace {

using testing::kTestSite;
const char* const kUrl = "/apps/tavrin-clipboard-manager-windows/1.0.3/tavrin-clipboard-manager-windows-1.0.3.zip";

RunningVersion running() { return RunningVersion{"1.0.2", 202612100745ull, {10, 0, 19045}}; }

Manifest applicable_manifest() {
    Manifest m;
    m.app = "ClipboardManager";
    m.version = "1.0.3";
    m.build = 202612200900ull;
    m.minimum_system_version = "10.0.19041";
    m.architectures = {"x64"};
    m.url = kUrl;
    m.size = 1234;
    m.sha256 = std::string(64, 'a');
    m.signature = base64_encode(std::string(64, '\x5A'));
    return m;
}

struct RuleCase {
    const char* what;
    std::function<void(Manifest&)> change;
    ManifestVerdict expected;
};

UpdateError malformed(std::string message) { return UpdateError{UpdateErrorKind::Malformed, std::move(message)}; }

const std::string kIncomplete = "The release information on 127.0.0.1 is incomplete (size, checksum or signature).";

std::string invalid_version(const std::string& version, const std::string& build) {
    return "The release information on 127.0.0.1 has an invalid version (" + version + ", build " + build + ").";
}

std::string address_error(const std::string& url) {
    return "The release’s download address (" + url + ") isn’t on 127.0.0.1.";
}

TEST(CheckManifest, RulesInOrder) {
    const std::string full = kTestSite + kUrl;
    const std::string sig64 = base64_encode(std::string(64, '\x5A'));
    const RuleCase cases[] = {
        {"applicable", [](Manifest&) {}, ApplicableUpdate{full}},
        {"older version, higher build", [](Manifest& m) { m.version = "0.9.0"; }, UpToDate{}},
        {"same version, higher build", [](Manifest& m) { m.version = "1.0.2"; }, UpToDate{}},
        {"higher version, lower build", [](Manifest& m) { m.build = 202612100744ull; }, UpToDate{}},
        {"higher version, same build", [](Manifest& m) { m.build = 202612100745ull; }, UpToDate{}},
        {"pre-release of the next version", [](Manifest& m) { m.version = "1.0.3-beta.1"; }, ApplicableUpdate{full}},
        {"another app, even when older",
         [](Manifest& m) {
             m.app = "ClipboardManagerPro";
             m.version = "0.1.0";
         },
         UpdateError{
             UpdateErrorKind::WrongApp,
             "The release information on 127.0.0.1 is for “ClipboardManagerPro”, not Tavrin Clipboard Manager."}},
        {"app in other case", [](Manifest& m) { m.app = "clipboardmanager"; },
         UpdateError{UpdateErrorKind::WrongApp,
                     "The release information on 127.0.0.1 is for “clipboardmanager”, not Tavrin Clipboard Manager."}},
        {"app with a line break is escaped", [](Manifest& m) { m.app = "Evil\nfake line"; },
         UpdateError{
             UpdateErrorKind::WrongApp,
             "The release information on 127.0.0.1 is for “Evil\\u{A}fake line”, not Tavrin Clipboard Manager."}},
        {"only arm64", [](Manifest& m) { m.architectures = {"arm64"}; },
         UpdateError{UpdateErrorKind::Architecture,
                     "Tavrin Clipboard Manager 1.0.3 on 127.0.0.1 isn’t built for 64-bit (x64) Windows, so it can’t be "
                     "installed."}},
        {"upper-case X64", [](Manifest& m) { m.architectures = {"X64"}; },
         UpdateError{UpdateErrorKind::Architecture,
                     "Tavrin Clipboard Manager 1.0.3 on 127.0.0.1 isn’t built for 64-bit (x64) Windows, so it can’t be "
                     "installed."}},
        {"no architectures", [](Manifest& m) { m.architectures.clear(); },
         UpdateError{UpdateErrorKind::Architecture,
                     "Tavrin Clipboard Manager 1.0.3 on 127.0.0.1 isn’t built for 64-bit (x64) Windows, so it can’t be "
                     "installed."}},
        {"arm64 and x64",
         [](Manifest& m) {
             m.architectures = {"arm64", "x64"};
         },
         ApplicableUpdate{full}},
        {"build 0", [](Manifest& m) { m.build = 0; }, malformed(invalid_version("1.0.3", "0"))},
        {"version 1.0", [](Manifest& m) { m.version = "1.0"; }, malformed(invalid_version("1.0", "202612200900"))},
        // Any pre-release text is a version; the staging folder's name is made safe on its own.
        {"pre-release text of any bytes", [](Manifest& m) { m.version = "1.0.3-../../../Startup"; },
         ApplicableUpdate{full}},
        {"signature without padding", [sig64](Manifest& m) { m.signature = sig64.substr(0, 86); },
         malformed(kIncomplete)},
        {"signature with a line break",
         [sig64](Manifest& m) { m.signature = sig64.substr(0, 44) + "\n" + sig64.substr(44); }, malformed(kIncomplete)},
        {"signature of 63 bytes", [](Manifest& m) { m.signature = base64_encode(std::string(63, 'x')); },
         malformed(kIncomplete)},
        {"signature of 65 bytes", [](Manifest& m) { m.signature = base64_encode(std::string(65, 'x')); },
         malformed(kIncomplete)},
        {"size 0", [](Manifest& m) { m.size = 0; }, malformed(kIncomplete)},
        {"size 512 MiB + 1", [](Manifest& m) { m.size = 536'870'913; }, malformed(kIncomplete)},
        {"size 512 MiB", [](Manifest& m) { m.size = 536'870'912; }, ApplicableUpdate{full}},
        {"size 1", [](Manifest& m) { m.size = 1; }, ApplicableUpdate{full}},
        {"checksum of 63", [](Manifest& m) { m.sha256 = std::string(63, 'a'); }, malformed(kIncomplete)},
        {"checksum of 65", [](Manifest& m) { m.sha256 = std::string(65, 'a'); }, malformed(kIncomplete)},
        {"checksum with g", [](Manifest& m) { m.sha256 = std::string(63, 'a') + "g"; }, malformed(kIncomplete)},
        {"checksum upper case", [](Manifest& m) { m.sha256 = std::string(32, 'F') + std::string(32, '0'); },
         ApplicableUpdate{full}},
        {"absolute url", [](Manifest& m) { m.url = "https://evil.example/x.zip"; },
         malformed(address_error("https://evil.example/x.zip"))},
        {"bad url even when not newer",
         [](Manifest& m) {
             m.url = "/x.exe";
             m.version = "0.9.0";
         },
         malformed(address_error("/x.exe"))},
        {"not newer, Windows version unreadable",
         [](Manifest& m) {
             m.version = "1.0.2";
             m.minimum_system_version = "ten";
         },
         UpToDate{}},
        {"newer, Windows version unreadable", [](Manifest& m) { m.minimum_system_version = "ten"; },
         malformed("The release information on 127.0.0.1 has an invalid Windows version (ten).")},
        {"minimum Windows equal to the running one", [](Manifest& m) { m.minimum_system_version = "10.0.19045"; },
         ApplicableUpdate{full}},
        {"minimum Windows newer", [](Manifest& m) { m.minimum_system_version = "10.0.22000"; },
         UpdateError{UpdateErrorKind::System, "Tavrin Clipboard Manager 1.0.3 needs Windows 10.0.22000 or later."}},
        {"minimum Windows written with leading zeros", [](Manifest& m) { m.minimum_system_version = "011"; },
         UpdateError{UpdateErrorKind::System, "Tavrin Clipboard Manager 1.0.3 needs Windows 011 or later."}},
    };
    for (const RuleCase& c : cases) {
        Manifest m = applicable_manifest();
        c.change(m);
        EXPECT_EQ(check_manifest(m, running(), kTestSite), c.expected) << c.what;
    }
}

TEST(CheckManifest, RunningWindowsIsTakenFromTheCaller) {
    Manifest m = applicable_manifest();
    m.minimum_system_version = "10.0.19041";
    RunningVersion older = running();
    older.windows = {10, 0, 19040};
    EXPECT_TRUE(std::holds_alternative<UpdateError>(check_manifest(m, older, kTestSite)));
    older.windows = {10, 0, 19041};
    EXPECT_TRUE(std::holds_alternative<ApplicableUpdate>(check_manifest(m, older, kTestSite)));
}

TEST(CheckManifest, LongManifestTextsAreCutInMessages) {
    Manifest m = applicable_manifest();
    m.app = std::string(5000, 'A');
    auto verdict = check_manifest(m, running(), kTestSite);
    ASSERT_TRUE(std::holds_alternative<UpdateError>(verdict));
    EXPECT_LT(std::get<UpdateError>(verdict).message.size(), 200u);
    EXPECT_NE(std::get<UpdateError>(verdict).message.find("…”"), std::string::npos);
}

struct NewerCase {
    const char* version;
    std::uint64_t build;
    const char* running_version;
    std::uint64_t running_build;
    bool newer;
};

TEST(IsNewerRelease, NeedsHigherVersionAndHigherBuild) {
    const NewerCase cases[] = {
        {"1.0.3", 11, "1.0.2", 10, true},       {"1.0.3", 10, "1.0.2", 10, false},
        {"1.0.3", 9, "1.0.2", 10, false},       {"1.0.2", 11, "1.0.2", 10, false},
        {"1.0.2-rc.1", 11, "1.0.2", 10, false}, {"1.0.2", 11, "1.0.2-rc.1", 10, true},
        {"1.0", 11, "1.0.2", 10, false},        {"1.0.3", 11, "not a version", 10, true},
        {"1.0.0", 11, "garbage", 10, true},
    };
    for (const NewerCase& c : cases) {
        EXPECT_EQ(is_newer_release(c.version, c.build, c.running_version, c.running_build), c.newer)
            << c.version << "/" << c.build << " vs " << c.running_version << "/" << c.running_build;
    }
}

struct OlderCase {
    std::vector<std::uint64_t> minimum;
    bool older;
};

TEST(WindowsOlderThan, MissingNumbersCountAsZero) {
    const std::array<std::uint64_t, 3> running_windows{10, 0, 19045};
    const OlderCase cases[] = {
        {{10}, false},          {{10, 0}, false}, {{10, 0, 19041}, false}, {{10, 0, 19045}, false},
        {{10, 0, 22000}, true}, {{11}, true},     {{10, 1}, true},         {{9, 99, 99999}, false},
    };
    for (const OlderCase& c : cases) {
        EXPECT_EQ(windows_older_than(running_windows, c.minimum), c.older) << c.minimum.size();
    }
}

struct UrlCase {
    const char* url;
    std::optional<std::string> resolved;
};

TEST(ResolveDownloadUrl, OnlyAZipPathOnTheSite) {
    const std::string site = kTestSite;
    const UrlCase cases[] = {
        {"/apps/x/1.0.1/x-1.0.1.zip", site + "/apps/x/1.0.1/x-1.0.1.zip"},
        {"/x.ZIP", site + "/x.ZIP"},
        {"/x.zip?token=1", site + "/x.zip?token=1"},
        {"/a/.../x.zip", site + "/a/.../x.zip"},
        {"/./x.zip", site + "/./x.zip"},
        {"/a//b.zip", site + "/a//b.zip"},
        {"/x.zip?y=%2e", site + "/x.zip?y=%2e"},
        {"/..x.zip", site + "/..x.zip"},
        {"https://evil.example/x.zip", std::nullopt},
        {"//evil.example/x.zip", std::nullopt},
        {"/apps/../x.zip", std::nullopt},
        {"/..", std::nullopt},
        {"/a/..", std::nullopt},
        {"/%2E%2E/x.zip", std::nullopt},
        {"/a%2fb.zip", std::nullopt},
        {"/a%5Cb.zip", std::nullopt},
        {"/a\\b.zip", std::nullopt},
        {"/a b.zip", std::nullopt},
        {"/a\tb.zip", std::nullopt},
        {"/a\xC2\xA0"
         "b.zip",
         std::nullopt},  // no-break space
        {"/a\xC2\x85"
         "b.zip",
         std::nullopt},  // C1 control
        {"/x.zip#a", std::nullopt},
        {"/x.zip?u=http://evil", std::nullopt},
        {"/x.zip/", std::nullopt},
        {"/x.exe", std::nullopt},
        {"/x.zip.exe", std::nullopt},
        {"/zip", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"x.zip", std::nullopt},
        {"C:\\x.zip", std::nullopt},
    };
    for (const UrlCase& c : cases) {
        auto r = resolve_download_url(c.url, site);
        if (c.resolved) {
            ASSERT_TRUE(r.ok()) << c.url;
            EXPECT_EQ(*r, *c.resolved) << c.url;
        } else {
            ASSERT_FALSE(r.ok()) << c.url;
            EXPECT_EQ(r.error().kind, UpdateErrorKind::Malformed) << c.url;
        }
    }
    EXPECT_EQ(resolve_download_url("/x.zip", "http://h:1/base//").value_or(""), "http://h:1/base/x.zip");
}

TEST(DownloadAddressError, NamesTheUrlAsWrittenAndTheSiteHost) {
    EXPECT_EQ(download_address_error("//evil/x.zip", kTestSite),
              malformed("The release’s download address (//evil/x.zip) isn’t on 127.0.0.1."));
    EXPECT_EQ(download_address_error("/a\r\nb", kTestSite).message,
              "The release’s download address (/a\\u{D}\\u{A}b) isn’t on 127.0.0.1.");
}

struct SiteCase {
    std::optional<std::string> value;
    std::string site;
};

TEST(NormalizeSiteAddress, HttpOrHttpsElseBuiltIn) {
    const std::string built_in(kBuiltInSiteAddress);
    const SiteCase cases[] = {
        {std::nullopt, built_in},
        {"  http://127.0.0.1:8765//  ", "http://127.0.0.1:8765"},
        {"https://mirror.example/updates/", "https://mirror.example/updates"},
        {"ftp://127.0.0.1", built_in},
        {"HTTP://127.0.0.1", built_in},
        {"", built_in},
        {"https://", built_in},
        {"127.0.0.1:8765", built_in},
        {"\xE3\x80\x80http://h\xE3\x80\x80", "http://h"},
    };
    for (const SiteCase& c : cases) {
        EXPECT_EQ(normalize_site_address(c.value), c.site) << c.value.value_or("(unset)");
    }
}

TEST(SiteAddress, ReadsTheOverride) {
    {
        ScopedEnvVar env("CLIPBOARD_MANAGER_BASE_URL", std::optional<std::string>(" http://127.0.0.1:8765// "));
        EXPECT_EQ(site_address(), "http://127.0.0.1:8765");
    }
    {
        ScopedEnvVar env("CLIPBOARD_MANAGER_BASE_URL", std::optional<std::string>(std::nullopt));
        EXPECT_EQ(site_address(), kBuiltInSiteAddress);
    }
}

TEST(HostOf, UpToPortOrPath) {
    EXPECT_EQ(host_of("http://127.0.0.1:8765"), "127.0.0.1");
    EXPECT_EQ(host_of(kBuiltInSiteAddress), kBuiltInSiteHost);
    EXPECT_EQ(host_of("https://h.example/path"), "h.example");
    EXPECT_EQ(host_of("h.example:80"), "h.example");
    EXPECT_EQ(host_of("https://"), "");
}

TEST(Addresses, ManifestAndProductPage) {
    EXPECT_EQ(manifest_address("http://127.0.0.1:8765"),
              "http://127.0.0.1:8765/apps/tavrin-clipboard-manager-windows/latest.json");
    EXPECT_EQ(product_page_address("http://127.0.0.1:8765"),
              "http://127.0.0.1:8765/products/tavrin-clipboard-manager-windows");
}

TEST(ThisProgram, UsesTheBuildsOwnConstants) {
    RunningVersion r = this_program({10, 0, 19045});
    EXPECT_EQ(r.version, kVersion);
    EXPECT_EQ(std::to_string(r.build), kBuild);
    EXPECT_EQ(r.windows, (std::array<std::uint64_t, 3>{10, 0, 19045}));
}

}  // namespace
}  // namespace tavrin
