// The Settings page driven headless over a real engine on its test pasteboard, its actions carried
// out as the App does: clicks on the rows change the preferences file and the engine settings as
// the rows say, a failed save stands on the error line, the shortcut recorder's events store
// shortcuts, the sign-in switch shows what Windows kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/atomic_file.hpp"
#include "base/env.hpp"
#include "base/file_read.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/widgets/focus.hpp"
#include "platform/sys/sign_in.hpp"
#include "state/shell_inbox/shell_messages.hpp"
#include "support/app_core.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

namespace fs = std::filesystem;

struct Calls {
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> posts;
    int shortcut_recorder_starts = 0;
    std::optional<bool> sign_in_written;
    bool registry_keeps = true;  // the read-back finds what was written
    bool registry_value = false;
    std::optional<std::string> sign_in_error;
};

class SettingsView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(app_.start());
        gui_.io().DisplaySize = ImVec2(540, 4000);  // the whole page without scrolling
        platform_.post_shell = [this](const Core&, std::uint32_t m, std::uintptr_t w) { calls_.posts.push_back({m, w}); };
        platform_.start_shortcut_recorder = [this](const Core&) { ++calls_.shortcut_recorder_starts; };
        platform_.held_shortcut_recorder_mods = [] { return 0u; };
        platform_.set_sign_in = [this](bool on) -> Status<std::string> {
            if (calls_.sign_in_error) return err(*calls_.sign_in_error);
            calls_.sign_in_written = on;
            if (calls_.registry_keeps) calls_.registry_value = on;
            return ok_unit;
        };
        platform_.sign_in_is_set = [this] { return calls_.registry_value; };
        platform_.screenshots_folder = [] { return fs::path("/default/Screenshots"); };
        platform_.recordings_folder = [] { return fs::path("/default/Screen Recordings"); };
        refresh_settings_state(state_, *core_, platform_);
        frame();
    }
    void TearDown() override {
        core_.reset();
    }

    void frame() {
        restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(gui_.io().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        // What the rows asked is carried out after the frame, as the App does.
        const std::optional<SettingsAction> action =
            draw_settings_view(state_, {Theme{&light_palette(), nullptr, &focus_}, *core_, platform_});
        dismissed_ = action && carry_out_settings_action(state_, core_, platform_, *action);
        ImGui::End();
        ImGui::Render();
    }
    void click(ImVec2 at) {
        gui_.io().MousePos = at;
        frame();
        gui_.io().MouseDown[0] = true;
        frame();
        gui_.io().MouseDown[0] = false;
        frame();
        written();
        frame();
    }
    // The preferences' writes asked for are over, and what they told reached the page, as the App
    // hands it PrefsWritten.
    void written() {
        EXPECT_TRUE(core_->prefs_writes.wait_written(std::chrono::seconds(10)));
        while (auto event = app_.events.try_recv()) {
            if (const auto* w = std::get_if<ui_event::PrefsWritten>(&*event)) note_prefs_written(state_, *core_, *w);
        }
    }
    const DrawnRow& row(std::string_view section, std::string_view label) {
        for (const DrawnRow& r : state_.drawn_rows) {
            if (r.section == section && r.label == label) return r;
        }
        ADD_FAILURE() << "no row " << section << " / " << label;
        static const DrawnRow none;
        return none;
    }
    // A point `from_right` points left of the row's right end, on its middle.
    ImVec2 at(std::string_view section, std::string_view label, float from_right) {
        const DrawnRow& r = row(section, label);
        return ImVec2(r.right - from_right, (r.top + r.bottom) * 0.5f);
    }
    // The file once the writes asked for are over.
    std::string prefs_file() const {
        EXPECT_TRUE(core_->prefs_writes.wait_written(std::chrono::seconds(10)));
        return read_file_bytes(dir_ / kPrefsFileName).value_or(std::string("<none>"));
    }
    // The error line the page shows for a row, none when it shows none.
    std::optional<std::string> error_line(std::string_view row_key) const {
        const std::string* line = row_error(state_, row_key);
        return line ? std::optional<std::string>(*line) : std::nullopt;
    }
    std::string all_error_lines() const {
        std::string lines;
        for (const RowError& e : state_.errors) lines += e.row + ": " + e.text + "\n";
        return lines;
    }
    bool posted(ShellMessage m) const {
        for (const auto& p : calls_.posts) {
            if (p.first == message_id(m)) return true;
        }
        return false;
    }

    testing::EngineCore app_{"settings-view"};
    std::shared_ptr<Core>& core_ = app_.core;
    const fs::path& dir_ = app_.data_dir();
    testing::Gui gui_;
    SettingsState state_;
    SettingsPlatform platform_;
    Calls calls_;
    bool dismissed_ = false;
    KeyFocus focus_;
};

