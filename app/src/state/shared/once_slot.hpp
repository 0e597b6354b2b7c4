// A slot that takes the first value it is given and keeps it unchanged: readers on any thread
// need no lock, since the value never changes once it is visible.
#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace tavrin {

template <class T>
class OnceSlot {
public:
    OnceSlot() = default;
    OnceSlot(const OnceSlot&) = delete;
    OnceSlot& operator=(const OnceSlot&) = delete;

    // False, and the value dropped, when the slot was filled (or is being filled) before.
    bool fill(T value) {
        int expected = kEmpty;
        if (!state_.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) return false;
        value_.emplace(std::move(value));
        state_.store(kFull, std::memory_order_release);
        return true;
    }

    // nullptr until the value is complete.
    const T* get() const { return state_.load(std::memory_order_acquire) == kFull ? &*value_ : nullptr; }
    bool filled() const { return get() != nullptr; }

private:
    static constexpr int kEmpty = 0;
    static constexpr int kFilling = 1;
    static constexpr int kFull = 2;

    std::atomic<int> state_{kEmpty};
    std::optional<T> value_;
};

}  // namespace tavrin
