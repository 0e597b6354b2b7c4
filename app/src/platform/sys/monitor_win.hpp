// The monitor a window is placed on, as the windows that place themselves ask it: its area, its
// work area and its scale. Any thread. (Windows only.)
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/geometry.hpp"

namespace tavrin {

struct Monitor {
    PixelRect area;          // the whole monitor, in virtual-screen pixels
    PixelRect work;          // without the taskbar and the bars docked to its edges
    std::uint32_t dpi = 0;   // its effective DPI; 0 when the system didn't say
    double scale = 1.0;      // scale_for_dpi(dpi)
};

// The monitor that holds the point, else the nearest one. When the system can't say, the primary
// screen's size stands for both areas.
Monitor monitor_at(PixelPoint point);

// The same for the monitor that holds the largest part of the window.
Monitor monitor_of_window(HWND window);

}  // namespace tavrin
