// What the shell's tests read of the events sent to the list: its error line and what ends a problem.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "state/shared/ui_event.hpp"

namespace tavrin::testing {

// The events waiting for the list, taken, as text: "error TEXT", "lasting KIND TEXT" and "resolved KIND";
// an error that says why the history settings stand in ends in " [settings]".
inline std::vector<std::string> list_events(UiEventReceiver& events) {
    std::vector<std::string> out;
    for (const UiEvent& event : events.drain()) {
        if (const auto* error = std::get_if<ui_event::Error>(&event)) {
            out.push_back((error->lasting.empty() ? "error " + error->text
                                                  : "lasting " + error->lasting + " " + error->text) +
                          (error->about_settings ? " [settings]" : ""));
        } else if (const auto* resolved = std::get_if<ui_event::Resolved>(&event)) {
            out.push_back("resolved " + resolved->kind);
        }
    }
    return out;
}

}  // namespace tavrin::testing
