// The GUI application object: turns UiEvents into state, keeps the window in step with Core's view
// and the Windows theme, drives snapshot mode, and draws the current view into the main window.
// The host calls app_tick on every turn of its loop and app_frame inside each main-window frame.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/host/gl_win.hpp"
#include "gui/host/host_win.hpp"
#include "gui/list/list_view.hpp"
#include "gui/list/thumbnails.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "gui/update/update_page.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

struct App {
    Host* host = nullptr;
    std::shared_ptr<Core> core;
    UiEventReceiver events;
    std::optional<SnapshotRun> snapshot;
    std::optional<std::int64_t> clock_override;

    ListState list;
    // The pictures of the rows the list drew in its last frame; none while the list is out of sight.
    ThumbnailCache<GlTexture> thumbs;
    std::uint64_t thumbs_generation = 0;  // the list's items_generation the failure marks follow
    SettingsState settings_state;
    // A Settings action that opens a window of Windows' own, until a frame drawn without hover texts
    // came after the frame that chose it (frames_drawn 2).
    std::optional<SettingsAction> settings_waiting;
    int settings_waiting_frames = 0;
    UpdateViewState update_view_state;
    preview::PreviewWindowState preview;
    GlTexture app_icon;

    double theme_checked_at = 0;
    std::uint32_t startup_frames = 0;
    bool dark = false;
    bool style_dark = false;
    bool style_set = false;
    bool list_had_focus = false;
    View last_view = View::Hidden;
    View window_view = View::Hidden;  // what the window was last shown as
    std::uint64_t window_requests = 0;  // Core's count of view requests when the window was last placed
    bool close_requested = false;
};

// Publishes the main window and the repaint request in Core, installs the styles and decides the
// first theme. `snapshot` is present only in snapshot mode.
std::unique_ptr<App> create_app(Host& host, std::shared_ptr<Core> core, UiEventReceiver events,
                                std::optional<SnapshotRun> snapshot);

// Every turn of the host loop: shows, places or hides the window as Core's view asks; once the quit
// asks the GUI to stop, closes the Preview (its player stops) and ends the host's loop.
void app_tick(App& app);

// WM_ENDSESSION. Between frames the GUI stops here, and the program quits before this returns
// (Windows may end the process then). Inside a frame (a modal loop: a dialog) the thread's dialogs
// close and this returns at once, so that the frame can end; the GUI stops after it, and the shell
// window's own WM_ENDSESSION holds the end of the session until the quit is over.
void app_session_ends(App& app, bool in_frame);

// The raw input hook: in snapshot mode the real mouse never reaches the GUI.
void raw_input_hook(App& app);

// One frame of the main window: app_update, then app_ui.
void app_frame(App& app);
void app_update(App& app);
void app_ui(App& app);

// Hides the main window, ending a shortcut recording of the Settings view first.
void dismiss_window(App& app);

}  // namespace tavrin::gui
