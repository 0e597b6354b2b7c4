// The thumbnail's click hands its capture to the Preview window, which always exists in this
// program once the GUI runs.
#include "gui/preview/preview_open.hpp"

#include "gui/preview/preview_window_win.hpp"

namespace tavrin::gui::preview {

bool open_capture_in_preview(Core& core, FinishedCapture capture) {
    if (core.preview.load() == 0) return false;
    open_preview(core, std::move(capture));
    return true;
}

}  // namespace tavrin::gui::preview
