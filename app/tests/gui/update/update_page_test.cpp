// The Software Update page, headless: which buttons each status offers and what they do, Escape,
// and the status line of the Settings page.
#include "gui/update/update_page.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/env.hpp"
#include "gui/update/update_status_line.hpp"
#include "gui/widgets/focus.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

Manifest release(std::size_t notes = 0) {
    Manifest m;
    m.version = "1.0.3";
    m.build = 202612200900ull;
    m.published_at = "2026-12-20T09:00:00Z";
    m.critical = true;
    for (std::size_t i = 0; i < notes; ++i) m.notes.push_back("Note " + std::to_string(i));
    return m;
}

class Page : public ::testing::Test {
protected:
    std::optional<UpdateAction> frame(const UpdateState& s) {
        restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(gui_.io().DisplaySize);
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings);
        UpdateViewState state;
        const std::optional<UpdateAction> a = draw_update_view(state, UpdateViewInput{Theme{}, s, nullptr, "1.0.2", ""});
        hovered_ = ImGui::GetHoveredID();
        ImGui::End();
        ImGui::Render();
        return a;
    }

    std::optional<UpdateAction> click(const UpdateState& s, ImVec2 at) {
        gui_.io().MousePos = at;
        std::optional<UpdateAction> a = frame(s);
        gui_.io().MouseDown[0] = true;
        const std::optional<UpdateAction> down = frame(s);
        gui_.io().MouseDown[0] = false;
        const std::optional<UpdateAction> up = frame(s);
        if (!a) a = down;
        return a ? a : up;
    }

    ImGuiID hover(ImVec2 at, const UpdateState& s) {
        gui_.io().MousePos = at;
        (void)frame(s);
        return hovered_;
    }

    // Every action a click on the page below the header gives: a sweep down the page's left edge
    // (inside its 24-point margin) finds the button rows, a sweep along each row finds its buttons,
    // and each is clicked. `rightmost` gets the furthest point right on any button.
    std::set<UpdateAction> actions(const UpdateState& s, float* rightmost = nullptr) {
        gui_.io().DisplaySize = ImVec2(460, 1000);
        std::set<UpdateAction> found;
        std::set<ImGuiID> seen;
        for (float y = 60; y < 1000; y += 6) {
            const ImGuiID row = hover(ImVec2(44, y), s);
            if (row == 0 || seen.count(row)) continue;
            std::map<ImGuiID, std::pair<float, float>> span;
            for (float x = 2; x < 460; x += 6) {
                const ImGuiID id = hover(ImVec2(x, y), s);
                if (id == 0) continue;
                auto it = span.emplace(id, std::make_pair(x, x)).first;
                it->second.second = x;
                if (rightmost) *rightmost = std::max(*rightmost, x);
            }
            for (const auto& [id, xs] : span) {
                seen.insert(id);
                if (const auto a = click(s, ImVec2((xs.first + xs.second) / 2, y))) found.insert(*a);
            }
        }
        gui_.io().MousePos = ImVec2(-1, -1);
        return found;
    }

    testing::Gui gui_;
    ImGuiID hovered_ = 0;
};

TEST_F(Page, EachStatusOffersItsButtons) {
    const UpdateError error{UpdateErrorKind::Download, "127.0.0.1 answered 503 when asked for the latest release."};
    struct Case {
        const char* what;
        UpdateStatus status;
        std::set<UpdateAction> expected;
        bool right_aligned;     // a button against the right edge
        bool checking = false;  // a check thread runs
    };
    const Case cases[] = {
        // Nothing runs: the page can start a check.
        {"idle", update_status::Idle{}, {UpdateAction::CheckAgain, UpdateAction::Dismiss}, false},
        {"idle while a check starts", update_status::Idle{}, {UpdateAction::Dismiss}, false, true},
        {"checking", update_status::Checking{}, {UpdateAction::Dismiss}, false, true},
        {"downloading", update_status::Downloading{release(3)}, {UpdateAction::Dismiss}, false, true},
        {"up to date", update_status::UpToDate{}, {UpdateAction::Dismiss}, false},
        {"ready", update_status::Ready{release(15), "x.exe", ""},
         {UpdateAction::Install, UpdateAction::Dismiss, UpdateAction::SkipVersion}, true},
        {"failed", update_status::Failed{error},
         {UpdateAction::Dismiss, UpdateAction::CheckAgain, UpdateAction::OpenDownloadPage}, true},
    };
    for (const Case& c : cases) {
        UpdateState s;
        s.status = c.status;
        s.checking = c.checking;
        s.install_message = "The update couldn’t be installed: x. You are still using 1.0.2, unchanged.";
        s.installed_note = InstalledNote{"1.0.2", {"Fixed a crash."}};
        float rightmost = 0;
        EXPECT_EQ(actions(s, &rightmost), c.expected) << c.what;
        EXPECT_EQ(rightmost > 410.0f, c.right_aligned) << c.what << " " << rightmost;  // the page ends 24 points in
    }
}

