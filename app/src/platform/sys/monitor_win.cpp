/*
 * Finds the monitor for a point or a window and reads its areas and its DPI in two separate
 * queries, each with its own fallback, so one can fail without spoiling the other.
 */
#include "platform/sys/monitor_win.hpp"

#include <shellscalingapi.h>

#include "base/geometry_win.hpp"

namespace tavrin {

namespace {

Monitor monitor_facts(HMONITOR handle) {
    Monitor m;
    MONITORINFO info{};
    // GetMonitorInfoW refuses a structure whose cbSize isn't set.
    info.cbSize = sizeof(info);
    if (handle != nullptr && GetMonitorInfoW(handle, &info)) {
        m.area = from_rect(info.rcMonitor);
        m.work = from_rect(info.rcWork);
    } else {
        m.area = PixelRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        m.work = m.area;
    }
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // On failure m.dpi keeps its 0, and scale_for_dpi is asked with that.
    if (handle != nullptr && SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) m.dpi = dpi_x;
    m.scale = scale_for_dpi(m.dpi);
    return m;
}

}  // namespace

Monitor monitor_at(PixelPoint point) {
    return monitor_facts(MonitorFromPoint(to_point(point), MONITOR_DEFAULTTONEAREST));
}

Monitor monitor_of_window(HWND window) { return monitor_facts(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)); }

}  // namespace tavrin
