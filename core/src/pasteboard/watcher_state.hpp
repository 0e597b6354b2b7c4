// State shared by the clipboard watcher window's thread and the threads that use the watcher:
// the "clipboard changed" flag the poll thread waits on, the write requests in flight, and
// whether the owner has asked the window to close. Plain C++; the window itself is Windows code.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tavrin {

class WatcherShared {
public:
    // A clipboard change: sets the flag and wakes every waiter (after releasing the lock).
    void flag_change();

    // Returns once a change is flagged or `timeout` has passed, and clears the flag either way.
    // Any number of changes since the last wait end one wait at once.
    void wait_for_change(std::chrono::milliseconds timeout);

    // Write requests: the window acts only on an address a thread of this process added and
    // still has in flight; anything else that arrives with the message is ignored.
    void add_request(const void* request);
    void remove_request(const void* request);
    // True once for an added request, which is then no longer in flight.
    bool take_request(const void* request);

    // What the watcher's thread made beside its window, set before it reports the window: the
    // window reads open the clipboard with (0: none could be made), and whether the system tells the
    // watcher window of each change.
    void set_made(std::uintptr_t reader_window, bool listening) {
        reader_window_ = reader_window;
        listening_ = listening;
    }
    std::uintptr_t reader_window() const { return reader_window_; }
    bool listening() const { return listening_; }

    // Set by the owner right before it posts the close message; a close message that arrives
    // without it did not come from the owner.
    void begin_closing() { closing_.store(true); }
    bool closing() const { return closing_.load(); }

private:
    std::mutex mutex_;  // guards changed_ only
    std::condition_variable cv_;
    bool changed_ = false;

    std::mutex requests_mutex_;
    std::vector<const void*> requests_;  // guarded by requests_mutex_

    std::atomic<bool> closing_{false};
    // Written once before the window is handed over (WindowHandoff), read after.
    std::uintptr_t reader_window_ = 0;
    bool listening_ = false;
};

// Hands the watcher window from its new thread to the thread that started it. The starter waits
// as long as it takes: the thread always reports, and on a busy machine (many programs starting at
// sign-in) the first window of a process can take far longer than usual.
class WindowHandoff {
public:
    // Reports the window (0: none could be made). False when a window was reported already.
    bool report(std::uintptr_t window);

    // The reported window, once there is one.
    std::uintptr_t await();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool reported_ = false;
    std::uintptr_t window_ = 0;
};

}  // namespace tavrin
