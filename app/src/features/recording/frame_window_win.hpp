// The red frame around a recording's area, shown on the recording thread while it records. Click-
// through, never activated, and left out of what is captured. The inside is a colour key; a build
// with TAVRIN_TEST_BACKENDS draws four bands instead, since Wine draws the key black over what is
// being recorded.
#pragma once

#include <windows.h>

#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

// Null when the window can't be made; the recording goes on without it.
HWND show_frame_window(const CaptureRect& capture);

// Dispatches every message waiting for the calling thread (the frame window's), once a pass of the
// capture loop. An empty queue is seen without PeekMessageW: under Wine an empty PeekMessageW is
// several wineserver round trips and a yield of the processor, which on a busy two-core machine
// took about half of each 16.7 ms slot of a 60 fps recording.
void dispatch_waiting_messages();

}  // namespace tavrin::recording
