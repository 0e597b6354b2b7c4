// Owners of the GDI resources a window holds while it paints or grabs (the capture overlay and
// thumbnail, the recorder's test grab): GDI objects (bitmaps, fonts, brushes, pens), memory device
// contexts, a window's device context, and an object selected into a device context for one scope
// (the family's other owners: handles_win.hpp, handles_com_win.hpp,
// handles_clipboard_win.hpp). None can be copied. Any thread.
#pragma once

#include <windows.h>

#include "base/owned.hpp"

namespace tavrin {

// Deleted with DeleteObject.
template <class T>
struct GdiObjectTraits {
    using Handle = T;
    static Handle null() { return nullptr; }
    static void close(Handle object) { DeleteObject(object); }
};
template <class T>
using GdiObject = Owned<GdiObjectTraits<T>>;

using BitmapOwner = GdiObject<HBITMAP>;
using FontOwner = GdiObject<HFONT>;
using BrushOwner = GdiObject<HBRUSH>;
using PenOwner = GdiObject<HPEN>;

// A memory device context (CreateCompatibleDC), deleted with DeleteDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle null() { return nullptr; }
    static void close(Handle dc) { DeleteDC(dc); }
};
using MemoryDc = Owned<MemoryDcTraits>;

// GetDC's device context of a window (null: the screen), given back with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back at the end of the scope,
// so the object is free to be deleted after it.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~Selected() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    // Whether the object went in (SelectObject gave the previous one back).
    explicit operator bool() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace tavrin