TEST(UpdateHeadline, SaysWhatRunsAndWhatFailed) {
    const UpdateError error{UpdateErrorKind::Download, "x"};
    struct Case {
        const char* what;
        UpdateStatus status;
        bool checking;
        const char* headline;
    };
    const Case cases[] = {
        {"idle, nothing runs", update_status::Idle{}, false, "No update check is running"},
        {"idle while a check starts", update_status::Idle{}, true, "Checking for updates…"},
        {"checking", update_status::Checking{}, true, "Checking for updates…"},
        {"up to date", update_status::UpToDate{}, false, "Tavrin Clipboard Manager is up to date"},
        {"downloading", update_status::Downloading{release()}, true, "Downloading version 1.0.3…"},
        {"ready", update_status::Ready{release(), "x.exe", ""}, false, "Version 1.0.3 is ready — Restart to Update"},
        // Only a failure while a release was fetched and checked is a failed update.
        {"the check failed", update_status::Failed{error}, false, "Couldn’t check for updates"},
        {"the update failed", update_status::Failed{error, true}, false, "Couldn’t update Tavrin Clipboard Manager"},
    };
    for (const Case& c : cases) {
        UpdateState s;
        s.status = c.status;
        s.checking = c.checking;
        EXPECT_EQ(update_headline(s), c.headline) << c.what;
    }
    EXPECT_EQ(idle_line("Last checked today at 09:05"), "Last checked today at 09:05.");
    EXPECT_EQ(idle_line(""), "It hasn’t checked for updates yet.");
}

// Beside Try Again the page leaves out the sentence that sends the user to it; a promise of a check
// to come, and a message that ends otherwise, stay whole.
TEST(FailureText, WithoutTheSentenceThatSendsTheUserHere) {
    const std::string zip_503 = "h answered 503 for the download of version 1.0.3.";
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {zip_503 + " Check again from Software Update.", zip_503},
        {zip_503 + " It will be tried again later.", zip_503 + " It will be tried again later."},
        {"h can’t be reached. Check the internet connection, then try again.",
         "h can’t be reached. Check the internet connection, then try again."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_text(c.message), c.shown) << c.message;
}

TEST_F(Page, EscapeDismissesWhenNoButtonActed) {
    UpdateState s;
    s.status = update_status::Ready{release(), "x.exe", ""};
    EXPECT_EQ(frame(s), std::nullopt);
    gui_.io().KeysDown[kVkEscape] = true;
    EXPECT_EQ(frame(s), UpdateAction::Dismiss);
    EXPECT_EQ(frame(s), std::nullopt);  // held, not pressed again
    gui_.io().KeysDown[kVkEscape] = false;
}

class PageActions : public ::testing::Test {
protected:
    void SetUp() override {
        auto [tx, rx] = make_ui_event_channel();
        rx_ = std::move(rx);
        core_ = std::make_shared<Core>(std::filesystem::temp_directory_path(), EngineClient{}, Prefs{}, std::move(tx),
                                       true, std::nullopt);
        effects_.install = [this] { calls_.push_back("install"); };
        effects_.check_again = [this] { calls_.push_back("check again"); };
        effects_.open = [this](const std::string& a) { calls_.push_back("open " + a); };
    }
    UiEventReceiver rx_;
    std::shared_ptr<Core> core_;
    UpdatePageEffects effects_;
    std::vector<std::string> calls_;
};

