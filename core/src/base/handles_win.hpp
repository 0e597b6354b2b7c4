// Owners of kernel handles (processes, threads, files, mutexes), file searches and loaded libraries.
// The other owners of the family: handles_com_win.hpp (COM), handles_gdi_win.hpp (GDI) and
// handles_clipboard_win.hpp (global memory, the clipboard, windows). Each releases what it holds when
// it goes; none can be copied. Any thread.
#pragma once

#include <windows.h>

#include "base/owned.hpp"

namespace tavrin {

// Closed with CloseHandle. Both null and INVALID_HANDLE_VALUE count as empty, since Windows calls
// differ in which one they fail with.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle null() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
using KernelHandle = Owned<KernelHandleTraits>;

// A search started with FindFirstFileExW, which fails with INVALID_HANDLE_VALUE.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle null() { return INVALID_HANDLE_VALUE; }
    static bool valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(Handle h) { FindClose(h); }
};
using FindHandle = Owned<FindHandleTraits>;

// A library loaded with LoadLibraryExW.
struct LibraryTraits {
    using Handle = HMODULE;
    static Handle null() { return nullptr; }
    static void close(Handle module) { FreeLibrary(module); }
};

class Library : public Owned<LibraryTraits> {
public:
    using Owned<LibraryTraits>::Owned;

    // The exported function `name` as a pointer of type Fn; null when it is missing.
    template <class Fn>
    Fn function(const char* name) const {
        if (get() == nullptr) return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(get(), name)));
    }
};

}  // namespace tavrin
