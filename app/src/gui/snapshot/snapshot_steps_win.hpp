// Snapshot mode on the real window: each shot's window placed on the primary monitor's work area,
// the views' state set to what the shot shows, its picture taken from the host and written. The
// run's sequence is snapshot_run.hpp's; the App calls this once a frame. GUI thread only.
#pragma once

#include <optional>

#include "gui/host/host_win.hpp"
#include "gui/list/list_view.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// What a shot sets up: the main window's host and the state the views draw from.
struct SnapshotViews {
    Host& host;
    Core& core;
    ListState& list;
    SettingsState& settings;
    preview::PreviewWindowState& preview;
};

// One frame's step of the run: a shot set up, a picture asked for, "snapshot: no picture for …"
// printed, or the run's `at_end` called, "snapshot: done" printed and the process ended with the
// run's code. Answers the view
// the main window was placed for when this frame set up a shot.
std::optional<View> run_snapshot_step(SnapshotRun& run, const SnapshotViews& views);

}  // namespace tavrin::gui
