// The capture thumbnail's hand-over to the Preview window, which start-up gives the shell as its
// OpenInPreview (a feature doesn't include the GUI). Shell thread. (Windows only.)
#pragma once

#include "state/shared/core.hpp"
#include "state/shared/finished_capture.hpp"

namespace tavrin::gui::preview {

// Shows the capture in the Preview window; false while there is no Preview window.
bool open_capture_in_preview(Core& core, FinishedCapture capture);

}  // namespace tavrin::gui::preview
