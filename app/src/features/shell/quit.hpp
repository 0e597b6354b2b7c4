// The program's quit: one routine for every way out. It runs once, on the shell thread when there is
// one: the GUI thread is asked to stop after its frame (a dialog it shows is closed), a running or
// starting recording is stopped and waited for, the engine finishes the poll step in progress, takes
// no change after, and tries once more to save what isn't saved; what it still can't save is put to
// the user (what would be lost and why) while the icon is still there, and the quit goes on once they
// choose to quit anyway or everything is saved (when the Windows session ends nobody is asked: the
// engine's last save says in app.log what is lost). Then the notification icon is removed, the GUI
// thread has stopped (its video player too), the preferences' last change is written, the engine ends, "quit" goes to app.log, the
// single-instance name is let go, and then the process ends with 0 (the main thread ends it once the
// shell thread is over; ending it from here is only the last resort when the GUI thread never
// stopped). Each wait has its limit (QuitLimits), shorter when the Windows session ends. The steps
// are replaceable, so that the order runs in plain tests. run_quit runs on whichever thread asked
// first (quit_win.hpp says which); any thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "state/shared/quit_state.hpp"

namespace tavrin {

// What would be lost should the program end now, as the user is told.
struct UnsavedAtQuit {
    std::string what;  // "2 copied texts and 1 change to the history"
    bool plural = false;
    std::string why;  // the last failed save's error

    friend bool operator==(const UnsavedAtQuit&, const UnsavedAtQuit&) = default;
};

// The question's texts, and its two buttons' labels.
struct UnsavedQuestionTexts {
    std::string title;
    std::string instruction;
    std::string content;
};
inline constexpr std::string_view kTryAgainLabel = "Try Again";
inline constexpr std::string_view kQuitAnywayLabel = "Quit Anyway";
UnsavedQuestionTexts unsaved_question_texts(const UnsavedAtQuit& unsaved);

struct QuitSteps {
    // Another start of the program no longer finds this copy's window to hand its start to.
    std::function<void()> hide_from_new_copies;
    // Asks the GUI thread to stop after its frame, and closes the dialogs that hold a frame open: it
    // stops while the steps before stop_gui run.
    std::function<void()> ask_gui_to_stop;
    // Stops a running or starting recording and waits for it, at most the limit.
    std::function<void(std::chrono::milliseconds limit)> stop_recording;
    // The engine's poll step in progress and any request end, no change is taken after, and what
    // isn't saved is tried once more, within the limit: what still isn't saved, or none.
    std::function<std::optional<UnsavedAtQuit>(std::chrono::milliseconds limit)> save_before_end;
    // Tells the user what would be lost and why, while the engine goes on trying; returns once
    // they chose to quit anyway or everything is saved.
    std::function<void(const UnsavedAtQuit& unsaved)> ask_about_unsaved;
    std::function<void()> remove_icon;
    // Waits for the GUI thread to stop; true when it did within the limit.
    std::function<bool(std::chrono::milliseconds limit)> stop_gui;
    // The preferences' last change is written (the GUI, which changes them, has stopped); true when
    // every write was over within the limit.
    std::function<bool(std::chrono::milliseconds limit)> write_prefs;
    // The engine ends: its poll step in progress and any request end, and its saver writes once more
    // what isn't saved; true when that was over within the limit.
    std::function<bool(std::chrono::milliseconds limit)> close_engine;
    std::function<void(std::string_view line)> log;  // app.log
    std::function<void()> release_instance;
};

struct QuitOutcome {
    bool gui_stopped = true;
    bool engine_closed = true;
};

// app.log lines of the steps that ran out of time.
std::string gui_still_busy_line(std::chrono::milliseconds waited);
std::string engine_still_busy_line(std::chrono::milliseconds waited);
std::string prefs_still_written_line(std::chrono::milliseconds waited);

// Runs the steps when the quit hasn't begun yet (none when it had: another caller runs it), each
// wait with the limit that holds when it starts (quit_limits), then sets `done`.
std::optional<QuitOutcome> run_quit(QuitState& quit, const QuitSteps& steps);

// Waits for the steps to be over (`done`): at most `limit`, counted from the last moment the quit
// asked the user, since their answer takes what it takes. True once they are.
bool wait_for_quit_steps(const QuitState& quit, std::chrono::milliseconds limit);

}  // namespace tavrin
