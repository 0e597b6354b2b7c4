// An owned POSIX file descriptor (host builds only).
#pragma once

#include <unistd.h>

#include "base/owned.hpp"

namespace tavrin {

struct FdClose {
    using Handle = int;
    static Handle null() { return -1; }
    static bool valid(Handle fd) { return fd >= 0; }
    static void close(Handle fd) { ::close(fd); }
};
using FdOwner = Owned<FdClose>;

}  // namespace tavrin
