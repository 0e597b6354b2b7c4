// Starting and scheduling checks, and the page's changes to the update state.
#include "features/updater/update_transitions.hpp"

#include <gtest/gtest.h>

#include "update_fixture.hpp"

namespace tavrin {
namespace {

using testing::UpdateCore;

Manifest manifest_of(std::string version = "1.0.3") {
    Manifest m;
    m.version = std::move(version);
    m.build = 202612200900ull;
    m.sha256 = std::string(64, 'c');
    return m;
}

update_status::Ready ready(std::string version = "1.0.3") {
    return update_status::Ready{manifest_of(std::move(version)), "Updates/1.0.3-202612200900/x.exe", std::string(64, 'b')};
}

TEST_F(UpdateCore, AskedCheckStartsOneThreadAndShowsChecking) {
    core_->update.with([](UpdateState& s) { s.install_message = "old"; });
    change_prefs(*core_, [](Prefs& p) { p.skipped_version = "1.0.3"; });
    check_updates_now_with(core_, source(), keeping());
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_TRUE(jobs_[0].asked);
    EXPECT_EQ(jobs_[0].skipped, "");  // an asked check ignores the skipped version
    EXPECT_EQ(jobs_[0].site, "http://127.0.0.1:8765");
    EXPECT_EQ(jobs_[0].core, core_);
    const UpdateState s = state();
    EXPECT_TRUE(s.checking);
    EXPECT_TRUE(s.asked);
    EXPECT_EQ(s.status, UpdateStatus{update_status::Checking{}});
    EXPECT_FALSE(s.install_message);
}

TEST_F(UpdateCore, AskingDuringACheckOrWithAStagedUpdateOnlyMarksAsked) {
    const UpdateState cases[] = {
        UpdateState{.install_message = "m", .status = update_status::Checking{}, .checking = true},
        UpdateState{.install_message = "m", .status = ready()},
    };
    for (const UpdateState& before : cases) {
        core_->update.set(before);
        check_updates_now_with(core_, source(), keeping());
        EXPECT_TRUE(jobs_.empty());
        const UpdateState s = state();
        EXPECT_TRUE(s.asked);
        EXPECT_EQ(s.status, before.status);
        EXPECT_FALSE(s.install_message);
    }
}

TEST_F(UpdateCore, AThreadThatCantStartClearsTheFlagsAndFails) {
    check_updates_now_with(core_, source(), keeping(false));
    const UpdateState s = state();
    EXPECT_FALSE(s.checking);
    EXPECT_FALSE(s.asked);
    const UpdateStatus not_started = update_status::Failed{UpdateError{UpdateErrorKind::System, std::string(kCheckNotStarted)}};
    EXPECT_EQ(s.status, not_started);
    ASSERT_TRUE(s.last_failed);
    EXPECT_FALSE(s.last_failed->updating);
    // Nothing is left marked as running: the next start launches again.
    check_updates_now_with(core_, source(), keeping());
    EXPECT_EQ(jobs_.size(), 2u);
    (void)finish_check(*core_, update_status::UpToDate{}, 1000.0, {}, true);
    auto_check_tick_with(core_, 1000.0, source(), keeping(false));
    EXPECT_EQ(jobs_.size(), 3u);
    EXPECT_FALSE(state().checking);
    EXPECT_EQ(state().status, not_started);
}

// A check whose thread couldn't start is the last check, failed, and is tried again within the hour
// rather than the next day, while automatic checks run; otherwise nothing is tried again.
TEST_F(UpdateCore, AThreadThatCantStartIsTriedAgainSoon) {
    for (const bool automatic : {true, false}) {
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = automatic; });
        core_->update.set(UpdateState{.next_auto_check = 4'000'000'000.0});
        const double before = unix_seconds_now();
        check_updates_now_with(core_, source(), keeping(false));
        const UpdateState s = state();
        ASSERT_TRUE(s.last_failed) << automatic;
        EXPECT_GE(s.last_failed->at, before) << automatic;
        EXPECT_EQ(s.next_auto_check, automatic ? s.last_failed->at + kFailedCheckRetrySeconds : 4'000'000'000.0)
            << automatic;
    }
}

// Which failures may pass within the hour: the site out of reach, an answer it didn't give, a
// download broken off, no memory for it. The others got the site's answer and refused it, a release
// for a newer Windows included. Of those, only the ones that come after the checksum matched refuse
// the release itself: a wrong size or checksum may be one bad transfer, and the release information
// (WrongApp, Malformed) and this computer's disk are no download of it.
TEST(FailureKinds, OnlyTheSiteMayPassAndOnlyTheReleaseIsRefused) {
    struct Case {
        UpdateErrorKind kind;
        bool may_pass;
        bool refuses;
    };
    const Case cases[] = {
        {UpdateErrorKind::Download, true, false},     {UpdateErrorKind::System, false, true},
        {UpdateErrorKind::WrongApp, false, false},    {UpdateErrorKind::Architecture, false, true},
        {UpdateErrorKind::Malformed, false, false},   {UpdateErrorKind::Size, false, false},
        {UpdateErrorKind::Checksum, false, false},    {UpdateErrorKind::Signature, false, true},
        {UpdateErrorKind::Archive, false, true},      {UpdateErrorKind::Install, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_may_pass(UpdateError{c.kind, "x"}), c.may_pass) << static_cast<int>(c.kind);
        EXPECT_EQ(refuses_the_release(UpdateError{c.kind, "x"}), c.refuses) << static_cast<int>(c.kind);
    }
}

// The end of a failed check: only a failure that may pass, with automatic checks running, brings the
// next check forward; a download refused for what it is remembers that release, and a download that
// came wrong or a failure of the check itself (no release fetched) remembers nothing.
TEST_F(UpdateCore, TheEndOfAFailedCheckSchedulesAndRemembers) {
    const double now = 1000.0;
    const double next_day = now + 80'000.0;
    const UpdateError site{UpdateErrorKind::Download, "broke off"};
    const UpdateError windows{UpdateErrorKind::System, "needs Windows 11.0 or later"};
    const UpdateError signature{UpdateErrorKind::Signature, "not signed"};
    const UpdateError disk{UpdateErrorKind::Install, "disk full"};
    const UpdateError short_body{UpdateErrorKind::Size, "9 bytes instead of 10"};
    const UpdateError checksum{UpdateErrorKind::Checksum, "changed or damaged on the way"};
    struct Case {
        const char* what;
        update_status::Failed failed;
        bool fetching;  // Downloading when it ended
        bool automatic;  // "Check for updates automatically", at the start and at the end
        double next;
        bool remembered;
    };
    const Case cases[] = {
        {"download broken off", {site, true}, true, true, now + kFailedCheckRetrySeconds, false},
        {"download broken off, no automatic checks", {site, true}, true, false, next_day, false},
        {"site out of reach", {site, false}, false, true, now + kFailedCheckRetrySeconds, false},
        {"a release for a newer Windows", {windows, false}, false, true, next_day, false},
        {"a program for a newer Windows", {windows, true}, true, true, next_day, true},
        {"a download not signed", {signature, true}, true, true, next_day, true},
        {"the disk refused it", {disk, true}, true, true, next_day, false},
        // One bad transfer waits the day, but the release may come whole next time.
        {"a download that ended early", {short_body, true}, true, true, next_day, false},
        {"a download damaged on the way", {checksum, true}, true, true, next_day, false},
    };
    for (const Case& c : cases) {
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = c.automatic; });
        core_->update.set(UpdateState{.status = c.fetching ? UpdateStatus{update_status::Downloading{manifest_of()}}
                                                           : UpdateStatus{update_status::Checking{}},
                                      .next_auto_check = next_day,
                                      .checking = true});
        const CheckEnd end = finish_check(*core_, c.failed, now, {}, c.automatic);
        EXPECT_EQ(end.status, UpdateStatus{c.failed}) << c.what;
        const UpdateState s = state();
        EXPECT_EQ(s.next_auto_check, c.next) << c.what;
        EXPECT_EQ(s.last_failed, (FailedCheck{now, c.failed.updating})) << c.what;
        if (c.remembered) {
            EXPECT_EQ(s.refused, (RefusedRelease{manifest_of(), c.failed.error})) << c.what;
        } else {
            EXPECT_FALSE(s.refused) << c.what;
        }
    }
}

// "Check for updates automatically" turned on or off while a check ran (a long download): the end
// of the check schedules by the setting then, and the message's last sentence follows it, made
// again in the other words; a message that says nothing of what comes next stays as it is.
TEST_F(UpdateCore, TheEndOfACheckFollowsTheSettingThen) {
    const double now = 1000.0;
    const double next_day = now + 80'000.0;
    const std::string zip_503 = "h answered 503 for the download of version 1.0.3. ";
    const std::string later = "It will be tried again later.";
    const std::string check_again = "Check again from Software Update.";
    const std::string unreachable = "h can’t be reached. Check the internet connection, then try again.";
    struct Case {
        const char* what;
        std::string message;
        bool worded_tried_again;  // automatic checks ran at the start
        bool automatic;           // and at the end
        std::string shown;
        double next;
    };
    const Case cases[] = {
        {"turned off", zip_503 + later, true, false, zip_503 + check_again, next_day},
        {"turned on", zip_503 + check_again, false, true, zip_503 + later, now + kFailedCheckRetrySeconds},
        {"left on", zip_503 + later, true, true, zip_503 + later, now + kFailedCheckRetrySeconds},
        {"left off", zip_503 + check_again, false, false, zip_503 + check_again, next_day},
        {"turned off, no word of a retry", unreachable, true, false, unreachable, next_day},
        {"turned on, no word of a retry", unreachable, false, true, unreachable, now + kFailedCheckRetrySeconds},
    };
    for (const Case& c : cases) {
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = c.automatic; });
        core_->update.set(UpdateState{.status = update_status::Downloading{manifest_of()},
                                      .next_auto_check = next_day,
                                      .checking = true});
        const update_status::Failed failed{UpdateError{UpdateErrorKind::Download, c.message}, true};
        const update_status::Failed shown{UpdateError{UpdateErrorKind::Download, c.shown}, true};
        EXPECT_EQ(finish_check(*core_, failed, now, {}, c.worded_tried_again).status, UpdateStatus{shown}) << c.what;
        EXPECT_EQ(state().status, UpdateStatus{shown}) << c.what;
        EXPECT_EQ(state().next_auto_check, c.next) << c.what;
    }
}