TEST_F(SettingsView, DrawsTheSixSectionsWithTheirRows) {
    std::vector<std::string> sections;
    for (const DrawnRow& r : state_.drawn_rows) {
        if (sections.empty() || sections.back() != r.section) sections.push_back(r.section);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"History", "Shortcuts", "Pasting", "Screenshots", "Screen Recordings",
                                                  "General"}));
    EXPECT_EQ(state_.drawn_rows.size(), 4u + 3u + 2u + 7u + 11u + 3u);
    // Rows follow one another 44 points apart inside a group.
    EXPECT_FLOAT_EQ(row("History", "Keep the history after a restart").top, row("History", "Items to remember").top + 44);
}

TEST_F(SettingsView, WarningsStandBetweenTheirRowAndTheNext) {
    const float pitch = row("Shortcuts", "Paste items 1\u20139 with a shortcut").top - row("Shortcuts", "Show the history").top;
    EXPECT_FLOAT_EQ(pitch, 44);
    // Windows refused the history shortcut: its warning line follows the row's separator.
    core_->refused.set(std::vector<Shortcut>{Shortcut{'V', kModWin | kModAlt}});
    frame();
    EXPECT_GT(row("Shortcuts", "Paste items 1\u20139 with a shortcut").top - row("Shortcuts", "Show the history").top,
              44 + 12);
}

TEST_F(SettingsView, ShortcutRecorderHintOnlyWhileRecording) {
    const float pasting = row("Pasting", "Paste after choosing an item").top;
    state_.needs_modifier = true;  // left over, but the shortcut recorder is idle: no line
    frame();
    EXPECT_FLOAT_EQ(row("Pasting", "Paste after choosing an item").top, pasting);
    state_.recording = kRecordRecording;  // the hint stands under Shortcuts whichever row records
    frame();
    EXPECT_GT(row("Pasting", "Paste after choosing an item").top, pasting + 12);
}

TEST_F(SettingsView, ToggleOffIsSavedAtOnce) {
    click(at("Pasting", "Paste after choosing an item", 22));
    EXPECT_FALSE(current_prefs(*core_).paste_after);
    EXPECT_NE(prefs_file().find("\"paste_after\": false"), std::string::npos) << prefs_file();
}

TEST_F(SettingsView, CopyOffWithSaveOffTurnsSaveOn) {
    click(at("Screenshots", "Save to a folder", 22));
    ASSERT_FALSE(current_prefs(*core_).screenshot.save);
    click(at("Screenshots", "Copy to the clipboard", 22));
    const Prefs p = current_prefs(*core_);
    EXPECT_FALSE(p.screenshot.copy);
    EXPECT_TRUE(p.screenshot.save);
}

TEST_F(SettingsView, QuickPasteSwitchRegistersAgainAndHidesTheKeysRow) {
    click(at("Shortcuts", "Paste items 1\u20139 with a shortcut", 22));
    EXPECT_FALSE(current_prefs(*core_).quick_paste);
    EXPECT_TRUE(posted(ShellMessage::RegisterShortcuts));
    for (const DrawnRow& r : state_.drawn_rows) EXPECT_NE(r.label, "Keys with the number");
}

TEST_F(SettingsView, RefusedChipChangesNothing) {
    change_prefs(*core_, [](Prefs& p) { p.quick_mods = kModWin; });
    const std::string before = prefs_file();
    frame();
    click(at("Shortcuts", "Keys with the number", 10));  // the Win chip, rightmost
    EXPECT_EQ(current_prefs(*core_).quick_mods, kModWin);
    EXPECT_EQ(prefs_file(), before);
    EXPECT_FALSE(posted(ShellMessage::RegisterShortcuts));
    // Shift joins Win: accepted.
    ImFont* font = ImGui::GetFont();
    const float win_w = std::max(measure_text(font, 13, "Win").x + 20, 44.0f);
    click(at("Shortcuts", "Keys with the number", win_w + 8 + 10));
    EXPECT_EQ(current_prefs(*core_).quick_mods, kModWin | kModShift);
    EXPECT_TRUE(posted(ShellMessage::RegisterShortcuts));
}

