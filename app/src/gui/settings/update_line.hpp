// What the version row shows of the updater: its one-line status, and whether an update is staged.
#pragma once

#include <string>

#include "state/shared/core.hpp"

namespace tavrin::gui {

struct UpdateLine {
    std::string text;    // one line; empty: nothing to say
    bool ready = false;  // an update is staged: "Restart to Update"
};

UpdateLine settings_update_line(const Core& core);

}  // namespace tavrin::gui
