// One update check over a fake site: the requests, where each failure leaves the status, the log
// lines and the end of the check.
#include "features/updater/update_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <new>

#include "base/text.hpp"
#include "release_test_support.hpp"
#include "update_fixture.hpp"

namespace tavrin {
namespace {

using testing::kTestSite;
const std::string kManifestUrl = kTestSite + "/apps/tavrin-clipboard-manager-windows/latest.json";
const std::string kZipPath = "/apps/tavrin-clipboard-manager-windows/1.0.3/tavrin-clipboard-manager-windows-1.0.3.zip";

std::string manifest_json(const std::string& version = "1.0.3", std::uint64_t size = 10,
                          const std::string& windows = "10.0.19041", char sha256_digit = 'a',
                          char signature_digit = 'A') {
    return R"({"app":"ClipboardManager","version":")" + version +
           R"(","build":202612200900,"minimumSystemVersion":")" + windows +
           R"(","architectures":["x64"],"url":")" + kZipPath +
           R"(","size":)" + std::to_string(size) + R"(,"sha256":")" + std::string(64, sha256_digit) + R"(","signature":")" +
           signature_digit + std::string(85, 'A') + R"(==","notes":["Faster."]})";
}

// What the fake site answers for an address: a body, an HTTP status, or no connection.
struct Answer {
    unsigned status = 200;
    std::string body;
    bool unreachable = false;
    bool breaks = false;  // the body read fails after the first piece
    std::chrono::milliseconds answer_time{0};  // the clock moves on this much before the answer
    std::chrono::milliseconds per_read{0};     // and this much for every piece of the body
    std::size_t piece = 7;                     // longest piece one read gives
};

class Check : public testing::UpdateCore {
protected:
    CheckSteps steps() {
        CheckSteps s;
        s.make_client = [this]() -> HttpGet {
            return [this](const std::string& url, std::chrono::milliseconds budget) -> Result<HttpResponse, HttpFailure> {
                requested.push_back(url);
                budgets.push_back(budget);
                const auto found = site.find(url);
                if (found == site.end()) return err(HttpFailure{404, {}});
                const Answer a = found->second;
                clock += a.answer_time;
                if (a.unreachable) return err(HttpFailure{0, "refused (WinHTTP error 12029)"});
                if (a.status >= 400) return err(HttpFailure{a.status, {}});
                auto offset = std::make_shared<std::size_t>(0);
                HttpResponse r;
                r.read = [this, a, offset](std::span<char> into) -> Result<std::size_t, std::string> {
                    clock += a.per_read;
                    if (a.breaks && *offset > 0) return err(std::string("reset"));
                    const std::size_t n = std::min(into.size(), std::min(a.body.size() - *offset, a.piece));
                    std::copy_n(a.body.data() + *offset, n, into.data());
                    *offset += n;
                    return n;
                };
                return r;
            };
        };
        s.verify = [this](std::string_view zip, const Manifest& m, std::string_view key) -> Status<UpdateError> {
            EXPECT_EQ(key, std::string(44, 'A'));
            if (zip.size() != m.size) return err(UpdateError{UpdateErrorKind::Size, "size " + std::to_string(zip.size())});
            return verify_result;
        };
        s.unpack = [this](std::string_view zip) -> Result<std::string, UpdateError> {
            return testing::fake_program(0x8664, program_windows) + std::string(zip);
        };
        s.stage = [this](const std::filesystem::path& updates, const Manifest& m,
                         std::string_view program) -> Result<StagedProgram, UpdateError> {
            staged_program = std::string(program);
            return StagedProgram{updates / (m.version + "-" + std::to_string(m.build)) / "Tavrin Clipboard Manager.exe",
                                 "cafe"};
        };
        s.log = [this](std::string_view line) { logged.emplace_back(line); };
        s.print = [this](std::string_view line) { printed.emplace_back(line); };
        s.env = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "CLIPBOARD_MANAGER_UPDATE_REPORT" && report) return std::string();
            return std::nullopt;
        };
        s.now = [] { return 1'800'000'000.25; };
        s.steady = [this] { return clock; };
        s.notice = [this](const Core&, std::string_view title, std::string_view text) {
            notices.push_back(std::string(title) + " | " + std::string(text));
        };
        s.running = RunningVersion{"1.0.2", 202612100745ull, {10, 0, 19045}};
        return s;
    }

    UpdateJob job(bool asked, std::string skipped = "", bool tried_again = true) {
        return UpdateJob{kTestSite, std::string(44, 'A'), std::move(skipped), "Updates", core_, asked, tried_again};
    }

    // The whole thread body after the start of a check, with the job the start made.
    void run_thread(bool asked) {
        start_update_check_with(core_, asked, source(), keeping());
        ASSERT_FALSE(jobs_.empty());
        UpdateJob made = jobs_.back();
        made.site = kTestSite;
        updates_thread_main_with(std::move(made), steps());
    }

    bool logged_line(const std::string& line) const {
        return std::find(logged.begin(), logged.end(), line) != logged.end();
    }

    std::map<std::string, Answer> site;
    std::vector<std::string> requested, logged, printed, notices;
    std::vector<std::chrono::milliseconds> budgets;
    std::chrono::milliseconds clock{1'000'000};
    testing::HeaderWindows program_windows;
    Status<UpdateError> verify_result = ok_unit;
    std::string staged_program;
    bool report = false;
};