TEST_F(SettingsView, MoreAndFewerFollowTheLadder) {
    const std::uint64_t start = state_.engine.max_items;
    click(at("History", "Items to remember", 15));
    ASSERT_TRUE(state_.errors.empty()) << all_error_lines();
    EXPECT_EQ(state_.engine.max_items, more_items(start).value());
    EXPECT_NE(read_file_bytes(dir_ / "settings.json").value_or("").find(std::to_string(state_.engine.max_items)),
              std::string::npos);
    click(at("History", "Items to remember", 30 + 8 + 48 + 8 + 15));
    EXPECT_EQ(state_.engine.max_items, start);
}

// Fewer that would remove items asks first, saying how many of the oldest go; Cancel keeps the limit
// and every item. Only the confirmed question lowers the limit, and the engine then keeps the newest.
// Pinned items are never counted. Items copied while the question is open are asked about again.
TEST_F(SettingsView, FewerAsksBeforeItRemovesItems) {
    struct Question {
        std::string title, instruction, content, button;
        WindowId owner = 0;
    };
    std::vector<Question> asked;
    std::vector<bool> answers;  // of every question in turn; one beyond them is cancelled
    std::function<void()> while_asked;
    platform_.confirm = [&](WindowId owner, const std::string& title, const std::string& instruction,
                            const std::string& content, const std::string& button) {
        asked.push_back({title, instruction, content, button, owner});
        if (while_asked) std::exchange(while_asked, {})();
        return asked.size() <= answers.size() && answers[asked.size() - 1];
    };
    core_->window.store(0x1234);
    const auto copy = [&](const std::string& text) {
        auto added = fixture_copy_and_poll(core_->engine, "Notes", {}, text, std::nullopt);
        ASSERT_TRUE(added.ok() && *added) << text;
    };
    const auto ids = [&] {
        std::vector<std::string> out;
        auto list = history_list(core_->engine);
        EXPECT_TRUE(list.ok());
        if (list)
            for (const ClipItem& item : list->items) out.push_back(item.preview);
        return out;
    };
    ASSERT_TRUE(settings_set(core_->engine, json::parse(R"({"max_items":30})").value()).ok());
    refresh_settings_state(state_, *core_, platform_);
    for (int i = 0; i < 19; ++i) copy("item " + std::to_string(i));
    ASSERT_TRUE(history_pin(core_->engine, history_list(core_->engine)->items.back().id, true).ok());  // "item 0"
    frame();
    const ImVec2 fewer = at("History", "Items to remember", 30 + 8 + 48 + 8 + 15);

    click(fewer);  // 30 -> 20: 18 unpinned items, none go
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(state_.engine.max_items, 20u);

    copy("item 19");  // 19 unpinned, one pinned
    click(fewer);  // 20 -> 10: 9 go
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Tavrin Clipboard Manager");
    EXPECT_EQ(asked[0].instruction, "Remove the 9 oldest items from the history?");
    EXPECT_EQ(asked[0].content,
              "Pinned items stay, with the 10 newest others. This can\u2019t be undone; Cancel keeps remembering 20.");
    EXPECT_EQ(asked[0].button, "Remove");
    EXPECT_EQ(asked[0].owner, 0x1234u);
    EXPECT_EQ(state_.engine.max_items, 20u) << "cancelled: the limit stays";
    EXPECT_EQ(ids().size(), 20u) << "cancelled: every item stays";
    EXPECT_TRUE(state_.errors.empty()) << all_error_lines();

    // Confirmed, but a copy came while the question was open: asked again, now with 10.
    answers = {false, true, true};
    while_asked = [&] { copy("item 20"); };
    click(fewer);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].instruction, "Remove the 9 oldest items from the history?");
    EXPECT_EQ(asked[2].instruction, "Remove the 10 oldest items from the history?");
    EXPECT_EQ(state_.engine.max_items, 10u);
    std::vector<std::string> kept;
    for (int i = 20; i >= 11; --i) kept.push_back("item " + std::to_string(i));
    kept.insert(kept.begin(), "item 0");  // pinned, first in the list
    EXPECT_EQ(ids(), kept);
}

