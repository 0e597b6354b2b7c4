#include "state/shared/view_requests.hpp"

namespace tavrin {

void request_view(Core& core, View view) {
    set_view(core, view);
    // After the view: a count the GUI reads always comes with its view already set.
    core.view_requests.fetch_add(1);
    switch (view) {
        case View::List: send_ui_event(core, ui_event::ListShown{}); break;
        case View::Settings: send_ui_event(core, ui_event::SettingsShown{}); break;
        case View::Update: send_ui_event(core, ui_event::UpdateShown{}); break;
        case View::Hidden:
        case View::Preview: request_repaint(core); break;
    }
}

void show_history_window(Core& core, WindowId target) {
    core.target.store(target);
    request_view(core, View::List);
}

void toggle_history_window(Core& core, WindowId target, bool window_visible) {
    if (current_view(core) == View::List && core.window.load() != 0 && window_visible) {
        hide_main_window(core);
        return;
    }
    show_history_window(core, target);
}

void hide_main_window(Core& core) { request_view(core, View::Hidden); }

}  // namespace tavrin
