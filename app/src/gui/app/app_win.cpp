#include <windows.h>
#include <dwmapi.h>

#include <imgui.h>

#include <cfloat>
#include <chrono>
#include <cstdio>

#include "base/text.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_thread.hpp"
#include "features/updater/update_services.hpp"
#include "gui/app/app.hpp"
#include "gui/app/placement.hpp"
#include "gui/app/placement_win.hpp"
#include "gui/app/preview_frame_win.hpp"
#include "gui/app/views_win.hpp"
#include "gui/list/list_model.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/snapshot/snapshot_steps_win.hpp"
#include "gui/theme/dark_mode.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/tooltips.hpp"
#include "platform/icon_art/app_icon.hpp"
#include "platform/sys/dialogs.hpp"
#include "state/shared/view_requests.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::gui {

namespace {

HWND main_hwnd(const App& app) { return app.host->main().hwnd(); }

std::int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The toolkit style of a theme, in every context of the host.
void apply_style(App& app, bool dark) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    for (SurfaceId id : {SurfaceId::Main, SurfaceId::Preview}) {
        ImGui::SetCurrentContext(app.host->surface(id).context());
        install_style(dark);
    }
    ImGui::SetCurrentContext(previous);
    app.style_dark = dark;
    app.style_set = true;
}

void end_settings_shortcut_recording(App& app) { end_shortcut_recording(app.settings_state, *app.core, settings_platform()); }

// Windows' light or dark setting may have changed: both windows take it now, without waiting for
// something else to repaint them.
void follow_system_theme(App& app) {
    app.theme_checked_at = 0;  // the main window's next frame reads it again
    app.dark = system_uses_dark_mode();
    if (app.style_dark != app.dark) apply_style(app, app.dark);
    preview::recheck_preview_theme(app.preview);
    app.host->repaint_now(SurfaceId::Main);
    app.host->repaint_now(SurfaceId::Preview);
}

// The list and Settings say which shortcuts another program holds: the shell tries those again as
// they show, and the words change with what it finds.
void retry_refused_shortcuts(const Core& core) {
    if (!core.refused.get().empty()) post_to_shell(core, ShellMessage::RetryShortcuts);
}

void handle_event(App& app, ListEvents& list_events, const UiEvent& event) {
    // HistoryChanged, ListShown and Error: the list folds the reloads into one after the last event.
    take_list_event(app.list, list_events, event);
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ui_event::ListShown>) {
                app.list_had_focus = false;
                retry_refused_shortcuts(*app.core);
            } else if constexpr (std::is_same_v<E, ui_event::SettingsShown>) {
                refresh_settings_state(app.settings_state, *app.core, settings_platform());
                retry_refused_shortcuts(*app.core);
            } else if constexpr (std::is_same_v<E, ui_event::ShortcutKey>) {
                handle_shortcut_key(app.settings_state, *app.core, settings_platform(), e);
            } else if constexpr (std::is_same_v<E, ui_event::PrefsWritten>) {
                note_prefs_written(app.settings_state, *app.core, e);
            }
            // UpdateShown, ShortcutsChanged: the frame the event brought is all they need.
        },
        event);
}

// Every pending event, in order; a window hidden for a while may find hundreds.
void drain_events(App& app) {
    ListEvents list_events;
    while (auto event = app.events.try_recv()) handle_event(app, list_events, *event);
    finish_list_events(app.list, list_events, app.core->engine);
}

// The picture of a row, in a texture of the size the row draws it at.
RowPicture thumbnail_for(App& app, const ClipItem& item, PictureSize pixels) {
    if (app.thumbs_generation != app.list.items_generation) {
        forget_gone_thumbnails(app.thumbs, app.list.items);
        app.thumbs_generation = app.list.items_generation;
    }
    return row_picture(app.thumbs, item, pixels, [](const ClipItem& i, PictureSize size) {
        const auto picture = load_row_picture(i, size);
        return picture ? GlTexture::from_rgba(picture->rgba, picture->width, picture->height) : GlTexture{};
    });
}

void carry_out_list_action(App& app, const ListAction& action) {
    if (const auto* choose = std::get_if<list_action::Choose>(&action)) {
        hide_main_window(*app.core);
        app_tick(app);
        const auto target = reinterpret_cast<HWND>(app.core->target.load());
        start_paste(app.core, choose->id, choose->plain, target, choose->paste);
    } else if (std::holds_alternative<list_action::Dismiss>(action)) {
        dismiss_window(app);
    } else if (std::holds_alternative<list_action::OpenSettings>(action)) {
        request_view(*app.core, View::Settings);
        app_tick(app);
    }
    // Pin and Delete were carried out with the frame (app_ui).
}

// A Settings or Update view action that ends the page hides the window like the list's Dismiss.
void carry_out(App& app, const ViewAction& action) {
    if (const auto* list_action = std::get_if<ListAction>(&action)) {
        carry_out_list_action(app, *list_action);
    } else if (const auto* update_action = std::get_if<UpdateAction>(&action)) {
        if (carry_out_update_action(*app.core, *update_action, app.update_view_state.drawn,
                                    real_update_page_effects(app.core))) {
            dismiss_window(app);
        }
    } else if (const auto* settings_action = std::get_if<SettingsAction>(&action)) {
        if (carry_out_settings_action(app.settings_state, app.core, settings_platform(), *settings_action))
            dismiss_window(app);
    }
}