UpdateError failed_with(const UpdateStatus& status) {
    const auto* f = std::get_if<update_status::Failed>(&status);
    return f ? f->error : UpdateError{UpdateErrorKind::System, "not failed"};
}

TEST_F(Check, ANewerReleaseIsDownloadedVerifiedAndStaged) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    const UpdateStatus status = run_update_check(job(true), steps());
    const auto* r = std::get_if<update_status::Ready>(&status);
    ASSERT_NE(r, nullptr) << update_status_word(status);
    EXPECT_EQ(r->manifest.version, "1.0.3");
    EXPECT_EQ(r->program_sha256, "cafe");
    EXPECT_EQ(staged_program, testing::fake_program() + "0123456789");
    EXPECT_EQ(requested, (std::vector<std::string>{kManifestUrl, kTestSite + kZipPath}));
    const std::vector<std::string> expected = {
        "checking " + kManifestUrl + " (asked)",
        "1.0.3 (202612200900) is available; downloading " + kTestSite + kZipPath,
        "download verified: 10 bytes, sha256 " + std::string(64, 'a') + ", signature ok",
        "staged 1.0.3 (202612200900) at " + path_to_utf8(r->program),
    };
    EXPECT_EQ(logged, expected);
}

TEST_F(Check, TheStatusShowsDownloadingWhileTheZipIsFetched) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    CheckSteps s = steps();
    auto inner = s.make_client;
    std::optional<UpdateStatus> during;
    s.make_client = [&]() -> HttpGet {
        HttpGet get = inner();
        return [&, get](const std::string& url, std::chrono::milliseconds budget) {
            if (url != kManifestUrl) during = core_->update.get().status;
            return get(url, budget);
        };
    };
    (void)run_update_check(job(true), s);
    ASSERT_TRUE(during);
    ASSERT_TRUE(std::holds_alternative<update_status::Downloading>(*during));
    EXPECT_EQ(std::get<update_status::Downloading>(*during).manifest.version, "1.0.3");
}

