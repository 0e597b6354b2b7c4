// The engine's problems reach the user: the list's error line for each, and one balloon per kind
// while the list is not on screen; problems of requests are left to their callers. A lasting
// problem stays on the line until the engine says it is over.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "features/shell/engine_problems.hpp"
#include "list_events.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

// A problem's balloon tells what the list's line says already; the end of one, what it doesn't.
struct Posted {
    std::string title;
    std::string text;
    NoticeRest rest = NoticeRest::OnList;
    friend bool operator==(const Posted&, const Posted&) = default;
};

class EngineProblems : public ::testing::Test {
protected:
    void SetUp() override {
        post_ = [this](const Core&, std::string_view title, std::string_view text, NoticeRest rest) {
            posted_.push_back({std::string(title), std::string(text), rest});
        };
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const UiEvent& e : rx_.drain()) {
            if (const auto* error = std::get_if<ui_event::Error>(&e)) out.push_back(error->text);
        }
        return out;
    }
    std::vector<std::string> events() { return testing::list_events(rx_); }

    testing::CoreAndEvents app_ = testing::make_core(EngineClient{}, Prefs{}, std::filesystem::temp_directory_path());
    std::shared_ptr<Core>& core_ = app_.core;
    UiEventReceiver& rx_ = app_.events;
    std::vector<Posted> posted_;
    ProblemNoticePoster post_;
};

TEST_F(EngineProblems, EachKindHasItsBalloonOncePerRunWhileTheListIsAway) {
    struct Case {
        View view;
        engine_event::Problem problem;
        std::vector<std::string> lines;
        std::vector<Posted> posted;
    } cases[] = {
        // Hidden: the line for the next opening, and the first balloon of the kind.
        {View::Hidden, {"save", "A copy is in the history but couldn't be saved: denied"},
         {"A copy is in the history but couldn't be saved: denied"},
         {{"A copy couldn't be saved", "A copy is in the history but couldn't be saved: denied"}}},
        // The same kind again: the line, no second balloon.
        {View::Hidden, {"save", "A copy couldn't be recorded: denied"}, {"A copy couldn't be recorded: denied"}, {}},
        // A pin, paste, delete, clear or settings change not saved is no copy: its own title and balloon.
        {View::Hidden, {"change", "The item was pinned, but the change couldn't be saved: denied"},
         {"The item was pinned, but the change couldn't be saved: denied"},
         {{"A change couldn't be saved", "The item was pinned, but the change couldn't be saved: denied"}}},
        {View::Hidden, {"change", "The history was cleared, but the change couldn't be saved: denied"},
         {"The history was cleared, but the change couldn't be saved: denied"}, {}},
        // Another kind while Settings is shown: the list isn't on screen, so a balloon.
        {View::Settings, {"open", "history.json is damaged: x"}, {"history.json is damaged: x"},
         {{"There was a problem with the history files", "history.json is damaged: x"}}},
        // The list on screen: its line says it; no balloon, and the kind's balloon stays unused.
        {View::List, {"watch", "A look at the clipboard failed: out of memory"},
         {"A look at the clipboard failed: out of memory"}, {}},
        {View::Hidden, {"watch", "A look at the clipboard failed: out of memory"},
         {"A look at the clipboard failed: out of memory"},
         {{"The clipboard couldn't be read", "A look at the clipboard failed: out of memory"}}},
        // A failed request: its caller shows the reply's error; nothing here.
        {View::Hidden, {"request", "history.pin failed: denied"}, {}, {}},
        // Why the history settings stand in: a balloon that names them, and a line the list knows
        // says the pause.
        {View::Hidden, {"settings", "settings.json was damaged and is kept as settings.damaged.json in C:\\Data."},
         {"settings.json was damaged and is kept as settings.damaged.json in C:\\Data."},
         {{"Your history settings couldn't be read",
           "settings.json was damaged and is kept as settings.damaged.json in C:\\Data."}}},
        // A kind this program doesn't know yet is still shown.
        {View::Hidden, {"", "something new"}, {"something new"},
         {{"The clipboard history ran into a problem", "something new"}}},
        {View::Hidden, {"later", "something else"}, {"something else"}, {}},
    };
    for (const Case& c : cases) {
        set_view(*core_, c.view);
        posted_.clear();
        report_engine_problem(*core_, c.problem, post_);
        EXPECT_EQ(lines(), c.lines) << c.problem.message;
        EXPECT_EQ(posted_, c.posted) << c.problem.message;
    }
}

// The list says a pause once: the note of the settings is marked as the one that says it.
TEST_F(EngineProblems, TheNoteOfTheSettingsIsMarkedForTheList) {
    report_engine_problem(*core_, {"settings", "settings.json was damaged"}, post_);
    report_engine_problem(*core_, {"open", "history.json was damaged"}, post_);
    EXPECT_EQ(events(), (std::vector<std::string>{"error settings.json was damaged [settings]",
                                                  "error history.json was damaged"}));
}

// Every title fits the balloon's title whole.
TEST(ProblemNoticeTitles, FitTheBalloon) {
    for (ProblemKind kind : {ProblemKind::Save, ProblemKind::Change, ProblemKind::Open, ProblemKind::Watch,
                             ProblemKind::Other, ProblemKind::Prefs, ProblemKind::Settings, ProblemKind::Logs}) {
        ASSERT_TRUE(problem_notice_title(kind).has_value());
        EXPECT_LE(utf8_to_utf16(*problem_notice_title(kind)).size(), kBalloonTitleUnits) << *problem_notice_title(kind);
    }
    EXPECT_LE(utf8_to_utf16(kResolvedNoticeTitle).size(), kBalloonTitleUnits);
}

