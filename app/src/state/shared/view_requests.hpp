// How any thread asks for a view of the main window (the shell, a capture, the updater, the GUI
// itself). The window is drawn by the GUI; until it can place and show itself, the request records
// the view in Core and tells the GUI which view was asked for.
#pragma once

#include "state/shared/core.hpp"

namespace tavrin {

// Sets the view, counts the request (so that asking again for the view already shown brings the
// window forward again) and sends the matching ListShown, SettingsShown or UpdateShown.
void request_view(Core& core, View view);

// The paste target is remembered, then the List view is asked for.
void show_history_window(Core& core, WindowId target);

// Hides the main window when it shows the list, else shows the list. `window_visible` says whether
// the main window is on screen.
void toggle_history_window(Core& core, WindowId target, bool window_visible);

// The view goes back to Hidden (the GUI hides the window on its next frame).
void hide_main_window(Core& core);

}  // namespace tavrin