// A failure that may pass by itself says it will be tried again while automatic checks run, and
// otherwise where the user can check again; the others say the same either way.
TEST_F(Check, RefusalsEndFailedWithTheirSentence) {
    struct Case {
        const char* what;
        Answer manifest;
        Answer zip;
        UpdateError error;
        const char* transport_line;  // or null
        bool updating;               // the release's download failed, not the check
    };
    const std::string host = "127.0.0.1";
    for (const bool tried_again : {true, false}) {
        const std::string then = tried_again ? "It will be tried again later." : "Check again from Software Update.";
        const Case cases[] = {
            {"manifest 404", {404}, {}, {UpdateErrorKind::Download, host + " has no Tavrin Clipboard Manager release for Windows yet."}, nullptr, false},
            {"manifest 503", {503}, {}, {UpdateErrorKind::Download, host + " answered 503 when asked for the latest release."}, nullptr, false},
            {"no connection", {.unreachable = true}, {}, {UpdateErrorKind::Download, host + " can’t be reached. Check the internet connection, then try again."}, "transport: refused (WinHTTP error 12029)", false},
            {"manifest breaks off", {200, manifest_json(), false, true}, {}, {UpdateErrorKind::Download, "The connection to " + host + " broke off (reset). " + then}, nullptr, false},
            {"zip 503", {200, manifest_json()}, {503}, {UpdateErrorKind::Download, host + " answered 503 for the download of version 1.0.3. " + then}, nullptr, true},
            {"zip breaks off", {200, manifest_json()}, {200, "0123456789", false, true}, {UpdateErrorKind::Download, "The connection to " + host + " broke off (reset). " + then}, nullptr, true},
            {"zip unreachable", {200, manifest_json()}, {.unreachable = true}, {UpdateErrorKind::Download, host + " can’t be reached. Check the internet connection, then try again."}, "transport: refused (WinHTTP error 12029)", true},
            {"short download", {200, manifest_json()}, {200, "012345678"}, {UpdateErrorKind::Size, "size 9"}, nullptr, true},
            {"long download cut at size + 1", {200, manifest_json()}, {200, std::string(5000, 'z')}, {UpdateErrorKind::Size, "size 11"}, nullptr, true},
        };
        for (const Case& c : cases) {
            site.clear();
            logged.clear();
            site[kManifestUrl] = c.manifest;
            site[kTestSite + kZipPath] = c.zip;
            const UpdateStatus status = run_update_check(job(false, "", tried_again), steps());
            EXPECT_EQ(failed_with(status), c.error) << c.what << ' ' << tried_again;
            const auto* failed = std::get_if<update_status::Failed>(&status);
            EXPECT_EQ(failed != nullptr && failed->updating, c.updating) << c.what;
            EXPECT_TRUE(logged_line("check failed: " + c.error.message)) << c.what;
            if (c.transport_line) {
                EXPECT_TRUE(logged_line(c.transport_line)) << c.what;
            }
            EXPECT_TRUE(staged_program.empty()) << c.what;
        }
    }
}

TEST_F(Check, AVerificationFailureStagesNothing) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    verify_result = err(UpdateError{UpdateErrorKind::Signature, "not signed"});
    EXPECT_EQ(failed_with(run_update_check(job(true), steps())), (UpdateError{UpdateErrorKind::Signature, "not signed"}));
    EXPECT_TRUE(staged_program.empty());
}

TEST_F(Check, NotNewerIsUpToDate) {
    site[kManifestUrl] = Answer{200, manifest_json("1.0.2")};
    EXPECT_EQ(run_update_check(job(false), steps()), UpdateStatus{update_status::UpToDate{}});
    EXPECT_TRUE(logged_line("up to date: 1.0.2 (202612200900) offered, running 1.0.2 (202612100745)"));
    EXPECT_EQ(requested.size(), 1u);
}

TEST_F(Check, TheSkippedVersionEndsAnAutomaticCheckIdleButNotAnAskedOne) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    EXPECT_EQ(run_update_check(job(false, "1.0.3"), steps()), UpdateStatus{update_status::Idle{}});
    EXPECT_TRUE(logged_line("1.0.3 is available but was skipped"));
    EXPECT_EQ(requested.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<update_status::Ready>(run_update_check(job(true, ""), steps())));
}

TEST_F(Check, AManifestBodyIsCutOneByteAfterTheLimit) {
    Answer big{200, std::string(kManifestBodyLimit + 5000, ' ')};
    auto offset = std::make_shared<std::size_t>(0);
    HttpResponse r;
    r.read = [&big, offset](std::span<char> into) -> Result<std::size_t, std::string> {
        const std::size_t n = std::min(into.size(), big.body.size() - *offset);
        *offset += n;
        return n;
    };
    auto body = read_body_limited(r, kManifestBodyLimit, "h", true);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), kManifestBodyLimit + 1);
}

