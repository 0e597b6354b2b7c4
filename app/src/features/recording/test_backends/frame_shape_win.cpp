// The frame of the copy with the test services: four bands, since Wine draws a colour key black over
// what is being recorded.
#include "features/recording/frame_window_win.hpp"

namespace tavrin::recording {

HWND show_frame_window(const CaptureRect& capture) {
    const FrameOutline f = prepare_frame(capture);
    // The top band owns the others, so destroying it ends them all.
    HWND top = frame_band(nullptr, f.left - f.t, f.top - f.t, f.width + 2 * f.t, f.t, f.t, false);
    if (top == nullptr) return nullptr;
    frame_band(top, f.left - f.t, f.top, f.t, f.height, f.t, false);
    frame_band(top, f.left + f.width, f.top, f.t, f.height, f.t, false);
    frame_band(top, f.left - f.t, f.top + f.height, f.width + 2 * f.t, f.t, f.t, false);
    return top;
}

}  // namespace tavrin::recording
