// Heap payloads that travel in lParam of the shell window's private messages. Any process can
// find the window and post those messages, so the shell only touches an lParam that this process
// handed over itself, and frees only what it was given.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tavrin {

// Posted boxes (a notice, a thumbnail request): ownership travels with the message.
template <class T>
class PostedPayloads {
public:
    // Keeps the box and returns the lParam to post. When posting fails the poster calls `take`
    // with the same value to get the box back.
    std::uintptr_t hand_over(std::unique_ptr<T> box) {
        const auto key = reinterpret_cast<std::uintptr_t>(box.get());
        if (key == 0) return 0;
        std::lock_guard lock(mutex_);
        boxes_[key] = std::move(box);
        return key;
    }

    // The box posted with this lParam, once; null for anything this process did not hand over.
    std::unique_ptr<T> take(std::uintptr_t lparam) {
        std::lock_guard lock(mutex_);
        const auto it = boxes_.find(lparam);
        if (it == boxes_.end()) return nullptr;
        std::unique_ptr<T> box = std::move(it->second);
        boxes_.erase(it);
        return box;
    }

    // Whether the box handed over with this key still waits to be taken.
    bool holds(std::uintptr_t key) const {
        std::lock_guard lock(mutex_);
        return boxes_.count(key) != 0;
    }

    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return boxes_.size();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uintptr_t, std::unique_ptr<T>> boxes_;
};

// Records that a sender keeps in its own frame while a sent message is handled (the clipboard
// write): the handler may use an lParam only while its lease is alive.
template <class T>
class LentPayloads {
public:
    class Lease {
    public:
        Lease(LentPayloads& owner, T& record) : owner_(&owner), key_(reinterpret_cast<std::uintptr_t>(&record)) {
            std::lock_guard lock(owner_->mutex_);
            owner_->lent_.insert(key_);
        }
        ~Lease() {
            std::lock_guard lock(owner_->mutex_);
            owner_->lent_.erase(key_);
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::uintptr_t lparam() const { return key_; }

    private:
        LentPayloads* owner_;
        std::uintptr_t key_;
    };

    // The record behind this lParam while it is lent; null otherwise.
    T* find(std::uintptr_t lparam) const {
        std::lock_guard lock(mutex_);
        return lent_.count(lparam) != 0 ? reinterpret_cast<T*>(lparam) : nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::uintptr_t> lent_;
};

}  // namespace tavrin