// More's hover text stands clear of the switch in the row below it and of the other buttons.
TEST_F(SettingsView, MoresHoverTextHidesNoOtherControl) {
    gui_.io().MousePos = at("History", "Items to remember", 15);
    for (int i = 0; i < 3; ++i) frame();
    const auto tip = testing::shown_tooltip();
    ASSERT_TRUE(tip);
    const DrawnRow& keep = row("History", "Keep the history after a restart");
    const float mid = (keep.top + keep.bottom) * 0.5f;
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(keep.right - 44, mid - 14), ImVec2(keep.right, mid + 14)))
        << "over the switch: " << tip->min.y << ".." << tip->max.y;
    const DrawnRow& items = row("History", "Items to remember");
    const float items_mid = (items.top + items.bottom) * 0.5f;
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(items.right - 30 - 8 - 48 - 8 - 30, items_mid - 15),
                                   ImVec2(items.right, items_mid + 15)))
        << "over the row's buttons";
}

TEST_F(SettingsView, EngineSwitchShowsWhatTheEngineStored) {
    const bool before = state_.engine.keep_all;
    click(at("History", "Keep the history after a restart", 22));
    EXPECT_EQ(state_.engine.keep_all, !before);
}

TEST_F(SettingsView, AFailedSaveStandsOnTheErrorLineUntilASaveSucceeds) {
    // A folder where the save's temporary file goes: the save fails. (A folder in the file's own place
    // is moved aside and the save goes on.)
    const fs::path blocker = temp_path_appending(dir_ / kPrefsFileName);
    fs::create_directories(blocker);
    click(at("Pasting", "Paste after choosing an item", 22));
    EXPECT_FALSE(current_prefs(*core_).paste_after);  // in effect for this run
    ASSERT_TRUE(error_line(kUnsavedRow));
    EXPECT_NE(error_line(kUnsavedRow)->find("couldn\u2019t be saved"), std::string::npos) << *error_line(kUnsavedRow);
    // The line is drawn: the first section moves down.
    const float shifted = row("History", "Items to remember").top;
    fs::remove_all(blocker);
    click(at("Pasting", "Paste after choosing an item", 22));
    EXPECT_TRUE(state_.errors.empty()) << all_error_lines();
    EXPECT_LT(row("History", "Items to remember").top, shifted);
    EXPECT_NE(prefs_file().find("\"paste_after\": true"), std::string::npos);
}

// A shortcut saved over another leaves one action without it: both rows say which, under the
// clash's own line.
TEST_F(SettingsView, BothRowsOfAClashSayWhichActionHasNoShortcut) {
    const auto gap_below = [&](std::string_view section, std::string_view above, std::string_view below) {
        return row(section, below).top - row(section, above).bottom;
    };
    frame();
    const float clean_history = gap_below("Shortcuts", "Show the history", "Paste items 1\u20139 with a shortcut");
    const float clean_shot = gap_below("Screenshots", "Shortcut", "Copy to the clipboard");
    change_prefs(*core_, [](Prefs& p) { p.screenshot.shortcut = p.show_history; });
    frame();
    frame();
    // Two lines under each: "Win+Alt+V is already used for …" and "Take screenshot has no shortcut: …".
    const float line = measure_text(text_font(nullptr, 12), 12, "").y;
    EXPECT_GE(gap_below("Shortcuts", "Show the history", "Paste items 1\u20139 with a shortcut") - clean_history,
              2 * line);
    EXPECT_GE(gap_below("Screenshots", "Shortcut", "Copy to the clipboard") - clean_shot, 2 * line);
}

TEST_F(SettingsView, ShortcutRecorderStoresClearsAndKeeps) {
    click(at("Shortcuts", "Show the history", 75));
    EXPECT_EQ(state_.recording, kRecordShowHistory);
    EXPECT_EQ(calls_.shortcut_recorder_starts, 1);
    // Another button takes the recording over without a second start.
    click(at("Screenshots", "Shortcut", 75));
    EXPECT_EQ(state_.recording, kRecordScreenshot);
    EXPECT_EQ(calls_.shortcut_recorder_starts, 1);
    handle_shortcut_key(state_, *core_, platform_, {3, 'A', kModShift});
    EXPECT_TRUE(state_.needs_modifier);
    EXPECT_EQ(state_.recording, kRecordScreenshot);
    handle_shortcut_key(state_, *core_, platform_, {0, 'K', kModCtrl | kModAlt});
    EXPECT_EQ(current_prefs(*core_).screenshot.shortcut, (Shortcut{'K', kModCtrl | kModAlt}));
    EXPECT_EQ(state_.recording, kShortcutRecorderIdle);
    EXPECT_FALSE(state_.needs_modifier);
    EXPECT_TRUE(posted(ShellMessage::RegisterShortcuts));
    // Idle: events are ignored.
    handle_shortcut_key(state_, *core_, platform_, {1, 0, 0});
    EXPECT_TRUE(current_prefs(*core_).screenshot.shortcut.has_value());
    // Esc keeps, Backspace clears.
    state_.recording = kRecordShowHistory;
    handle_shortcut_key(state_, *core_, platform_, {2, 0, 0});
    EXPECT_EQ(current_prefs(*core_).show_history, (Shortcut{'V', kModWin | kModAlt}));
    state_.recording = kRecordShowHistory;
    handle_shortcut_key(state_, *core_, platform_, {1, 0, 0});
    EXPECT_FALSE(current_prefs(*core_).show_history.has_value());
    EXPECT_NE(prefs_file().find("\"show_history\": null"), std::string::npos) << prefs_file();
}

