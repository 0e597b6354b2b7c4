/*
 * Runs the quit as a fixed sequence of replaceable steps and words what the user and the log are
 * told about it. run_quit lets one caller through, passes each waiting step the limit that applies
 * at that moment, and logs the GUI, preferences and engine waits that ran out. Another thread can
 * sit in wait_for_quit_steps meanwhile; the two meet only in QuitState, through `asking_user` and
 * `done`.
 */
#include "features/shell/quit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/version/product.hpp"

namespace tavrin {

namespace {

// Rounds to the nearest tenth and drops a zero tenth: 1250 ms gives 13 tenths, "1.3"; 2000 ms
// gives "2".
std::string seconds_text(std::chrono::milliseconds waited) {
    const auto tenths = (waited.count() + 50) / 100;
    return tenths % 10 == 0 ? std::to_string(tenths / 10) : fmt::format("{}.{}", tenths / 10, tenths % 10);
}

}  // namespace

std::string gui_still_busy_line(std::chrono::milliseconds waited) {
    return fmt::format("the windows were still busy after {} s; they end with the process", seconds_text(waited));
}

std::string engine_still_busy_line(std::chrono::milliseconds waited) {
    return fmt::format("the history was still busy after {} s; a copy being recorded may be lost", seconds_text(waited));
}

std::string prefs_still_written_line(std::chrono::milliseconds waited) {
    return fmt::format("the preferences were still being written after {} s; the last change may be lost",
                       seconds_text(waited));
}

UnsavedQuestionTexts unsaved_question_texts(const UnsavedAtQuit& unsaved) {
    UnsavedQuestionTexts texts;
    texts.title = std::string(kProductName);
    texts.instruction = "The history couldn\u2019t be saved";
    texts.content = fmt::format("If the program quits now, {} would be lost{}{}\n\nMake room on the disk, or let the "
                                "history\u2019s folder be written to, then choose {}. Until then the program goes "
                                "on trying, and quits by itself once everything is saved.",
                                unsaved.what, unsaved.why.empty() ? "." : ": ", unsaved.why, kTryAgainLabel);
    return texts;
}

bool wait_for_quit_steps(const QuitState& quit, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // How often the wait looks whether the question is still open.
    constexpr std::chrono::milliseconds look{100};
    auto until = Clock::now() + limit;
    for (;;) {
        const auto now = Clock::now();
        // While the question is open each look moves the deadline, so once it closes the wait
        // still has about the whole limit left.
        if (quit.asking_user.load()) until = now + limit;
        if (now >= until) return quit.done.is_set();
        // Rounded up, since a remainder under 1 ms cut to zero would make the loop spin until the
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (quit.done.wait_for(std::min(left, look))) return true;
    }
}

std::optional<QuitOutcome> run_quit(QuitState& quit, const QuitSteps& steps) {
    // The exchange is atomic: of two threads asking at once, just one sees false and goes on. The
    // other returns at once, without waiting for the steps.
    if (quit.begun.exchange(true)) return std::nullopt;
    if (steps.hide_from_new_copies) steps.hide_from_new_copies();
    if (steps.ask_gui_to_stop) steps.ask_gui_to_stop();
    if (steps.stop_recording) steps.stop_recording(quit_limits(quit).recording);
    if (steps.save_before_end) {
        // Asked while the icon is there: the program still runs, and says so. Nobody is asked as the
        // Windows session ends.
        const std::optional<UnsavedAtQuit> unsaved = steps.save_before_end(quit_limits(quit).engine);
        if (unsaved && steps.ask_about_unsaved && !quit.session_ending.load()) {
            quit.asking_user.store(true);
            steps.ask_about_unsaved(*unsaved);
            quit.asking_user.store(false);
        }
    }
    if (steps.remove_icon) steps.remove_icon();
    QuitOutcome outcome;
    if (steps.stop_gui) {
        // Limits are fetched anew for each step, so a Windows session that starts to end midway
        // shortens the waits still to come. The local copy makes the log line name the limit that
        // was really used.
        const auto limit = quit_limits(quit).gui;
        outcome.gui_stopped = steps.stop_gui(limit);
        if (!outcome.gui_stopped && steps.log) steps.log(gui_still_busy_line(limit));
    }
    if (steps.write_prefs) {
        const auto limit = quit_limits(quit).prefs;
        if (!steps.write_prefs(limit) && steps.log) steps.log(prefs_still_written_line(limit));
    }
    if (steps.close_engine) {
        const auto limit = quit_limits(quit).engine;
        outcome.engine_closed = steps.close_engine(limit);
        if (!outcome.engine_closed && steps.log) steps.log(engine_still_busy_line(limit));
    }
    if (steps.log) steps.log("quit");
    if (steps.release_instance) steps.release_instance();
    // Set last: whoever waits on `done` may go on to end the process, which would cut off a step
    // placed after it.
    quit.done.set();
    return outcome;
}

}  // namespace tavrin