TEST_F(Check, TheEndOfAnAutomaticCheckSavesTheTimeReportsAndAnnounces) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    report = true;
    run_thread(false);
    const UpdateState s = state();
    EXPECT_FALSE(s.checking);
    ASSERT_TRUE(std::holds_alternative<update_status::Ready>(s.status));
    EXPECT_EQ(current_prefs(*core_).last_update_check, 1'800'000'000.25);
    const std::string word = update_status_word(s.status);
    EXPECT_EQ(logged.back(), "check finished: " + word);
    EXPECT_EQ(printed, std::vector<std::string>{"update: " + word + "\n"});
    EXPECT_EQ(notices, std::vector<std::string>{"Tavrin Clipboard Manager 1.0.3 is ready | You have 1.0.2. Click to see "
                                                "what's new and restart to update."});
}

// A check that failed is not the last check that worked: the time stays that of the last one, the
// failure is remembered for Settings to show, and a failure that may pass is tried again within the
// hour, not the next day, while automatic checks run; its message says what comes next. A release
// for a newer Windows waits for the day. The next check that works forgets the failure.
TEST_F(Check, AFailedCheckIsNotTheLastCheckAndIsTriedAgainSoon) {
    const double now = 1'800'000'000.25;
    const double earlier = 1'799'990'000.0;
    const double next_day = 1'800'050'000.0;
    change_prefs(*core_, [&](Prefs& p) { p.last_update_check = earlier; });
    const std::string zip_503 = "127.0.0.1 answered 503 for the download of version 1.0.3. ";
    struct Case {
        const char* what;
        Answer manifest;
        Answer zip;
        bool asked;
        bool automatic;      // "Check for updates automatically"
        double next_after;   // next_auto_check after the check, before it next_day
        FailedCheck failed;
        std::string message;  // or empty
    };
    const Case cases[] = {
        {"no connection", {.unreachable = true}, {}, true, true, now + 3600, {now, false}, {}},
        {"the site answers 503", {503}, {}, false, true, now + 3600, {now, false}, {}},
        // The site's answer was refused: asking again within the hour would hear the same.
        {"a manifest that can't be read", {200, "{"}, {}, false, true, next_day, {now, false}, {}},
        {"a release for a newer Windows", {200, manifest_json("1.0.3", 10, "10.0.99999")}, {}, false, true, next_day,
         {now, false}, "Tavrin Clipboard Manager 1.0.3 needs Windows 10.0.99999 or later."},
        // Found and then failed on its download: the update failed, and is tried again soon.
        {"the download answers 503", {200, manifest_json()}, {503}, false, true, now + 3600, {now, true},
         zip_503 + "It will be tried again later."},
        // Nothing tries again: the user is told where to.
        {"the download answers 503, no automatic checks", {200, manifest_json()}, {503}, true, false, next_day,
         {now, true}, zip_503 + "Check again from Software Update."},
        {"no connection, no automatic checks", {.unreachable = true}, {}, true, false, next_day, {now, false}, {}},
    };
    for (const Case& c : cases) {
        site.clear();
        site[kManifestUrl] = c.manifest;
        site[kTestSite + kZipPath] = c.zip;
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = c.automatic; });
        core_->update.set(UpdateState{.next_auto_check = next_day});
        run_thread(c.asked);
        const UpdateState s = state();
        ASSERT_TRUE(std::holds_alternative<update_status::Failed>(s.status)) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(failed_with(s.status).message, c.message) << c.what;
        }
        EXPECT_EQ(current_prefs(*core_).last_update_check, earlier) << c.what;
        EXPECT_EQ(s.last_failed, c.failed) << c.what;
        EXPECT_EQ(s.next_auto_check, c.next_after) << c.what;
    }

    change_prefs(*core_, [&](Prefs& p) { p.check_updates = true; });
    site[kManifestUrl] = Answer{200, manifest_json("1.0.2")};
    run_thread(false);
    EXPECT_EQ(state().status, UpdateStatus{update_status::UpToDate{}});
    EXPECT_FALSE(state().last_failed);
    EXPECT_EQ(current_prefs(*core_).last_update_check, now);
}

