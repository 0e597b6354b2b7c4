// The red frame around a recording's area, shown on the recording thread while it records. Click-
// through, never activated, and left out of what is captured. The inside is a colour key
// (frame_shape_win.cpp); the copy with the test services draws four bands instead
// (test_backends/frame_shape_win.cpp, whose object replaces the shipped one), since Wine draws the key
// black over what is being recorded.
#pragma once

#include <windows.h>

#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

// Null when the window can't be made; the recording goes on without it.
HWND show_frame_window(const CaptureRect& capture);

// What a frame's shape is drawn from: the capture's place and size and the frame's thickness at the
// system's DPI. Registers the frame's window class first (once is enough; again does no harm).
struct FrameOutline {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int t = 0;
};
FrameOutline prepare_frame(const CaptureRect& capture);
// One piece of a frame: a red band at (x, y) of `width` × `height` with a frame `t` thick (owned by
// `owner`, if any), shown. `keyed`: the inside, past the frame's thickness, is a colour key. Null when
// it can't be made.
HWND frame_band(HWND owner, int x, int y, int width, int height, int t, bool keyed);

// Dispatches every message waiting for the calling thread (the frame window's), once a pass of the
// capture loop. An empty queue is seen without PeekMessageW: under Wine an empty PeekMessageW is
// several wineserver round trips and a yield of the processor, which on a busy two-core machine
// took about half of each 16.7 ms slot of a 60 fps recording.
void dispatch_waiting_messages();

}  // namespace tavrin::recording
