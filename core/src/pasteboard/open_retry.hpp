// Opening the clipboard while other programs may hold it: a bounded number of attempts with short
// sleeps in between. The schedule is plain C++ so that it runs with a test clock too.
#pragma once

#include <chrono>
#include <functional>

namespace tavrin {

inline constexpr int open_clipboard_attempts = 20;

// The sleep after the `failures`-th failed attempt (counted from 1): 5 ms after each of the first
// 5 failures, 20 ms after each later one, the 20th included.
std::chrono::milliseconds open_retry_delay(int failures);

// Calls `try_open` until it answers true or has failed `open_clipboard_attempts` times, sleeping
// through `sleep` after each failure. A failed open takes 20 calls and 325 ms of sleeping.
bool open_with_retry(const std::function<bool()>& try_open,
                     const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace tavrin