TEST_F(EngineProblems, ThePreferencesFileHasItsOwnBalloon) {
    // A damaged history file told first takes the "open" balloon; the preferences still get theirs.
    report_engine_problem(*core_, {"open", "The history opened without its recent items: x"}, post_);
    report_prefs_problem(*core_, "windows-settings.json was damaged, so every preference is back to its default", post_);
    EXPECT_EQ(lines(), (std::vector<std::string>{"The history opened without its recent items: x",
                                                 "windows-settings.json was damaged, so every preference is back to "
                                                 "its default"}));
    EXPECT_EQ(posted_, (std::vector<Posted>{
                           {"There was a problem with the history files", "The history opened without its recent items: x"},
                           {"Your preferences couldn't be read",
                            "windows-settings.json was damaged, so every preference is back to its default"}}));
    // An engine can't borrow it: a kind named "prefs" is one this program doesn't know.
    EXPECT_EQ(problem_kind_of("prefs"), ProblemKind::Other);
}

TEST_F(EngineProblems, ProblemsOfTheOpeningWaitForTheShell) {
    std::vector<EngineEvent> plain;  // what on_engine_event would log or turn into HistoryChanged
    auto relay = std::make_shared<EngineEventRelay>(post_, [&plain](const EngineEvent& e) { plain.push_back(e); });
    const EngineEventHandler callback = relay_handler(relay);
    callback(engine_event::Log{"pinned.json in C:\\d is damaged: EOF at line 1 column 9"});
    callback(engine_event::Problem{"open", "pinned.json is damaged: x"});
    callback(engine_event::HistoryChanged{1, "copied"});
    EXPECT_EQ(plain.size(), 3u) << "logged at once";
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(posted_.empty()) << "no balloon before the shell window exists";
    relay->start_reporting(core_);
    // The log line is for app.log alone: neither the list's line nor a balloon shows it.
    EXPECT_EQ(lines(), std::vector<std::string>{"pinned.json is damaged: x"});
    EXPECT_EQ(posted_, (std::vector<Posted>{{"There was a problem with the history files", "pinned.json is damaged: x"}}));
    callback(engine_event::Problem{"save", "A copy couldn't be recorded: full"});
    EXPECT_EQ(lines(), std::vector<std::string>{"A copy couldn't be recorded: full"});
    EXPECT_EQ(posted_.size(), 2u);
    core_.reset();
    callback(engine_event::Problem{"save", "after the end"});  // Core gone: nothing, no crash
}

// The engine's "resolved" events, as the engine writes them: the lasting problem of the kind goes
// from the line; a kind told by a balloon says its end with one, and may have a balloon again.
TEST_F(EngineProblems, ALastingProblemStaysUntilItsKindIsResolved) {
    std::vector<EngineEvent> plain;
    auto relay = std::make_shared<EngineEventRelay>(post_, [&plain](const EngineEvent& e) { plain.push_back(e); });
    const EngineEventHandler callback = relay_handler(relay);
    relay->start_reporting(core_);
    set_view(*core_, View::Hidden);
    callback(engine_event::Problem{"save", "A copy couldn't be saved: full"});
    callback(engine_event::Problem{"change", "The pin couldn't be saved: full"});
    callback(engine_event::Problem{"open", "history.json is damaged: x"});
    EXPECT_EQ(events(), (std::vector<std::string>{"lasting save A copy couldn't be saved: full",
                                                  "lasting change The pin couldn't be saved: full",
                                                  "error history.json is damaged: x"}));
    ASSERT_EQ(posted_.size(), 3u);
    posted_.clear();

    callback(engine_event::Resolved{"save", "The history is saved again."});
    EXPECT_EQ(events(), std::vector<std::string>{"resolved save"});
    EXPECT_EQ(posted_, (std::vector<Posted>{
                           {std::string(kResolvedNoticeTitle), "The history is saved again.", NoticeRest::ToList}}));
    EXPECT_EQ(plain.back(), EngineEvent(engine_event::Resolved{"save", "The history is saved again."}))
        << "on to app.log";
    // Saving failed again: a new problem, with a balloon of its own.
    posted_.clear();
    callback(engine_event::Problem{"save", "A copy couldn't be saved: full"});
    EXPECT_EQ(events(), std::vector<std::string>{"lasting save A copy couldn't be saved: full"});
    EXPECT_EQ(posted_.size(), 1u);

    // With the list on screen the line says it all: no balloon for the end.
    posted_.clear();
    set_view(*core_, View::List);
    callback(engine_event::Resolved{"change", "Every change is saved again."});
    EXPECT_EQ(events(), std::vector<std::string>{"resolved change"});
    EXPECT_TRUE(posted_.empty());
    // A kind whose balloon was never shown, or one that doesn't last, ends without a balloon.
    set_view(*core_, View::Hidden);
    callback(engine_event::Resolved{"change", "Every change is saved again."});
    callback(engine_event::Resolved{"open", "?"});
    EXPECT_EQ(events(), std::vector<std::string>{"resolved change"});
    EXPECT_TRUE(posted_.empty());
}

// A problem that is over before the shell could tell of it is told neither way.
TEST_F(EngineProblems, AProblemOverBeforeTheShellIsNotTold) {
    auto relay = std::make_shared<EngineEventRelay>(post_, [](const EngineEvent&) {});
    const EngineEventHandler callback = relay_handler(relay);
    callback(engine_event::Problem{"save", "A copy couldn't be saved: full"});
    callback(engine_event::Problem{"open", "history.json is damaged: x"});
    callback(engine_event::Resolved{"save", "The history is saved again."});
    relay->start_reporting(core_);
    EXPECT_EQ(events(), std::vector<std::string>{"error history.json is damaged: x"});
    EXPECT_EQ(posted_.size(), 1u);
}

}  // namespace
}  // namespace tavrin