TEST_F(SettingsView, ClickingTheRecordingButtonAgainEndsIt) {
    click(at("Shortcuts", "Show the history", 75));
    calls_.posts.clear();
    click(at("Shortcuts", "Show the history", 75));
    EXPECT_EQ(state_.recording, kShortcutRecorderIdle);
    ASSERT_EQ(calls_.posts.size(), 1u);
    EXPECT_EQ(calls_.posts[0], (std::pair<std::uint32_t, std::uintptr_t>{message_id(ShellMessage::ShortcutRecorder), 0}));
}

TEST_F(SettingsView, EscDismissesOnlyWhileNotRecording) {
    gui_.io().KeysDown[kVkEscape] = true;
    frame();
    gui_.io().KeysDown[kVkEscape] = false;
    EXPECT_TRUE(dismissed_);
    frame();
    state_.recording = kRecordShowHistory;
    gui_.io().KeysDown[kVkEscape] = true;
    frame();
    gui_.io().KeysDown[kVkEscape] = false;
    EXPECT_FALSE(dismissed_);
}

class SignIn : public SettingsView {
protected:
    ScopedEnvVar no_data_dir_{"CLIPBOARD_MANAGER_DATA_DIR", std::nullopt};
};

TEST_F(SignIn, ShowsOnOnlyWhenTheRegistryKeptIt) {
    EXPECT_FALSE(state_.sign_in);
    calls_.registry_keeps = false;
    click(at("General", "Open at sign-in", 22));
    EXPECT_EQ(calls_.sign_in_written, true);
    EXPECT_FALSE(state_.sign_in);
    ASSERT_TRUE(error_line(kSignInRow));
    calls_.registry_keeps = true;
    click(at("General", "Open at sign-in", 22));
    EXPECT_TRUE(state_.sign_in);
}

TEST_F(SignIn, AFailureShowsItsTextAndKeepsTheOldState) {
    calls_.sign_in_error = std::string(kSignInNotChanged);
    click(at("General", "Open at sign-in", 22));
    EXPECT_FALSE(state_.sign_in);
    EXPECT_EQ(error_line(kSignInRow), calls_.sign_in_error);
}

TEST_F(SignIn, AnErrorGoesAtTheNextOpeningAndWithTheNextSuccess) {
    calls_.sign_in_error = std::string(kSignInNotChanged);
    click(at("General", "Open at sign-in", 22));
    EXPECT_EQ(error_line(kSignInRow), calls_.sign_in_error);
    // The page opens again: the line of the earlier visit is gone.
    refresh_settings_state(state_, *core_, platform_);
    EXPECT_TRUE(state_.errors.empty()) << all_error_lines();
    frame();  // without the line, the rows stand higher
    click(at("General", "Open at sign-in", 22));
    EXPECT_EQ(error_line(kSignInRow), calls_.sign_in_error);
    // Another row's success leaves it; the same row's success takes it away.
    click(at("History", "Keep the history after a restart", 22));
    EXPECT_EQ(error_line(kSignInRow), calls_.sign_in_error);
    calls_.sign_in_error.reset();
    click(at("General", "Open at sign-in", 22));
    EXPECT_TRUE(state_.sign_in);
    EXPECT_TRUE(state_.errors.empty()) << all_error_lines();
}

