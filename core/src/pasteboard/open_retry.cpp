/*
 * Paces a bounded retry loop through two callbacks, without touching a clipboard or clock itself;
 * 5 sleeps of 5 ms and 15 of 20 ms make the full 325 ms.
 */
#include "pasteboard/open_retry.hpp"

namespace tavrin {

std::chrono::milliseconds open_retry_delay(int failures) {
    return std::chrono::milliseconds(failures <= 5 ? 5 : 20);
}

bool open_with_retry(const std::function<bool()>& try_open,
                     const std::function<void(std::chrono::milliseconds)>& sleep) {
    for (int failures = 1; failures <= open_clipboard_attempts; ++failures) {
        if (try_open()) return true;
        sleep(open_retry_delay(failures));
    }
    return false;
}

}  // namespace tavrin
