// Showing, placing, bringing to the front and hiding the main window. The shell asks for a view
// through Core (state/shared/view_requests.hpp); the GUI thread then places the window here. GUI thread.
#pragma once

#include <windows.h>

#include "state/shared/core.hpp"

namespace tavrin::gui {

// Sizes and places the window for `view` on the monitor under the pointer (at the pointer for the
// List when `at_pointer`, else centred), sets its taskbar presence and topmost state, shows it and
// brings it to the front, also when it already showed that view behind other windows. A change to
// or from the List hides a visible window first, so the new styles take.
void show_main_window(HWND window, View old_view, View view, bool at_pointer);

void hide_window(HWND window);

}  // namespace tavrin::gui
