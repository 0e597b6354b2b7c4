// Runs the GUI on the calling (main) thread: the host's windows, the App, and the loop until the
// program quits. Windows only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "state/shared/core.hpp"

namespace tavrin::ui {

// Fails only when the windows or the GL context can't be made.
Status<std::string> run_gui(std::shared_ptr<Core> core, UiEventReceiver events, std::optional<SnapshotRun> snapshot);

}  // namespace tavrin::ui
