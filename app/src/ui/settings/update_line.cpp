#include "ui/settings/update_line.hpp"

#include "shell/neighbour_services.hpp"

namespace tavrin::ui {

// Stand-in until the updater brings its status line: this build has no update check.
UpdateLine settings_update_line(const Core&) { return UpdateLine{std::string(kUpdatesUnavailable), false}; }

}  // namespace tavrin::ui
