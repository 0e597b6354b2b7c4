// Pixel geometry to and from Win32's RECT, POINT and SIZE. Any thread.
#pragma once

#include <windows.h>

#include "base/geometry.hpp"

namespace tavrin {

inline RECT to_rect(const PixelRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline PixelRect from_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

inline POINT to_point(const PixelPoint& p) { return POINT{p.x, p.y}; }
inline PixelPoint from_point(const POINT& p) { return {p.x, p.y}; }

inline SIZE to_size(const PixelSize& s) { return SIZE{s.width, s.height}; }
inline PixelSize from_size(const SIZE& s) { return {s.cx, s.cy}; }

}  // namespace tavrin
