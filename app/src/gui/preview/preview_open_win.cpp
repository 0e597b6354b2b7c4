// The thumbnail's click hands its capture to the Preview window, which always exists in this
// program once the GUI runs.
#include "gui/preview/preview_open.hpp"

#include "gui/preview/preview_window_win.hpp"

namespace tavrin::gui::preview {

bool open_capture_in_preview(CaptureForPreview capture) {
    if (preview_window() == nullptr) return false;
    PreviewRequest request;
    request.path = std::move(capture.path);
    request.picture = std::move(capture.picture);
    request.area = capture.area;
    request.is_video = capture.is_video;
    open_preview(std::move(request), std::move(capture.title));
    return true;
}

}  // namespace tavrin::gui::preview
