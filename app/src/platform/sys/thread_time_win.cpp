#include <windows.h>

#include <memory>

#include "base/handles_win.hpp"
#include "platform/sys/thread_time.hpp"

namespace tavrin {

namespace {

std::int64_t hundred_ns(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

ThreadTime this_thread_time() {
    // GetCurrentThread() names whichever thread calls: a handle of this one for the others to read.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own,
                         THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
        return [] { return std::int64_t{0}; };
    auto thread = std::make_shared<KernelHandle>(own);
    return [thread] {
        FILETIME created{}, ended{}, kernel{}, user{};
        if (!GetThreadTimes(thread->get(), &created, &ended, &kernel, &user)) return std::int64_t{0};
        return (hundred_ns(kernel) + hundred_ns(user)) / 10;
    };
}

}  // namespace tavrin
