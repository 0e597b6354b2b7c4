// The quit's order, its limits and its once-only run, with every step a line in a journal.
#include "features/shell/quit.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using std::chrono::milliseconds;

struct Journal {
    std::vector<std::string> lines;
    bool gui_stops = true;
    bool engine_closes = true;
    bool prefs_written = true;
    QuitState* quit = nullptr;
    bool session_ends_during_recording = false;
    std::optional<UnsavedAtQuit> unsaved;  // what the engine couldn't save before the end

    QuitSteps steps() {
        QuitSteps s;
        s.hide_from_new_copies = [this] { lines.push_back("hide"); };
        s.ask_gui_to_stop = [this] { lines.push_back("ask gui"); };
        s.stop_recording = [this](milliseconds limit) {
            lines.push_back("recording " + std::to_string(limit.count()));
            if (session_ends_during_recording) quit->session_ending.store(true);
        };
        s.save_before_end = [this](milliseconds limit) {
            lines.push_back("save " + std::to_string(limit.count()));
            return unsaved;
        };
        s.ask_about_unsaved = [this](const UnsavedAtQuit& asked) {
            // The quit's end waits for the answer meanwhile.
            EXPECT_TRUE(quit->asking_user.load());
            lines.push_back("ask " + asked.what);
        };
        s.remove_icon = [this] { lines.push_back("icon"); };
        s.stop_gui = [this](milliseconds limit) {
            lines.push_back("gui " + std::to_string(limit.count()));
            return gui_stops;
        };
        s.write_prefs = [this](milliseconds limit) {
            lines.push_back("prefs " + std::to_string(limit.count()));
            return prefs_written;
        };
        s.close_engine = [this](milliseconds limit) {
            lines.push_back("engine " + std::to_string(limit.count()));
            return engine_closes;
        };
        s.log = [this](std::string_view line) { lines.push_back("log " + std::string(line)); };
        s.release_instance = [this] {
            // The name goes only once the quit is written down and nothing uses the folder.
            EXPECT_FALSE(quit->done.is_set());
            lines.push_back("release");
        };
        return s;
    }
};