// "Check for updates automatically" changed while the zip downloads: the failure is scheduled by the
// setting at the end, and its message says what that schedule does, in either direction.
TEST_F(Check, TheSettingAtTheEndDecidesTheRetryAndItsWords) {
    const double now = 1'800'000'000.25;
    const double next_day = 1'800'050'000.0;
    const std::string zip_503 = "127.0.0.1 answered 503 for the download of version 1.0.3. ";
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{503};
    for (const bool at_start : {true, false}) {
        const bool at_end = !at_start;
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = at_start; });
        core_->update.set(UpdateState{.next_auto_check = next_day});
        start_update_check_with(core_, false, source(), keeping());
        UpdateJob made = jobs_.back();
        made.site = kTestSite;
        CheckSteps s = steps();
        auto inner = s.make_client;
        s.make_client = [&]() -> HttpGet {
            HttpGet get = inner();
            return [&, get](const std::string& url, std::chrono::milliseconds budget) {
                if (url != kManifestUrl) change_prefs(*core_, [&](Prefs& p) { p.check_updates = at_end; });
                return get(url, budget);
            };
        };
        updates_thread_main_with(std::move(made), s);
        const std::string message =
            zip_503 + (at_end ? "It will be tried again later." : "Check again from Software Update.");
        EXPECT_EQ(failed_with(state().status), (UpdateError{UpdateErrorKind::Download, message})) << at_start;
        EXPECT_EQ(state().next_auto_check, at_end ? now + kFailedCheckRetrySeconds : next_day) << at_start;
        EXPECT_TRUE(logged_line("check finished: failed: " + message)) << at_start;
    }
}

// A release refused for what it is (here its program needs a newer Windows than the manifest said)
// is downloaded once: the next check that finds it again ends with the same answer without asking
// for the zip, and without bringing the next check forward. Another release is downloaded.
TEST_F(Check, ARefusedReleaseIsNotDownloadedAgain) {
    const double next_day = 1'800'050'000.0;
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    program_windows = {10, 0, 11, 0};
    const UpdateError refused{UpdateErrorKind::System, "Tavrin Clipboard Manager 1.0.3 needs Windows 11.0 or later."};
    for (const bool asked : {false, false, true}) {
        logged.clear();
        core_->update.with([&](UpdateState& s) { s.next_auto_check = next_day; });
        run_thread(asked);
        EXPECT_EQ(state().status, UpdateStatus{(update_status::Failed{refused, true})}) << asked;
        EXPECT_EQ(state().next_auto_check, next_day);
        ASSERT_TRUE(state().refused);
        EXPECT_EQ(state().refused->error, refused);
    }
    // The later checks asked for the manifest alone.
    EXPECT_EQ(requested, (std::vector<std::string>{kManifestUrl, kTestSite + kZipPath, kManifestUrl, kManifestUrl}));
    EXPECT_TRUE(logged_line("1.0.3 (202612200900) was refused before and is not downloaded again"));
    EXPECT_TRUE(logged_line("check failed: " + refused.message));

    // Another version, or the same one put up again with other bytes, is another release.
    program_windows = {10, 0, 10, 0};
    for (const std::string& manifest : {manifest_json("1.0.4"), manifest_json("1.0.3", 10, "10.0.19041", 'b')}) {
        requested.clear();
        site[kManifestUrl] = Answer{200, manifest};
        core_->update.set(UpdateState{.refused = state().refused});
        run_thread(true);
        EXPECT_TRUE(std::holds_alternative<update_status::Ready>(state().status)) << update_status_word(state().status);
        EXPECT_EQ(requested, (std::vector<std::string>{kManifestUrl, kTestSite + kZipPath}));
    }

    // A signature refused: the same listing is not downloaded again, but one the site corrected to
    // another signature is, though it announces the same zip.
    const UpdateError not_signed{UpdateErrorKind::Signature, "not signed"};
    core_->update.set(UpdateState{});
    site[kManifestUrl] = Answer{200, manifest_json()};
    verify_result = err(not_signed);
    for (const bool first : {true, false}) {
        requested.clear();
        run_thread(true);
        EXPECT_EQ(state().status, UpdateStatus{(update_status::Failed{not_signed, true})}) << first;
        EXPECT_EQ(requested.size(), first ? 2u : 1u) << first;
    }
    requested.clear();
    site[kManifestUrl] = Answer{200, manifest_json("1.0.3", 10, "10.0.19041", 'a', 'B')};
    verify_result = ok_unit;
    run_thread(true);
    EXPECT_TRUE(std::holds_alternative<update_status::Ready>(state().status)) << update_status_word(state().status);
    EXPECT_EQ(requested, (std::vector<std::string>{kManifestUrl, kTestSite + kZipPath}));
}