// A preference that couldn't be saved stays said at the top of the page while a later error of a
// row comes and goes under that row.
TEST_F(SignIn, ALaterErrorLeavesTheUnsavedLine) {
    // A folder where the save's temporary file goes: the save fails.
    fs::create_directories(temp_path_appending(dir_ / kPrefsFileName));
    click(at("Pasting", "Paste after choosing an item", 22));
    ASSERT_TRUE(error_line(kUnsavedRow));
    const std::string unsaved = *error_line(kUnsavedRow);
    const float shifted = row("History", "Items to remember").top;
    calls_.sign_in_error = std::string(kSignInNotChanged);
    click(at("General", "Open at sign-in", 22));
    EXPECT_EQ(error_line(kSignInRow), calls_.sign_in_error);
    EXPECT_EQ(error_line(kUnsavedRow), unsaved) << "the change is still unsaved";
    EXPECT_EQ(row("History", "Items to remember").top, shifted) << "the line at the top is still drawn";
    // Each goes when it is over: the sign-in line with the switch's success, not with the save's.
    calls_.sign_in_error.reset();
    click(at("General", "Open at sign-in", 22));
    EXPECT_FALSE(error_line(kSignInRow));
    EXPECT_EQ(error_line(kUnsavedRow), unsaved);
}

// A copy on a data folder of its own shows what Windows starts, can't change it, and says why.
TEST_F(SettingsView, WithADataFolderTheSwitchShowsTheRegistryAndSaysWhyItCantChange) {
    ScopedEnvVar data_dir("CLIPBOARD_MANAGER_DATA_DIR", std::string("/tmp/x"));
    for (const bool registered : {false, true}) {
        calls_.registry_value = registered;
        refresh_settings_state(state_, *core_, platform_);
        EXPECT_EQ(state_.sign_in, registered);
        EXPECT_EQ(state_.sign_in_fixed, kSignInFixedText);
        frame();
        click(at("General", "Open at sign-in", 22));
        EXPECT_EQ(state_.sign_in, registered);
        EXPECT_FALSE(calls_.sign_in_written);
        EXPECT_TRUE(state_.errors.empty()) << all_error_lines();
    }
    ScopedEnvVar usual("CLIPBOARD_MANAGER_DATA_DIR", std::nullopt);
    refresh_settings_state(state_, *core_, platform_);
    EXPECT_EQ(state_.sign_in_fixed, "");
}

