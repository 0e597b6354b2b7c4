// What widgets ask of the host during a frame; the host reads and clears it after the frame.
// GUI thread only.
#pragma once

namespace tavrin::gui {

struct FrameRequests {
    int repaint_after_ms = -1;  // -1: nothing asked
    bool start_window_drag = false;
};
void ask_repaint_after(int ms);
void ask_window_drag();
FrameRequests take_frame_requests();

}  // namespace tavrin::gui
