/*
 * Reads a thread's processor time from its POSIX CPU clock; the clock's id is taken on the calling
 * thread and captured, so other threads can read it later.
 */
#include <pthread.h>
#include <time.h>

#include "platform/sys/thread_time.hpp"

namespace tavrin {

ThreadTime this_thread_time() {
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return [] { return std::int64_t{0}; };
    return [clock] {
        timespec t{};
        if (clock_gettime(clock, &t) != 0) return std::int64_t{0};
        // 2 s and 500,000 ns give 2,000,500.
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
    };
}

}  // namespace tavrin
