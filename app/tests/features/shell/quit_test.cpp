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
    QuitState* quit = nullptr;
    bool session_ends_during_recording = false;

    QuitSteps steps() {
        QuitSteps s;
        s.hide_from_new_copies = [this] { lines.push_back("hide"); };
        s.ask_gui_to_stop = [this] { lines.push_back("ask gui"); };
        s.stop_recording = [this](milliseconds limit) {
            lines.push_back("recording " + std::to_string(limit.count()));
            if (session_ends_during_recording) quit->session_ending.store(true);
        };
        s.remove_icon = [this] { lines.push_back("icon"); };
        s.stop_gui = [this](milliseconds limit) {
            lines.push_back("gui " + std::to_string(limit.count()));
            return gui_stops;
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
    };
    const std::vector<Case> cases = {
        {"Quit", false, true, true,
         {"hide", "ask gui", "recording 15000", "icon", "gui 5000", "engine 10000", "log quit", "release"}},
        {"end of the session", true, true, true,
         {"hide", "ask gui", "recording 3000", "icon", "gui 500", "engine 1000", "log quit", "release"}},
        {"a GUI and an engine that don't stop in time", false, false, false,
         {"hide", "ask gui", "recording 15000", "icon", "gui 5000",
          "log the windows were still busy after 5 s; they end with the process", "engine 10000",
          "log the history was still busy after 10 s; a copy being recorded may be lost", "log quit", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitState quit;
        quit.session_ending = c.session_ending;
        Journal j;
        j.quit = &quit;
        j.gui_stops = c.gui_stops;
        j.engine_closes = c.engine_closes;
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
    EXPECT_EQ(j.lines, (std::vector<std::string>{"hide", "ask gui", "recording 15000", "icon", "gui 500", "engine 1000",
                                                 "log quit", "release"}));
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

}  // namespace
}  // namespace tavrin