TEST_F(SettingsView, AFolderThatCantBeOpenedSaysWhyUntilItOpens) {
    std::optional<std::string> refusal = "The folder \\\\nas\\Shots can\u2019t be opened: The network path was not found.";
    std::vector<fs::path> opened;
    platform_.open_folder = [&](const fs::path& folder) -> Status<std::string> {
        if (refusal) return err(*refusal);
        opened.push_back(folder);
        return ok_unit;
    };
    change_prefs(*core_, [](Prefs& p) { p.screenshot.folder = "\\\\nas\\Shots"; });
    frame();
    // "Change…" stands at the right end; the open button left of it.
    const DrawnRow& r = row("Screenshots", "Folder");
    ImFont* font = ImGui::GetFont();
    const float change_w = std::max(measure_text(font, 14, "Change\u2026").x + 24, 64.0f);
    click(ImVec2(r.right - change_w - 8 - 15, (r.top + r.bottom) * 0.5f));
    EXPECT_EQ(error_line(kScreenshotsFolderRow), refusal);
    // The pointer is still on the button: its tooltip stands clear of the line that says why.
    for (int i = 0; i < 3; ++i) frame();
    const auto tip = testing::shown_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(r.left, r.bottom), ImVec2(r.right, r.bottom + 16)))
        << "over the error line: " << tip->min.y << ".." << tip->max.y << " below the row at " << r.bottom;
    refusal.reset();
    click(ImVec2(r.right - change_w - 8 - 15, (r.top + r.bottom) * 0.5f));
    EXPECT_FALSE(error_line(kScreenshotsFolderRow));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], fs::path("\\\\nas\\Shots"));
    // A text that names no folder isn't handed on, and the line says so.
    change_prefs(*core_, [](Prefs& p) { p.screenshot.folder = "shell:startup"; });
    frame();
    click(ImVec2(r.right - change_w - 8 - 15, (r.top + r.bottom) * 0.5f));
    EXPECT_EQ(error_line(kScreenshotsFolderRow), folder_refused_text("shell:startup"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SettingsView, DelayDropdownStoresTheChosenTime) {
    ImFont* font = ImGui::GetFont();
    float widest = 0;
    for (const DelayChoice& c : delay_choices()) widest = std::max(widest, measure_text(font, 13, c.label).x);
    const DrawnRow& r = row("Screenshots", "Show a thumbnail afterwards");
    const float left = r.right - (widest + 48);
    click(ImVec2(left + 10, (r.top + r.bottom) * 0.5f));
    // The list opens below the button: its third entry is "10 seconds" (32 points each, 4 padding).
    click(ImVec2(left + 20, r.top + 7 + 30 + 4 + 4 + 32 * 2 + 16));
    EXPECT_EQ(current_prefs(*core_).screenshot.thumbnail, 10u);
    // Esc closes an open list without closing the page.
    click(ImVec2(left + 10, (r.top + r.bottom) * 0.5f));
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    gui_.io().KeysDown[kVkEscape] = true;
    frame();
    EXPECT_FALSE(dismissed_);
    gui_.io().KeysDown[kVkEscape] = false;
    frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

// The page from the keyboard: Tab and Shift+Tab in reading order, Space and Enter as clicks.
// settings.json was damaged: the history settings the engine uses stand in for the user's and
// record nothing. The History section says so, shows them as stand-ins that no row changes one by
// one (which would save the others as the user's own), and its one button keeps them and resumes.
class StandInSettings : public SettingsView {
protected:
    void SetUp() override {
        {
            std::ofstream damaged(dir_ / "settings.json", std::ios::binary);
            damaged << R"({"max_items": 20, "skip_concealed": fal)";
        }
        SettingsView::SetUp();
    }
    std::string settings_file() const {
        return read_file_bytes(dir_ / "settings.json").value_or(std::string("<none>"));
    }
};

TEST_F(StandInSettings, ShownAsStandInsThatOnlyTheResumeButtonKeeps) {
    ASSERT_TRUE(state_.engine.stand_in);
    ASSERT_TRUE(state_.engine.paused);
    EXPECT_EQ(state_.drawn_rows.front().label, "Recording is paused");
    EXPECT_EQ(state_.drawn_rows.front().section, "History");
    // The rows below the notice: a click changes nothing, and no settings file is written.
    const std::uint64_t items = state_.engine.max_items;
    click(at("History", "Items to remember", 15));
    click(at("History", "Skip passwords", 22));
    EXPECT_EQ(state_.engine.max_items, items);
    EXPECT_TRUE(state_.engine.skip_concealed);
    EXPECT_EQ(settings_file(), "<none>");
    EXPECT_TRUE(state_.engine.stand_in);

    click(at("History", "Recording is paused", 40));
    ASSERT_TRUE(state_.errors.empty()) << all_error_lines();
    EXPECT_FALSE(state_.engine.stand_in);
    EXPECT_FALSE(state_.engine.paused);
    EXPECT_NE(settings_file().find("\"paused\": false"), std::string::npos) << settings_file();
    frame();
    EXPECT_EQ(state_.drawn_rows.front().label, "Items to remember");
    // The user's own now: a row changes its one value.
    click(at("History", "Skip passwords", 22));
    EXPECT_FALSE(state_.engine.skip_concealed);
}

TEST(StandInNotice, SaysWhatTheButtonDoes) {
    EXPECT_FALSE(stand_in_notice(EngineSettings{1000, true, true, true, false}));
    const auto paused = stand_in_notice(EngineSettings{1000, true, true, true, true});
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->button, "Resume Recording");
    const auto recording = stand_in_notice(EngineSettings{1000, true, false, true, true});
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->button, "Keep These Settings");
}

class SettingsKeys : public SettingsView {
protected:
    void press(int vk, bool shift = false) {
        gui_.io().KeyShift = shift;
        gui_.io().KeysDown[vk] = true;
        frame();
        gui_.io().KeysDown[vk] = false;
        gui_.io().KeyShift = false;
        frame();
    }
    const FocusEntry* focused() const {
        for (const FocusEntry& e : focus_.order) {
            if (e.id == focus_.focused) return &e;
        }
        return nullptr;
    }
    static bool inside(const FocusEntry& e, const DrawnRow& r) {
        const float x = (e.min.x + e.max.x) * 0.5f, y = (e.min.y + e.max.y) * 0.5f;
        return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    }
    // Tabs until the focus is on a widget of the row (at most once round the page).
    bool tab_to(std::string_view section, std::string_view label, int skip = 0) {
        for (int i = 0; i < 80; ++i) {
            press(kVkTab);
            const FocusEntry* e = focused();
            if (e && inside(*e, row(section, label)) && skip-- == 0) return true;
        }
        return false;
    }
};

