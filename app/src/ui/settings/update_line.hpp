// What the version row shows of the updater. Until the updater's own status line exists this is
// the honest word that this build can't check.
#pragma once

#include <string>

#include "core/core.hpp"

namespace tavrin::ui {

struct UpdateLine {
    std::string text;    // one line; empty: nothing to say
    bool ready = false;  // an update is staged: "Restart to Update"
};

UpdateLine settings_update_line(const Core& core);

}  // namespace tavrin::ui
