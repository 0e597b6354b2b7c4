// The frame the program ships: one window, its inside a colour key.
#include "features/recording/frame_window_win.hpp"

namespace tavrin::recording {

HWND show_frame_window(const CaptureRect& capture) {
    const FrameOutline f = prepare_frame(capture);
    return frame_band(nullptr, f.left - f.t, f.top - f.t, f.width + 2 * f.t, f.height + 2 * f.t, f.t, true);
}

}  // namespace tavrin::recording
