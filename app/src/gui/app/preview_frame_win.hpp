// The Preview window's frame as the App runs it: the page of the open preview drawn into a
// window that fills the Preview window, then what the page chose carried out (a file action, the
// close). GUI thread only.
#pragma once

#include <functional>

#include "gui/host/host_win.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// `apply_theme` sets the GUI's light or dark style in every window when the Preview finds Windows'
// mode changed.
void preview_frame(preview::PreviewWindowState& view, Host& host, Core& core,
                   const std::function<void(bool dark)>& apply_theme);

// A window without decoration or padding that fills the current OS window, where a frame draws
// its view; `border_size` its border. end_window_panel closes it.
void begin_window_panel(const char* id, float border_size);
void end_window_panel();

}  // namespace tavrin::gui