// The quit asked the GUI to stop: no frame after this one, the Preview's player stopped. The quit
// goes on from here; the windows go with the process (hiding one may take a while: not now).
void stop_for_quit(App& app) {
    app.preview.open.reset();
    app.host->stop();
    app.core->quit.gui_stopped.set();
}

}  // namespace

std::unique_ptr<App> create_app(Host& host, std::shared_ptr<Core> core, UiEventReceiver events,
                                std::optional<SnapshotRun> snapshot) {
    auto app = std::make_unique<App>();
    app->host = &host;
    app->core = std::move(core);
    app->events = std::move(events);
    app->snapshot = std::move(snapshot);
    if (app->snapshot) app->clock_override = app->snapshot->clock_ms;
    const HWND window = host.main().hwnd();
    set_repaint_request(*app->core, [window] { Host::post_wake(window, SurfaceId::Main); });
    app->core->window.exchange(reinterpret_cast<WindowId>(window));
    const DWORD round = 2;  // DWMWCP_ROUND; DWMWA_WINDOW_CORNER_PREFERENCE is 33
    DwmSetWindowAttribute(window, 33, &round, sizeof(round));
    app->dark = app->snapshot ? snapshot_dark(*app->snapshot) : system_uses_dark_mode();
    apply_style(*app, app->dark);
    host.main().close_requested = [a = app.get()] { a->close_requested = true; };
    app->preview.style_dark = system_uses_dark_mode();
    preview::install_preview(host, *app->core);
    Surface& preview_surface = host.surface(SurfaceId::Preview);
    preview_surface.draw = [a = app.get()] {
        preview_frame(a->preview, *a->host, *a->core, [a](bool dark) {
            a->dark = dark;
            apply_style(*a, dark);
        });
    };
    // The title bar's close and Alt+F4 only hide the window: the next frame drops the preview.
    preview_surface.close_requested = [a = app.get()] { a->preview.close_requested = true; };
    host.prepare(host.main());
    if (app->snapshot) {
        // A blinking caret would be in the picture or not as the machine's speed placed its frame.
        ImGui::SetCurrentContext(host.main().context());
        ImGui::GetIO().ConfigInputTextCursorBlink = false;
        // Snapshot mode draws from the start: the first shot places the window properly.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        host.repaint_now(SurfaceId::Main);
    }
    return app;
}

void app_tick(App& app) {
    // Between frames only: inside one (a list choice ticks at once) the Preview's state may be in use.
    if (app.core->quit.stop_gui.load() && !app.host->in_frame()) {
        stop_for_quit(app);
        return;
    }
    // Between frames only: the styles change there.
    if (!app.snapshot && !app.host->in_frame() && app.host->take_system_theme_change()) follow_system_theme(app);
    if (app.snapshot) return;
    // The count before the view: request_view sets the view first, so this view is at least as new.
    const std::uint64_t requests = app.core->view_requests.load();
    const View view = current_view(*app.core);
    const WindowStep step = window_step(app.window_view, app.window_requests, view, requests);
    if (step != WindowStep::None) {
        const HWND window = main_hwnd(app);
        if (step == WindowStep::Hide) {
            hide_window(window);
        } else {
            const bool pointer = current_prefs(*app.core).placement == Placement::Pointer;
            show_main_window(window, app.window_view, view, opens_at_pointer(view, pointer));
            app.host->repaint_now(SurfaceId::Main);
        }
        app.window_view = view;
        app.window_requests = requests;
    }
    // A list out of sight keeps no pictures. Between frames only: the frame being built may still
    // draw them (a choice hides the window inside its frame, and the hide's wake brings a tick).
    if (app.window_view != View::List && !app.host->in_frame()) release_thumbnails(app.thumbs);
}

void app_session_ends(App& app, bool in_frame) {
    Core& core = *app.core;
    if (core.snapshot) return;
    core.quit.session_ending.store(true);
    if (in_frame) {
        // A dialog of this thread holds the frame open (the Delete question, a file or folder
        // chooser), and only a return from here lets it close and the frame end. So it closes, this
        // returns at once, and the GUI stops after the frame. The shell window, which Windows tells
        // too, quits and holds the end of the session until that is over.
        close_dialogs_of_thread(GetCurrentThreadId());
        if (core.shell.load() == 0) request_quit(core);  // none: the quit runs here, the GUI can't stop
        return;
    }
    // Between frames the GUI's part of the quit is done here: no frame follows.
    stop_for_quit(app);
    request_quit(core);
    (void)wait_answering_sent_messages(core.quit.done, kSessionEndWait);
}

void raw_input_hook(App& app) {
    restore_keys();
    if (!app.snapshot) return;
    // 1.86 polls the cursor in NewFrame: take back what it found.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    io.MouseWheel = 0;
    io.MouseWheelH = 0;
}