// A job starts with whether automatic checks run, what its messages are made for, and the
// environment its end asks again with.
TEST_F(UpdateCore, AJobCarriesWhetherAutomaticChecksRunAndTheRefusedRelease) {
    const RefusedRelease refused{manifest_of(), {UpdateErrorKind::System, "x"}};
    struct Case {
        const char* what;
        bool check_updates;
        AutoCheckEnv env;
        bool tried_again;
    };
    const Case cases[] = {
        {"on", true, {}, true},
        {"off", false, {}, false},
        {"test data folder, maker's site", true, {.data_dir_set = true}, false},
        {"test data folder, own site", true, {.data_dir_set = true, .site_overridden = true}, true},
    };
    for (const Case& c : cases) {
        jobs_.clear();
        change_prefs(*core_, [&](Prefs& p) { p.check_updates = c.check_updates; });
        core_->update.set(UpdateState{.refused = refused});
        JobSource from = source();
        from.env = c.env;
        check_updates_now_with(core_, from, keeping());
        ASSERT_EQ(jobs_.size(), 1u) << c.what;
        EXPECT_EQ(jobs_[0].tried_again, c.tried_again) << c.what;
        EXPECT_EQ(automatic_checks_run(*core_, c.env), c.tried_again) << c.what;
        EXPECT_EQ(jobs_[0].refused, refused) << c.what;
        EXPECT_EQ(jobs_[0].env, c.env) << c.what;  // for its end to ask again
    }
    EXPECT_EQ(passing_failure_ending(true), "It will be tried again later.");
    EXPECT_EQ(passing_failure_ending(false), "Check again from Software Update.");
}

