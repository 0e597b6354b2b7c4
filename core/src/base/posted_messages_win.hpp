// Posted system messages that carry a pointer. The system fills wParam or lParam of these with an
// address when it sends them; any process may also post them to any of our windows, with any value,
// and a window procedure (DefWindowProcW's included) would read that value as an address. A posted
// one is never genuine: the filter makes it WM_NULL before any loop of the thread dispatches it,
// nested modal loops (menus, dialogs) included. Any thread with windows.
#pragma once

#include <windows.h>

#include "base/owned.hpp"

namespace tavrin {

// The system messages whose wParam or lParam is an address when the system sends them.
bool carries_pointer(UINT message, WPARAM wparam);

struct MessageHookTraits {
    using Handle = HHOOK;
    static Handle null() { return nullptr; }
    static void close(Handle hook) { UnhookWindowsHookEx(hook); }
};
using MessageHook = Owned<MessageHookTraits>;

// Installs the filter for the calling thread until the owner goes (on this thread). Empty when the
// hook can't be installed; the thread then runs without it.
MessageHook filter_posted_pointers();

}  // namespace tavrin