// A download that came short or damaged says nothing of the release: the next check that finds
// the same listing downloads it again.
TEST_F(Check, ADownloadThatCameWrongIsDownloadedAgain) {
    struct Wrong {
        const char* what;
        std::string zip;
        Status<UpdateError> verified;  // the size is checked by the steps' verify
    };
    const Wrong cases[] = {
        {"ended early", "012345678", ok_unit},
        {"damaged on the way", "0123456789", err(UpdateError{UpdateErrorKind::Checksum, "damaged"})},
    };
    site[kManifestUrl] = Answer{200, manifest_json()};
    for (const Wrong& c : cases) {
        requested.clear();
        core_->update.set(UpdateState{});
        site[kTestSite + kZipPath] = Answer{200, c.zip};
        verify_result = c.verified;
        run_thread(true);
        ASSERT_TRUE(std::holds_alternative<update_status::Failed>(state().status)) << c.what;
        EXPECT_FALSE(state().refused) << c.what;
        site[kTestSite + kZipPath] = Answer{200, "0123456789"};
        verify_result = ok_unit;
        run_thread(true);
        EXPECT_TRUE(std::holds_alternative<update_status::Ready>(state().status)) << update_status_word(state().status);
        EXPECT_EQ(requested, (std::vector<std::string>{kManifestUrl, kTestSite + kZipPath, kManifestUrl,
                                                       kTestSite + kZipPath}))
            << c.what;
    }
}

TEST_F(Check, NoBalloonWhenAskedOrWhileThePageShows) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    run_thread(true);
    EXPECT_TRUE(std::holds_alternative<update_status::Ready>(state().status));
    core_->update.set(UpdateState{});
    set_view(*core_, View::Update);
    run_thread(false);
    // A check that the user asked for while it ran.
    core_->update.set(UpdateState{});
    set_view(*core_, View::Hidden);
    start_update_check_with(core_, false, source(), keeping());
    check_updates_now_with(core_, source(), keeping());
    updates_thread_main_with(job(false), steps());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(printed.empty());  // no report without the variable
}

// A response that gives `total` bytes in pieces of 64 KiB, made up as they are read.
HttpResponse endless_response(std::uint64_t total) {
    auto sent = std::make_shared<std::uint64_t>(0);
    HttpResponse r;
    r.read = [sent, total](std::span<char> into) -> Result<std::size_t, std::string> {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({into.size(), 64 * 1024, total - *sent}));
        std::fill_n(into.data(), n, 'z');
        *sent += n;
        return n;
    };
    return r;
}

// A body that runs one byte past an announced size that is a power of two: the buffer must not
// double (announced 512 MiB, it held 512 MiB while a 1 GiB copy was made, all before any check).
TEST(ReadBodyLimited, TheBufferNeverGrowsPastTheBound) {
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, std::uint64_t{1'000'000}, std::uint64_t{10}}) {
        HttpResponse r = endless_response(limit + 1 + 300'000);
        auto body = read_body_limited(r, limit, "h", true);
        ASSERT_TRUE(body) << limit;
        EXPECT_EQ(body->size(), limit + 1) << limit;
        EXPECT_LE(body->capacity(), std::max<std::uint64_t>(limit + 1, 15)) << limit;
    }
    // A body shorter than announced keeps what came.
    HttpResponse r = endless_response(5);
    auto body = read_body_limited(r, 1 << 20, "h", true);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "zzzzz");
}