TEST_F(PageActions, EachActionDoesItsPart) {
    ScopedEnvVar site("CLIPBOARD_MANAGER_BASE_URL", std::string("http://127.0.0.1:8765//"));
    const UpdateStatus ready = update_status::Ready{release(), "x.exe", ""};
    core_->update.set(UpdateState{.install_message = "m", .status = ready});
    EXPECT_FALSE(carry_out_update_action(*core_, UpdateAction::Install, ready, effects_));
    EXPECT_FALSE(carry_out_update_action(*core_, UpdateAction::CheckAgain, ready, effects_));
    EXPECT_FALSE(carry_out_update_action(*core_, UpdateAction::OpenDownloadPage, ready, effects_));
    EXPECT_EQ(calls_, (std::vector<std::string>{"install", "check again",
                                                "open http://127.0.0.1:8765/products/tavrin-clipboard-manager-windows"}));
    // Later: the staged update stays, the message goes.
    // Close: the window goes, the state stays.
    EXPECT_TRUE(carry_out_update_action(*core_, UpdateAction::Close, ready, effects_));
    EXPECT_EQ(core_->update.get().install_message, "m");
    EXPECT_TRUE(carry_out_update_action(*core_, UpdateAction::Dismiss, ready, effects_));
    EXPECT_EQ(core_->update.get().status, ready);
    EXPECT_FALSE(core_->update.get().install_message);
    // Skip: Idle, and the version remembered.
    EXPECT_TRUE(carry_out_update_action(*core_, UpdateAction::SkipVersion, ready, effects_));
    EXPECT_EQ(core_->update.get().status, UpdateStatus{update_status::Idle{}});
    EXPECT_EQ(current_prefs(*core_).skipped_version, "1.0.3");
}

