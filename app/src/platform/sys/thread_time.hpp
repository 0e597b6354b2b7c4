// The processor time one thread has used, as the operating system counts it: the work that thread
// did, whatever else the machine was busy with meanwhile. Windows counts it at each tick of its
// clock (about 16 ms; Wine reads Linux's, 10 ms), so a span shorter than a few ticks is not measured.
// Made on the thread it measures; read from any thread.
#pragma once

#include <cstdint>
#include <functional>

namespace tavrin {

// Microseconds of processor time (user and kernel) of the thread that called this_thread_time(), as
// often as it is read while that thread runs; 0 when it can't be read (after the thread's end, it
// may be).
using ThreadTime = std::function<std::int64_t()>;
ThreadTime this_thread_time();

}  // namespace tavrin
