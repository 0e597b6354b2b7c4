#include "features/shell/quit.hpp"

#include <fmt/format.h>

namespace tavrin {

namespace {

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

std::optional<QuitOutcome> run_quit(QuitState& quit, const QuitSteps& steps) {
    if (quit.begun.exchange(true)) return std::nullopt;
    if (steps.hide_from_new_copies) steps.hide_from_new_copies();
    if (steps.ask_gui_to_stop) steps.ask_gui_to_stop();
    if (steps.stop_recording) steps.stop_recording(quit_limits(quit).recording);
    if (steps.remove_icon) steps.remove_icon();
    QuitOutcome outcome;
    if (steps.stop_gui) {
        const auto limit = quit_limits(quit).gui;
        outcome.gui_stopped = steps.stop_gui(limit);
        if (!outcome.gui_stopped && steps.log) steps.log(gui_still_busy_line(limit));
    }
    if (steps.close_engine) {
        const auto limit = quit_limits(quit).engine;
        outcome.engine_closed = steps.close_engine(limit);
        if (!outcome.engine_closed && steps.log) steps.log(engine_still_busy_line(limit));
    }
    if (steps.log) steps.log("quit");
    if (steps.release_instance) steps.release_instance();
    quit.done.set();
    return outcome;
}

}  // namespace tavrin