TEST_F(SettingsKeys, TabReachesEveryClickableWidgetInReadingOrder) {
    std::vector<FocusEntry> stops;
    for (int i = 0; i < 100; ++i) {
        press(kVkTab);
        const FocusEntry* e = focused();
        ASSERT_NE(e, nullptr) << "Tab " << i;
        if (!stops.empty() && e->id == stops.front().id) break;
        stops.push_back(*e);
    }
    // The header's close button; History 5 (Fewer, More, two switches, Clear History…); Shortcuts
    // 6 (shortcut recorder, switch, four chips); Pasting 3; Screenshots 9 (shortcut recorder, two switches, the
    // folder's two buttons, two segments, the dropdown, a switch); Screen Recordings 19; General 3.
    EXPECT_EQ(stops.size(), 1u + 5 + 6 + 3 + 9 + 19 + 3);
    EXPECT_LT(stops.front().max.y, row("History", "Items to remember").top) << "the header comes first";
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const FocusEntry& a = stops[i - 1];
        const FocusEntry& b = stops[i];
        const bool same_line = (b.min.y + b.max.y) * 0.5f >= a.min.y && (b.min.y + b.max.y) * 0.5f <= a.max.y;
        EXPECT_TRUE(same_line ? b.min.x > a.min.x : b.min.y > a.min.y) << "stop " << i << " comes before stop " << i - 1;
    }
    for (const DrawnRow& r : state_.drawn_rows) {
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](const FocusEntry& e) { return inside(e, r); }))
            << r.section << " / " << r.label << " has no stop";
    }
    // Shift+Tab from the first stop goes round to the last: the version row's button.
    press(kVkTab, true);
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(inside(*focused(), row("General", "Version")));
}

TEST_F(SettingsKeys, SpaceAndEnterActAsAClick) {
    ASSERT_TRUE(tab_to("Pasting", "Paste after choosing an item"));
    press(kVkSpace);
    EXPECT_NE(prefs_file().find("\"paste_after\": false"), std::string::npos) << prefs_file();
    press(kVkTab);  // "At the pointer", the selected segment
    press(kVkTab);  // "Center of the screen"
    ASSERT_TRUE(inside(*focused(), row("Pasting", "Open the list")));
    press(kVkReturn);
    EXPECT_EQ(current_prefs(*core_).placement, Placement::Center);
    // An engine setting by keyboard as well: More raises the count from 50 to 100.
    ASSERT_TRUE(tab_to("History", "Items to remember", 1));
    press(kVkSpace);
    EXPECT_EQ(state_.engine.max_items, 100u);
    EXPECT_FALSE(dismissed_);
}

TEST_F(SettingsKeys, EscStillLeavesThePage) {
    ASSERT_TRUE(tab_to("Pasting", "Paste after choosing an item"));
    gui_.io().KeysDown[kVkEscape] = true;
    frame();
    gui_.io().KeysDown[kVkEscape] = false;
    EXPECT_TRUE(dismissed_);
}

TEST_F(SettingsKeys, TheScrollAreaFollowsTheFocus) {
    gui_.io().DisplaySize = ImVec2(540, 760);
    frame();
    ASSERT_TRUE(tab_to("Screen Recordings", "Folder"));
    frame();
    const FocusEntry* e = focused();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->window, nullptr);
    EXPECT_GT(e->window->Scroll.y, 0);
    EXPECT_GE(e->min.y, e->window->InnerRect.Min.y);
    EXPECT_LE(e->max.y, e->window->InnerRect.Max.y);
    // Round to the top again: the page scrolls back up to the first row.
    ASSERT_TRUE(tab_to("History", "Items to remember"));
    frame();
    EXPECT_GE(focused()->min.y, focused()->window->InnerRect.Min.y);
}

TEST_F(SettingsKeys, TheDropdownOpensAndChoosesByKeyboard) {
    ASSERT_TRUE(tab_to("Screenshots", "Show a thumbnail afterwards"));
    const ImGuiID button = focus_.focused;
    press(kVkReturn);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_NE(focus_.focused, button) << "the list takes the focus";
    // It starts on the stored 15 seconds; Down goes to "30 seconds", Enter picks it.
    press(kVkDown);
    press(kVkReturn);
    EXPECT_EQ(current_prefs(*core_).screenshot.thumbnail, 30u);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(focus_.focused, button) << "back on the dropdown";
    // Opened again, Esc closes the list and keeps the page.
    press(kVkSpace);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    gui_.io().KeysDown[kVkEscape] = true;
    frame();
    gui_.io().KeysDown[kVkEscape] = false;
    frame();
    EXPECT_FALSE(dismissed_);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(focus_.focused, button);
}

}  // namespace
}  // namespace tavrin::gui
