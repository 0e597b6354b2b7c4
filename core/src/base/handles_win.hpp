// Owners of kernel handles (processes, threads, files, mutexes) and of file searches. Any thread.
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

}  // namespace tavrin