TEST_F(Check, AFailedAllocationEndsTheCheckFailedNotTheProgram) {
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    CheckSteps s = steps();
    auto inner = s.make_client;
    s.make_client = [&]() -> HttpGet {
        HttpGet get = inner();
        return [get](const std::string& url, std::chrono::milliseconds budget) -> Result<HttpResponse, HttpFailure> {
            auto answer = get(url, budget);
            if (answer && url != kManifestUrl) answer->read = [](std::span<char>) -> Result<std::size_t, std::string> {
                throw std::bad_alloc();
            };
            return answer;
        };
    };
    change_prefs(*core_, [](Prefs& p) { p.check_updates = false; });
    start_update_check_with(core_, true, source(), keeping());
    updates_thread_main_with(job(true, "", false), s);
    const UpdateState after = state();
    EXPECT_FALSE(after.checking);
    const std::string message = "There isn’t enough memory to download the update. Check again from Software Update.";
    EXPECT_EQ(failed_with(after.status), (UpdateError{UpdateErrorKind::Download, message}));
    EXPECT_EQ(out_of_memory_error(false).message, message);
    EXPECT_EQ(out_of_memory_error(true).message,
              "There isn’t enough memory to download the update. It will be tried again later.");
    EXPECT_TRUE(logged_line("check failed: " + message));
    EXPECT_TRUE(logged_line("check finished: failed: " + message));
}

// A site that trickles, or keeps the answer back, ends the check at the request's deadline with a
// download error; the next check can then start.
TEST_F(Check, ARequestEndsAtItsDeadline) {
    using namespace std::chrono_literals;
    const std::string host = "127.0.0.1";
    const std::string big_zip(1 << 20, 'q');  // the zip's deadline grows with its size
    const auto zip_budget = 600s + 8s;        // 1 MiB at 128 KiB a second
    struct Case {
        const char* what;
        Answer manifest;
        Answer zip;
        std::string message;
        std::string gave_up;  // the log line
        bool tried_again = true;
    };
    const std::string manifest_late =
        host + " took too long to answer when asked for the latest release. It will be tried again later.";
    const std::string zip_late =
        host + " took too long to send the download of version 1.0.3. It will be tried again later.";
    const Case cases[] = {
        {"manifest a byte every 50 s", {200, manifest_json(), false, false, 0ms, 50s, 1}, {}, manifest_late,
         "gave up on " + kManifestUrl + " after 60 s"},
        {"manifest answer held back", {.unreachable = true, .answer_time = 60s}, {}, manifest_late,
         "gave up on " + kManifestUrl + " after 60 s"},
        {"zip a byte every 50 s", {200, manifest_json("1.0.3", big_zip.size())},
         {200, big_zip, false, false, 0ms, 50s, 1}, zip_late, "gave up on " + kTestSite + kZipPath + " after 608 s"},
        {"zip in 64 KiB pieces a minute apart", {200, manifest_json("1.0.3", big_zip.size())},
         {200, big_zip, false, false, 0ms, 59s, 64 * 1024}, zip_late,
         "gave up on " + kTestSite + kZipPath + " after 608 s"},
        {"zip answer held back", {200, manifest_json("1.0.3", big_zip.size())},
         {.unreachable = true, .answer_time = zip_budget}, zip_late, "gave up on " + kTestSite + kZipPath + " after 608 s"},
        // With nothing to try again, the user is told where to.
        {"manifest held back, no automatic checks", {.unreachable = true, .answer_time = 60s}, {},
         host + " took too long to answer when asked for the latest release. Check again from Software Update.",
         "gave up on " + kManifestUrl + " after 60 s", false},
        {"zip held back, no automatic checks", {200, manifest_json("1.0.3", big_zip.size())},
         {.unreachable = true, .answer_time = zip_budget},
         host + " took too long to send the download of version 1.0.3. Check again from Software Update.",
         "gave up on " + kTestSite + kZipPath + " after 608 s", false},
    };
    for (const Case& c : cases) {
        site.clear();
        logged.clear();
        budgets.clear();
        site[kManifestUrl] = c.manifest;
        site[kTestSite + kZipPath] = c.zip;
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = c.tried_again; });
        start_update_check_with(core_, true, source(), keeping());
        updates_thread_main_with(job(true, "", c.tried_again), steps());
        const UpdateState after = state();
        EXPECT_FALSE(after.checking) << c.what;
        EXPECT_EQ(failed_with(after.status), (UpdateError{UpdateErrorKind::Download, c.message})) << c.what;
        EXPECT_TRUE(logged_line(c.gave_up)) << c.what;
        ASSERT_FALSE(budgets.empty()) << c.what;
        EXPECT_EQ(budgets[0], 60s) << c.what;
        if (budgets.size() > 1) {
            EXPECT_EQ(budgets[1], zip_budget) << c.what;
        }
        EXPECT_TRUE(staged_program.empty()) << c.what;
    }
    // A slow site within its time is fine: 10 bytes, one every 50 s, is 500 s of the zip's 600.
    site.clear();
    site[kManifestUrl] = Answer{200, manifest_json()};
    site[kTestSite + kZipPath] = Answer{200, "0123456789", false, false, 0ms, 50s, 1};
    EXPECT_TRUE(std::holds_alternative<update_status::Ready>(run_update_check(job(true), steps())));
}