void dismiss_window(App& app) {
    if (current_view(*app.core) == View::Settings) end_settings_shortcut_recording(app);
    hide_main_window(*app.core);
    app_tick(app);
}

void app_update(App& app) {
    drain_events(app);
    if (app.startup_frames <= 2) {
        ++app.startup_frames;
        // Only the window: writing Hidden into Core here would undo a view another thread asked for
        // between the reading and the writing (Show History pressed as the program starts).
        if (current_view(*app.core) == View::Hidden && !app.snapshot) hide_window(main_hwnd(app));
        app.host->repaint_now(SurfaceId::Main);
    }
    if (app.snapshot) {
        const SnapshotViews views{*app.host, *app.core, app.list, app.settings_state, app.preview};
        if (const std::optional<View> placed = run_snapshot_step(*app.snapshot, views)) app.window_view = *placed;
        app.dark = snapshot_dark(*app.snapshot);
    } else {
        const double t = ImGui::GetTime();
        if (app.theme_checked_at == 0 || t - app.theme_checked_at > 2.0) {
            app.theme_checked_at = std::max(t, 0.001);
            app.dark = system_uses_dark_mode();
        }
    }
    if (!app.style_set || app.style_dark != app.dark) apply_style(app, app.dark);
    if (std::exchange(app.close_requested, false)) dismiss_window(app);
    const View view = current_view(*app.core);
    if (view != app.last_view) {
        if (app.last_view == View::Settings) end_settings_shortcut_recording(app);
        app.last_view = view;
    }
    if (view == View::List && !app.snapshot) {
        if (app.host->main().focused) {
            app.list_had_focus = true;
        } else if (app.list_had_focus) {
            app.list_had_focus = false;
            hide_main_window(*app.core);
            app_tick(app);
        }
    }
    if (snapshot_update_state(*app.core).checking) app.host->repaint_after(SurfaceId::Main, 250);
}

void app_ui(App& app) {
    const Palette& palette = palette_for(app.style_dark);
    if (!app.app_icon) {
        const auto rgba = app_icon_rgba(256);
        app.app_icon = GlTexture::from_rgba(rgba, 256, 256);
    }
    ImGui::PushStyleColor(ImGuiCol_WindowBg, im_vec4(palette.window_bg));
    ImGui::PushStyleColor(ImGuiCol_Border, im_vec4(palette.border));
    std::optional<ViewAction> action;
    // The frame on screen while the window is up is the one before: drawn without hover texts.
    if (app.settings_waiting && app.settings_waiting_frames >= 2) {
        SettingsAction due = *std::exchange(app.settings_waiting, std::nullopt);
        if (current_view(*app.core) == View::Settings && !app.snapshot) carry_out(app, ViewAction(std::move(due)));
    }
    begin_window_panel("##main", 1);
    if (app.settings_waiting) hold_tooltips(true);
    ViewInput input{&palette, &app.host->main().fonts, app.clock_override.value_or(clock_ms())};
    begin_thumbnail_frame(app.thumbs);
    input.thumbnail = [&app](const ClipItem& item, PictureSize pixels) { return thumbnail_for(app, item, pixels); };
    input.app_icon = app.app_icon.imgui_id();
    input.settings = &app.settings_state;
    input.update = &app.update_view_state;
    input.focus = &app.host->main().focus;
    input.on_screen = IsWindowVisible(main_hwnd(app)) != FALSE;
    input.preview = &app.preview;
    action = draw_view(current_view(*app.core), app.list, *app.core, input);
    // Rows out of view, and every row of another view, give their pictures back.
    end_thumbnail_frame(app.thumbs);
    // Pin, unpin and delete within the frame that chose them, in snapshot mode too.
    if (const ListAction* chosen = action ? std::get_if<ListAction>(&*action) : nullptr)
        perform_engine_action(app.list, *chosen, &app.core->engine);
    end_window_panel();
    ImGui::PopStyleColor(2);
    // What the widgets asked of the host in this frame: a later repaint (the shortcut recorder button
    // follows the held keys, switches animate) and a drag of the window by a page header.
    const FrameRequests requests = take_frame_requests();
    if (requests.repaint_after_ms >= 0) app.host->repaint_after(SurfaceId::Main, requests.repaint_after_ms);
    if (app.snapshot) return;
    if (requests.start_window_drag) {
        ReleaseCapture();
        PostMessageW(main_hwnd(app), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
    if (app.settings_waiting) {
        ++app.settings_waiting_frames;
        app.host->repaint_after(SurfaceId::Main, 0);
    }
    if (!action) return;
    if (const auto* settings = std::get_if<SettingsAction>(&*action); settings && opens_a_window(*settings)) {
        app.settings_waiting = *settings;
        app.settings_waiting_frames = 1;  // this one, which may show a hover text
        app.host->repaint_after(SurfaceId::Main, 0);
        return;
    }
    carry_out(app, *action);
}

void app_frame(App& app) {
    app_update(app);
    app_ui(app);
}

}  // namespace tavrin::gui
