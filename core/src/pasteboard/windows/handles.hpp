// Owners of the Win32 handles the clipboard code takes: global memory blocks, a lock on one, an
// open clipboard, a process handle and a window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <utility>

namespace tavrin {

// A movable global memory block that is freed unless ownership passed to Windows.
class GlobalBlock {
public:
    GlobalBlock() = default;
    explicit GlobalBlock(HGLOBAL block) : block_(block) {}
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    GlobalBlock(GlobalBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~GlobalBlock() {
        if (block_ != nullptr) GlobalFree(block_);
    }

    HGLOBAL get() const { return block_; }
    // Windows owns the block from now on (SetClipboardData took it).
    HGLOBAL release() { return std::exchange(block_, nullptr); }

private:
    HGLOBAL block_ = nullptr;
};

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

// A kernel handle closed with CloseHandle.
class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : handle_(handle) {}
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A window destroyed when its owner goes, unless it is already gone. Only for the thread that
// created the window.
class WindowOwner {
public:
    explicit WindowOwner(HWND hwnd) : hwnd_(hwnd) {}
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() {
        if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }

    HWND get() const { return hwnd_; }

private:
    HWND hwnd_;
};

}  // namespace tavrin
