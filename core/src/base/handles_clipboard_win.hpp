// Owners of the Win32 handles the clipboard code takes: global memory blocks, a lock on one, an
// open clipboard and a window (the family's other owners: handles_win.hpp, handles_com_win.hpp,
// handles_gdi_win.hpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "base/owned.hpp"

namespace tavrin {

// A movable global memory block that is freed unless ownership passed to Windows: release() once
// SetClipboardData took it.
struct GlobalBlockTraits {
    using Handle = HGLOBAL;
    static Handle null() { return nullptr; }
    static void close(Handle block) { GlobalFree(block); }
};
using GlobalBlock = Owned<GlobalBlockTraits>;

// A lock on a global memory block that the caller does not own (clipboard data stays Windows').
class GlobalLockView {
public:
    explicit GlobalLockView(HGLOBAL block) : block_(block) {
        if (block_ == nullptr) return;
        data_ = static_cast<const char*>(GlobalLock(block_));
        if (data_ != nullptr) size_ = GlobalSize(block_);
    }
    GlobalLockView(const GlobalLockView&) = delete;
    GlobalLockView& operator=(const GlobalLockView&) = delete;
    ~GlobalLockView() {
        if (data_ != nullptr) GlobalUnlock(block_);
    }

    bool locked() const { return data_ != nullptr; }
    // The whole block as GlobalSize reports it; empty when the lock failed.
    std::string_view bytes() const { return data_ != nullptr ? std::string_view(data_, size_) : std::string_view(); }
    void* writable() const { return const_cast<char*>(data_); }

private:
    HGLOBAL block_ = nullptr;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The clipboard, opened by a caller and closed when it goes (or earlier through close()).
class OpenClipboardSession {
public:
    OpenClipboardSession() = default;
    explicit OpenClipboardSession(bool opened) : open_(opened) {}
    OpenClipboardSession(const OpenClipboardSession&) = delete;
    OpenClipboardSession& operator=(const OpenClipboardSession&) = delete;
    ~OpenClipboardSession() { close(); }

    bool is_open() const { return open_; }
    void close() {
        if (std::exchange(open_, false)) CloseClipboard();
    }

private:
    bool open_ = false;
};

// A window destroyed when its owner goes, unless it is already gone. Only for the thread that
// created the window.
struct WindowTraits {
    using Handle = HWND;
    static Handle null() { return nullptr; }
    static void close(Handle hwnd) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
};
using WindowOwner = Owned<WindowTraits>;

}  // namespace tavrin
