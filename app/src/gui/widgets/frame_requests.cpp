#include "gui/widgets/frame_requests.hpp"

#include <algorithm>

namespace tavrin::gui {
namespace {

// GUI thread only; read and cleared by the host after each frame.
FrameRequests g_requests;

}  // namespace

void ask_repaint_after(int ms) {
    ms = std::max(ms, 0);
    if (g_requests.repaint_after_ms < 0 || ms < g_requests.repaint_after_ms) g_requests.repaint_after_ms = ms;
}

void ask_window_drag() { g_requests.start_window_drag = true; }

FrameRequests take_frame_requests() {
    FrameRequests r = g_requests;
    g_requests = FrameRequests{};
    return r;
}

}  // namespace tavrin::gui
