// One owner for a handle of any kind: the traits say what an empty handle is and how to give one
// back, the owner gives it back when it goes. Move-only. Any thread the handle allows.
//
//   struct IconClose {
//       using Handle = HICON;
//       static Handle null() { return nullptr; }
//       static void close(Handle h) { DestroyIcon(h); }
//   };
//   using IconOwner = Owned<IconClose>;
//
// A traits type may also say which handles need closing, `static bool valid(Handle)`, when more
// than one value means "none" (kernel handles fail with null or INVALID_HANDLE_VALUE); without it
// every handle but null() is closed.
#pragma once

#include <utility>

namespace tavrin {

template <class Traits>
class Owned {
public:
    using Handle = typename Traits::Handle;

    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Traits::null())) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::null());
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return is_valid(handle_); }
    explicit operator bool() const { return valid(); }

    // For a call that hands the handle back through an out-parameter; drops what was held.
    Handle* put() {
        reset();
        return &handle_;
    }
    // Closes what is held, if anything, and holds `handle` instead.
    void reset(Handle handle = Traits::null()) {
        if (is_valid(handle_)) Traits::close(handle_);
        handle_ = handle;
    }
    // The handle is the caller's (or the system's) from now on.
    Handle release() { return std::exchange(handle_, Traits::null()); }

private:
    static bool is_valid(Handle handle) {
        if constexpr (requires { Traits::valid(handle); }) {
            return Traits::valid(handle);
        } else {
            return handle != Traits::null();
        }
    }

    Handle handle_ = Traits::null();
};

}  // namespace tavrin