// The whole view from the keyboard, its actions carried out as the App does: Tab goes through the
// header's close button and the button row left to right, Space and Enter act as clicks.
TEST_F(PageActions, TheViewTakesTheKeyboard) {
    testing::Gui gui;
    gui.io().DisplaySize = ImVec2(520, 400);
    const UpdateError error{UpdateErrorKind::Download, "127.0.0.1 answered 503 when asked for the latest release."};
    core_->update.set(UpdateState{.status = update_status::Failed{error}});
    KeyFocus focus;
    UpdateViewState state;
    bool closed = false;
    auto frame = [&] {
        restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(gui.io().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        const UpdateViewInput input{Theme{&light_palette(), nullptr, &focus}, core_->update.get(), nullptr, "1.0.2", ""};
        const std::optional<UpdateAction> action = draw_update_view(state, input);
        if (action && carry_out_update_action(*core_, *action, state.drawn, effects_)) closed = true;
        ImGui::End();
        ImGui::Render();
    };
    auto press = [&](int vk) {
        gui.io().KeysDown[vk] = true;
        frame();
        gui.io().KeysDown[vk] = false;
        frame();
    };
    auto focused_left = [&] {
        for (const FocusEntry& e : focus.order) {
            if (e.id == focus.focused) return e.min.x;
        }
        return -1.0f;
    };
    frame();
    std::vector<float> lefts;
    for (int i = 0; i < 4; ++i) {
        press(kVkTab);
        lefts.push_back(focused_left());
    }
    // Close (at the top right), then OK, Try Again and the download button, left to right.
    ASSERT_EQ(lefts.size(), 4u);
    EXPECT_EQ(lefts[0], 520 - 46);
    EXPECT_LT(lefts[1], lefts[2]);
    EXPECT_LT(lefts[2], lefts[3]);
    press(kVkTab);  // round to the close button
    press(kVkTab);  // OK
    press(kVkTab);  // Try Again
    press(kVkSpace);
    EXPECT_EQ(calls_, std::vector<std::string>{"check again"});
    EXPECT_FALSE(closed);
    press(kVkTab);  // the download button: Enter opens the page
    ScopedEnvVar site("CLIPBOARD_MANAGER_BASE_URL", std::string("http://127.0.0.1:8765"));
    press(kVkReturn);
    EXPECT_EQ(calls_.size(), 2u);
    press(kVkTab);  // round to the close button: Space closes the window
    press(kVkSpace);
    EXPECT_TRUE(closed);
}

TEST(UpdateStatusLine, ByStatus) {
    const UpdateError e{UpdateErrorKind::Download, "x"};
    EXPECT_EQ(status_line_for(update_status::Checking{}, 0, {}, 0, 0), (UpdateStatusLine{"Checking…"}));
    EXPECT_EQ(status_line_for(update_status::UpToDate{}, 0, {}, 0, 0), (UpdateStatusLine{"Up to date"}));
    EXPECT_EQ(status_line_for(update_status::Downloading{release()}, 0, {}, 0, 0), (UpdateStatusLine{"Downloading 1.0.3…"}));
    EXPECT_EQ(status_line_for(update_status::Ready{release(), "x", ""}, 0, {}, 0, 0),
              (UpdateStatusLine{"1.0.3 is ready", true}));
    // Failed says why, as the Software Update page does.
    const UpdateError site{UpdateErrorKind::Download, "The update site can\u2019t be reached: the connection timed out."};
    EXPECT_EQ(status_line_for(update_status::Failed{site}, 0, {}, 0, 0),
              (UpdateStatusLine{"The check failed: The update site can\u2019t be reached: the connection timed out."}));
    EXPECT_EQ(status_line_for(update_status::Failed{e, true}, 0, {}, 0, 0), (UpdateStatusLine{"The update failed: x"}));
    EXPECT_EQ(status_line_for(update_status::Failed{UpdateError{UpdateErrorKind::Download, " "}}, 0, {}, 0, 0),
              (UpdateStatusLine{"The check failed"}));
    EXPECT_EQ(status_line_for(update_status::Idle{}, 0, {}, 1'800'000'000, 0), (UpdateStatusLine{""}));
    // The system's words, not its codes (those are in updates.log with the whole message).
    const UpdateError staging{UpdateErrorKind::Install,
                              "The update couldn\u2019t be unpacked: Access is denied. (os error 5)."};
    EXPECT_EQ(status_line_for(update_status::Failed{staging, true}, 0, {}, 0, 0),
              (UpdateStatusLine{"The update failed: The update couldn\u2019t be unpacked: Access is denied."}));
}

// Once a failed check is dismissed, the line says the last check failed, not when the last one that
// worked was: a failed check is never shown as if it had worked.
TEST(UpdateStatusLine, AFailedLastCheckSaysSo) {
    // 2026-12-14 09:05:30 UTC
    const std::int64_t now = 1'797'239'130;
    const double worked = now - 86'400.0 * 3;
    EXPECT_EQ(status_line_for(update_status::Idle{}, worked, FailedCheck{now - 60.0, false}, now, 0),
              (UpdateStatusLine{"Last check failed today at 09:04"}));
    EXPECT_EQ(status_line_for(update_status::Idle{}, 0, FailedCheck{now - 10 * 3600.0, true}, now, 0),
              (UpdateStatusLine{"Last update failed 13 Dec 2026, 23:05"}));
    EXPECT_EQ(status_line_for(update_status::Idle{}, worked, std::nullopt, now, 0),
              (UpdateStatusLine{"Last checked 11 Dec 2026, 09:05"}));
    // While a status is shown, it is what the line says.
    EXPECT_EQ(status_line_for(update_status::UpToDate{}, worked, FailedCheck{now - 60.0, false}, now, 0),
              (UpdateStatusLine{"Up to date"}));
}

TEST(UpdateStatusLine, LastCheckedTodayOrOnADate) {
    // 2026-12-14 09:05:30 UTC
    const std::int64_t now = 1'797'239'130;
    struct Case {
        double last;
        std::int64_t offset;
        const char* text;
    };
    const Case cases[] = {
        {now - 3600.0 + 0.9, 0, "Last checked today at 08:05"},
        {now - 10 * 3600.0, 0, "Last checked 13 Dec 2026, 23:05"},
        {now - 10 * 3600.0, 3600, "Last checked today at 00:05"},   // one hour east: still today
        {now - 86'400.0 * 40, -5 * 3600, "Last checked 4 Nov 2026, 04:05"},
        {1.0, 0, "Last checked 1 Jan 1970, 00:00"},
        {253'402'300'799.0, 0, "Last checked 31 Dec 9999, 23:59"},
        // Past any date: no check, rather than a number that overflows into a nonsense date.
        {253'402'300'800.0, 0, ""},
        {9.2e18, 3600, ""},
        {9.3e18, 0, ""},
        {1e300, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(last_checked_text(c.last, now, c.offset), c.text) << c.text;
}

TEST(UpdateStatusLine, OffsetRoundsToQuarterHours) {
    EXPECT_EQ(quarter_hour_offset(3600 + 7, 0), 3600);
    EXPECT_EQ(quarter_hour_offset(5 * 3600 + 30 * 60 - 100, 0), 5 * 3600 + 30 * 60);
    EXPECT_EQ(quarter_hour_offset(-3 * 3600 - 449, 0), -3 * 3600);
    EXPECT_EQ(quarter_hour_offset(1000, 1000), 0);
}

}  // namespace
}  // namespace tavrin::gui
