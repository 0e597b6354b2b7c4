#include "base/posted_messages_win.hpp"

namespace tavrin {

namespace {

// Not every SDK names the newer ones.
constexpr UINT kDpiChanged = 0x02E0;         // WM_DPICHANGED: lParam RECT*
constexpr UINT kGetDpiScaledSize = 0x02E4;   // WM_GETDPISCALEDSIZE: lParam SIZE*
constexpr UINT kCopyGlobalData = 0x0049;     // WM_COPYGLOBALDATA, the system's own
constexpr WPARAM kDeviceChangeWithData = 0x8000;  // WM_DEVICECHANGE events whose lParam is a header

// A WH_GETMESSAGE hook sees every message a loop of the thread takes from its queue, and only
// those: sent messages never pass through it, so what the system sends stays untouched.
LRESULT CALLBACK posted_pointer_hook(int code, WPARAM removing, LPARAM lparam) {
    if (code == HC_ACTION && lparam != 0) {
        auto* msg = reinterpret_cast<MSG*>(lparam);
        if (carries_pointer(msg->message, msg->wParam)) {
            msg->message = WM_NULL;
            msg->wParam = 0;
            msg->lParam = 0;
        }
    }
    (void)removing;
    return CallNextHookEx(nullptr, code, removing, lparam);
}

}  // namespace

bool carries_pointer(UINT message, WPARAM wparam) {
    switch (message) {
        case WM_CREATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_SETTINGCHANGE:  // WM_WININICHANGE
        case WM_DEVMODECHANGE:
        case WM_GETMINMAXINFO:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case kCopyGlobalData:
        case WM_COPYDATA:
        case WM_NOTIFY:
        case WM_HELP:
        case WM_STYLECHANGING:
        case WM_STYLECHANGED:
        case WM_NCCREATE:
        case WM_NCCALCSIZE:
        case WM_GETDLGCODE:
        case WM_NEXTMENU:
        case WM_SIZING:
        case WM_MOVING:
        case WM_MDICREATE:
        case WM_MDIGETACTIVE:
        case WM_IME_REQUEST:
        case kDpiChanged:
        case kGetDpiScaledSize:
        case WM_PAINTCLIPBOARD:
        case WM_SIZECLIPBOARD:
        case WM_ASKCBFORMATNAME:
            return true;
        case WM_DEVICECHANGE:
            return (wparam & kDeviceChangeWithData) != 0;
        default:
            return false;
    }
}

MessageHook filter_posted_pointers() {
    return MessageHook(SetWindowsHookExW(WH_GETMESSAGE, posted_pointer_hook, nullptr, GetCurrentThreadId()));
}

}  // namespace tavrin
