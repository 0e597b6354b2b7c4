/*
 * Passes signals between threads through mutex-guarded state. A change flag is raised by one
 * thread and consumed by a wait, a list holds the addresses of requests in flight, and a one-time
 * handoff blocks its receiver until a window value is reported. Flag and list have separate
 * mutexes, so neither holds up the other.
 */
#include "pasteboard/watcher_state.hpp"

#include <algorithm>

namespace tavrin {

namespace {

// Far enough out that the deadline arithmetic of the clock can't overflow.
constexpr std::chrono::milliseconds longest_bounded_wait = std::chrono::hours(24 * 365 * 100);

}  // namespace

void WatcherShared::flag_change() {
    {
        std::lock_guard lock(mutex_);
        changed_ = true;
    }
    cv_.notify_all();
}

void WatcherShared::wait_for_change(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (timeout >= longest_bounded_wait) {
        cv_.wait(lock, [this] { return changed_; });
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        cv_.wait_until(lock, deadline, [this] { return changed_; });
    }
    // Cleared under the lock, so a change flagged after this wait stays set for the next; with
    // several waiters, the first to run consumes it.
    changed_ = false;
}

void WatcherShared::add_request(const void* request) {
    std::lock_guard lock(requests_mutex_);
    requests_.push_back(request);
}

void WatcherShared::remove_request(const void* request) {
    std::lock_guard lock(requests_mutex_);
    auto it = std::find(requests_.begin(), requests_.end(), request);
    // Absent when take_request already removed it.
    if (it != requests_.end()) requests_.erase(it);
}

bool WatcherShared::take_request(const void* request) {
    if (request == nullptr) return false;
    std::lock_guard lock(requests_mutex_);
    // Compares addresses only; the pointer is never dereferenced.
    auto it = std::find(requests_.begin(), requests_.end(), request);
    if (it == requests_.end()) return false;
    requests_.erase(it);
    return true;
}

bool WindowHandoff::report(std::uintptr_t window) {
    {
        std::lock_guard lock(mutex_);
        // The first report stands, even one of 0, which is why reported_ is separate from window_.
        if (reported_) return false;
        reported_ = true;
        window_ = window;
    }
    cv_.notify_all();
    return true;
}

std::uintptr_t WindowHandoff::await() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return reported_; });
    return window_;
}

}  // namespace tavrin
