// Runs the GUI on the calling (main) thread: the host's windows, the App, and the loop until the
// program quits. Windows only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// Where the toolkit's failed checks go in the program: one line in app.log for each place that fails
// (a check inside a frame would fail every frame), and the program goes on.
void log_toolkit_check(const char* expression, const char* file, int line);

// Returns when the loop ended (the quit asked it to stop, or a WM_QUIT from any process), the
// Preview's player stopped and the windows gone. Fails only when the windows or the GL context
// can't be made.
Status<std::string> run_gui(std::shared_ptr<Core> core, UiEventReceiver events, std::optional<SnapshotRun> snapshot);

}  // namespace tavrin::gui