TEST(Quit, StepsInOrderWithTheirLimits) {
    struct Case {
        const char* name;
        bool session_ending;
        bool gui_stops;
        bool engine_closes;
        std::vector<std::string> lines;
        bool prefs_written = true;
    };
    const std::vector<Case> cases = {
        {"Quit", false, true, true,
         {"hide", "ask gui", "recording 15000", "save 10000", "icon", "gui 5000", "prefs 2000", "engine 10000",
          "log quit", "release"}},
        {"end of the session", true, true, true,
         {"hide", "ask gui", "recording 3000", "save 1000", "icon", "gui 500", "prefs 300", "engine 1000",
          "log quit", "release"}},
        {"a GUI and an engine that don't stop in time", false, false, false,
         {"hide", "ask gui", "recording 15000", "save 10000", "icon", "gui 5000",
          "log the windows were still busy after 5 s; they end with the process", "prefs 2000", "engine 10000",
          "log the history was still busy after 10 s; a copy being recorded may be lost", "log quit", "release"}},
        {"a held preferences file the last change didn't reach in time", false, true, true,
         {"hide", "ask gui", "recording 15000", "save 10000", "icon", "gui 5000", "prefs 2000",
          "log the preferences were still being written after 2 s; the last change may be lost", "engine 10000",
          "log quit", "release"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitState quit;
        quit.session_ending = c.session_ending;
        Journal j;
        j.quit = &quit;
        j.gui_stops = c.gui_stops;
        j.engine_closes = c.engine_closes;
        j.prefs_written = c.prefs_written;
        const std::optional<QuitOutcome> outcome = run_quit(quit, j.steps());
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->gui_stopped, c.gui_stops);
        EXPECT_EQ(outcome->engine_closed, c.engine_closes);
        EXPECT_EQ(j.lines, c.lines);
        EXPECT_TRUE(quit.done.is_set());
        EXPECT_TRUE(quit.begun.load());
    }
}

// The session ending while a Quit waits for its recording: the steps after that keep to the time
// Windows gives.
TEST(Quit, TheSessionEndingMidwayShortensWhatIsLeft) {
    QuitState quit;
    Journal j;
    j.quit = &quit;
    j.session_ends_during_recording = true;
    ASSERT_TRUE(run_quit(quit, j.steps()).has_value());
    EXPECT_EQ(j.lines, (std::vector<std::string>{"hide", "ask gui", "recording 15000", "save 1000", "icon", "gui 500",
                                                 "prefs 300", "engine 1000", "log quit", "release"}));
}

// What the engine couldn't save is put to the user before the icon goes, and the quit goes on after
// the answer; as the Windows session ends nobody is asked (the engine's last save says it in the log).
TEST(Quit, WhatCantBeSavedIsAskedAboutWhileTheIconIsThere) {
    for (const bool session_ending : {false, true}) {
        SCOPED_TRACE(session_ending ? "the session ends" : "Quit");
        QuitState quit;
        quit.session_ending = session_ending;
        Journal j;
        j.quit = &quit;
        j.unsaved = UnsavedAtQuit{"2 copied texts", true, "Couldn't write the history files in C:\\data: The disk is full."};
        ASSERT_TRUE(run_quit(quit, j.steps()).has_value());
        std::vector<std::string> expected = {"hide", "ask gui", session_ending ? "recording 3000" : "recording 15000",
                                             session_ending ? "save 1000" : "save 10000"};
        if (!session_ending) expected.emplace_back("ask 2 copied texts");
        for (const char* line : {"icon", session_ending ? "gui 500" : "gui 5000", session_ending ? "prefs 300" : "prefs 2000",
                                 session_ending ? "engine 1000" : "engine 10000", "log quit", "release"})
            expected.emplace_back(line);
        EXPECT_EQ(j.lines, expected);
        EXPECT_FALSE(quit.asking_user.load());
    }
}

TEST(Quit, TheQuestionSaysWhatWouldBeLostAndWhy) {
    const UnsavedQuestionTexts texts = unsaved_question_texts(
        {"300 copied texts and 28 copied pictures", true, "Couldn't write the history files in C:\\data: The disk is full."});
    EXPECT_EQ(texts.title, "Tavrin Clipboard Manager");
    EXPECT_EQ(texts.instruction, "The history couldn\u2019t be saved");
    EXPECT_EQ(texts.content,
              "If the program quits now, 300 copied texts and 28 copied pictures would be lost: Couldn't write the "
              "history files in C:\\data: The disk is full.\n\nMake room on the disk, or let the history\u2019s "
              "folder be written to, then choose Try Again. Until then the program goes on trying, and quits by "
              "itself once everything is saved.");
    EXPECT_TRUE(unsaved_question_texts({"1 copied picture", false, ""}).content.starts_with(
        "If the program quits now, 1 copied picture would be lost.\n\n"));
}

// Every way out asks; the steps run for the first only.
TEST(Quit, RunsOnce) {
    QuitState quit;
    Journal j;
    j.quit = &quit;
    ASSERT_TRUE(run_quit(quit, j.steps()).has_value());
    const std::size_t once = j.lines.size();
    EXPECT_FALSE(run_quit(quit, j.steps()).has_value());
    EXPECT_EQ(j.lines.size(), once);
}

TEST(Quit, DoneCanBeWaitedFor) {
    QuitState quit;
    EXPECT_FALSE(quit.done.wait_for(milliseconds(10)));
    std::thread quitter([&quit] { (void)run_quit(quit, QuitSteps{}); });
    EXPECT_TRUE(quit.done.wait_for(std::chrono::seconds(10)));
    quitter.join();
}

// The wait for the quit's end gives the steps after the question their whole limit, however long the
// question was open (one that outlasted a limit while it asked left the steps after it a part of one);
// without a question the limit holds.
TEST(Quit, TheEndIsWaitedForItsLimitAfterTheQuestion) {
    using namespace std::chrono_literals;
    QuitState quit;
    quit.asking_user = true;
    std::thread user([&quit] {
        std::this_thread::sleep_for(3900ms);
        quit.asking_user = false;  // answered: the steps after it go on
        std::this_thread::sleep_for(300ms);
        quit.done.set();
    });
    EXPECT_TRUE(wait_for_quit_steps(quit, 2s));
    user.join();

    QuitState nobody_asked;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_for_quit_steps(nobody_asked, 300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

}  // namespace
}  // namespace tavrin