TEST_F(UpdateCore, AutomaticChecksOncePerDayWhenAllowed) {
    struct Case {
        const char* what;
        bool check_updates;
        AutoCheckEnv env;
        UpdateState before;
        double now;
        bool starts;
    };
    const Case cases[] = {
        {"first tick", true, {}, {}, 5000.0, true},
        {"checks off", false, {}, {}, 5000.0, false},
        {"test data folder, maker's site", true, {.data_dir_set = true}, {}, 5000.0, false},
        {"test data folder, own site", true, {.data_dir_set = true, .site_overridden = true}, {}, 5000.0, true},
        {"at the exact second", true, {}, {.next_auto_check = 5000.0}, 5000.0, true},
        {"before the next day", true, {}, {.next_auto_check = 5000.5}, 5000.0, false},
        {"a check runs", true, {}, {.status = update_status::Checking{}, .checking = true}, 5000.0, false},
        {"update staged", true, {}, {.status = ready()}, 5000.0, false},
    };
    for (const Case& c : cases) {
        jobs_.clear();
        change_prefs(*core_, [&](Prefs& p) {
                        p.check_updates = c.check_updates;
                        p.skipped_version = "1.0.4";
                    });
        core_->update.set(c.before);
        JobSource from = source();
        from.env = c.env;
        auto_check_tick_with(core_, c.now, from, keeping());
        ASSERT_EQ(jobs_.size(), c.starts ? 1u : 0u) << c.what;
        if (!c.starts) {
            EXPECT_EQ(state(), c.before) << c.what;
            continue;
        }
        EXPECT_FALSE(jobs_[0].asked) << c.what;
        EXPECT_EQ(jobs_[0].skipped, "1.0.4") << c.what;
        EXPECT_EQ(state().next_auto_check, c.now + 86'400) << c.what;
        EXPECT_EQ(state().status, UpdateStatus{update_status::Checking{}}) << c.what;
    }
}

TEST_F(UpdateCore, NoAutomaticCheckInSnapshotMode) {
    auto [tx, rx] = make_ui_event_channel();
    auto snapshot = std::make_shared<Core>(root_ / "data", EngineClient{}, Prefs{}, std::move(tx), true, std::nullopt);
    auto_check_tick_with(snapshot, 5000.0, source(), keeping());
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(UpdateCore, AnAskedCheckDoesNotMoveTheDailyCheck) {
    core_->update.with([](UpdateState& s) { s.next_auto_check = 123.0; });
    check_updates_now_with(core_, source(), keeping());
    EXPECT_EQ(state().next_auto_check, 123.0);
}

TEST_F(UpdateCore, SkippingDuringADownloadIsNotUndoneWhenTheCheckEndsReady) {
    core_->update.set(UpdateState{.status = update_status::Downloading{manifest_of()}, .checking = true});
    EXPECT_TRUE(skip_update_version(*core_, update_status::Downloading{manifest_of()}));
    EXPECT_EQ(current_prefs(*core_).skipped_version, "1.0.3");
    EXPECT_EQ(state().status, UpdateStatus{update_status::Idle{}});

    const CheckEnd end = finish_check(*core_, ready(), 1000.0, {}, true);
    EXPECT_EQ(end.status, UpdateStatus{update_status::Idle{}});
    const UpdateState s = state();
    EXPECT_EQ(s.status, UpdateStatus{update_status::Idle{}});
    EXPECT_FALSE(s.checking);
    EXPECT_FALSE(s.skipped_during_check);

    // The next check is not affected by the earlier skip.
    check_updates_now_with(core_, source(), keeping());
    EXPECT_EQ(finish_check(*core_, ready(), 1000.0, {}, true).status, UpdateStatus{ready()});
}

TEST_F(UpdateCore, SkipActsOnlyOnAnOfferedRelease) {
    EXPECT_TRUE(skip_update_version(*core_, ready("1.0.5")));
    EXPECT_EQ(current_prefs(*core_).skipped_version, "1.0.5");
    const UpdateStatus others[] = {update_status::Idle{}, update_status::Checking{}, update_status::UpToDate{},
                                   update_status::Failed{}};
    for (const UpdateStatus& drawn : others) {
        core_->update.set(UpdateState{.install_message = "m", .status = update_status::UpToDate{}});
        EXPECT_FALSE(skip_update_version(*core_, drawn));
        EXPECT_EQ(state().status, UpdateStatus{update_status::UpToDate{}});
        EXPECT_EQ(state().install_message, "m");
    }
    EXPECT_EQ(current_prefs(*core_).skipped_version, "1.0.5");
}

TEST_F(UpdateCore, DismissSettlesOnlyAFinishedAnswer) {
    const UpdateError failed{UpdateErrorKind::Download, "x"};
    struct Case {
        UpdateStatus before;
        bool checking;
        UpdateStatus after;
    };
    const Case cases[] = {
        {update_status::UpToDate{}, false, update_status::Idle{}},
        {update_status::Failed{failed}, false, update_status::Idle{}},
        {update_status::Failed{failed}, true, update_status::Failed{failed}},
        {update_status::Idle{}, false, update_status::Idle{}},
        {update_status::Checking{}, true, update_status::Checking{}},
        {update_status::Downloading{manifest_of()}, true, update_status::Downloading{manifest_of()}},
        {ready(), false, ready()},
    };
    for (const Case& c : cases) {
        core_->update.set(UpdateState{.install_message = "m",
                                      .installed_note = InstalledNote{"1.0.2", {}},
                                      .status = c.before,
                                      .checking = c.checking});
        dismiss_update(*core_);
        const UpdateState s = state();
        EXPECT_EQ(s.status, c.after) << update_status_word(c.before);
        EXPECT_FALSE(s.install_message);
        EXPECT_FALSE(s.installed_note);
    }
}

TEST(UpdateStatusWord, OneWordPerStatus) {
    const struct {
        UpdateStatus status;
        const char* word;
    } cases[] = {
        {update_status::Idle{}, "idle"},
        {update_status::Checking{}, "checking"},
        {update_status::UpToDate{}, "up-to-date"},
        {update_status::Downloading{manifest_of()}, "downloading 1.0.3 (202612200900)"},
        {update_status::Ready{manifest_of(), "C:/x/y.exe", ""}, "ready 1.0.3 (202612200900) C:/x/y.exe"},
        {update_status::Failed{UpdateError{UpdateErrorKind::Size, "Too short."}}, "failed: Too short."},
        // Manifest texts are escaped before they reach the log.
        {update_status::Downloading{manifest_of("1.0.3\nforged line")}, "downloading 1.0.3\\u{A}forged line (202612200900)"},
    };
    for (const auto& c : cases) EXPECT_EQ(update_status_word(c.status), c.word);
}

TEST_F(UpdateCore, TheEndOfACheckClearsTheFlagsAndReportsAsked) {
    check_updates_now_with(core_, source(), keeping());
    const CheckEnd end = finish_check(*core_, update_status::UpToDate{}, 1000.0, {}, true);
    EXPECT_TRUE(end.asked);
    const UpdateState s = state();
    EXPECT_FALSE(s.checking);
    EXPECT_FALSE(s.asked);
    EXPECT_EQ(s.status, UpdateStatus{update_status::UpToDate{}});
}

}  // namespace
}  // namespace tavrin