TEST(RequestDeadlines, DefaultsAndATestCapThatOnlyShortens) {
    using namespace std::chrono_literals;
    const RequestDeadlines d = request_deadlines(std::nullopt);
    EXPECT_EQ(d.manifest, 60s);
    EXPECT_EQ(d.download, 600s);
    EXPECT_EQ(download_deadline(d, 10), 600s);
    EXPECT_EQ(download_deadline(d, 10 * 1024 * 1024), 680s);
    EXPECT_EQ(download_deadline(d, 536'870'912), 600s + 4096s);
    const RequestDeadlines capped = request_deadlines(" 5 ");
    EXPECT_EQ(capped.manifest, 5s);
    EXPECT_EQ(download_deadline(capped, 536'870'912), 5s);
    for (const char* unusable : {"", "0", "-3", "x", "5s"}) {
        EXPECT_EQ(download_deadline(request_deadlines(unusable), 10), 600s) << unusable;
    }
    const RequestDeadlines longer = request_deadlines("100000");
    EXPECT_EQ(longer.manifest, 60s);
    EXPECT_EQ(download_deadline(longer, 10), 600s);
}

TEST_F(Check, AProgramForANewerWindowsIsRefusedBeforeStaging) {
    site[kManifestUrl] = Answer{200, manifest_json()};  // the manifest says 10.0.19041
    site[kTestSite + kZipPath] = Answer{200, "0123456789"};
    program_windows = {10, 0, 11, 0};                   // the signed program says 11.0
    const UpdateStatus status = run_update_check(job(true), steps());
    EXPECT_EQ(failed_with(status),
              (UpdateError{UpdateErrorKind::System, "Tavrin Clipboard Manager 1.0.3 needs Windows 11.0 or later."}));
    EXPECT_TRUE(staged_program.empty());
}

TEST(ReleaseDownloadError, StatusOrTransport) {
    std::vector<std::string> lines;
    auto log = [&](std::string_view l) { lines.emplace_back(l); };
    EXPECT_EQ(release_download_error(HttpFailure{404, {}}, "h", "1.0.3", true, log).message,
              "h answered 404 for the download of version 1.0.3. It will be tried again later.");
    EXPECT_EQ(release_download_error(HttpFailure{404, {}}, "h", "1.0.3", false, log).message,
              "h answered 404 for the download of version 1.0.3. Check again from Software Update.");
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(release_download_error(HttpFailure{0, "timeout"}, "h", "1.0.3", false, log).message,
              "h can’t be reached. Check the internet connection, then try again.");
    EXPECT_EQ(lines, std::vector<std::string>{"transport: timeout"});
}

}  // namespace
}  // namespace tavrin
