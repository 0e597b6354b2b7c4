// What a click on the capture thumbnail does, and the hand-over of a capture to the Preview.
#pragma once

#include <cstdint>
#include <functional>

#include "base/geometry.hpp"
#include "state/shared/finished_capture.hpp"

namespace tavrin {

enum class ThumbnailClickAction {
    close,    // the close button: only hide
    nothing,  // hide; there is no file to open
    preview,  // hide and show the capture in the Preview window
    open_file // hide and open the file with its default program
};

// Pure: the action for a click at (x, y) in window coordinates. `can_preview`: the program has a
// Preview to hand the capture to (an OpenInPreview).
ThumbnailClickAction thumbnail_click_action(const PixelRect& close_rect, std::int32_t x, std::int32_t y,
                                            bool path_empty, bool can_preview, bool has_picture);

// Shell thread: hands the capture to the Preview window. False when there is no Preview window
// in this program to take it; the thumbnail then opens the file with its default program, as it
// does when there is no such function. The GUI provides it (handed down at start-up), since a
// feature doesn't include the GUI.
using OpenInPreview = std::function<bool(FinishedCapture capture)>;

}  // namespace tavrin
