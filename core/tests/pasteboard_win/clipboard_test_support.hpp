// Helpers for the tests on the real clipboard: copying like another program would (from a thread
// of its own, with plain Win32 calls), reading formats back, pictures and an engine event log.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/picture.hpp"
#include "base/text.hpp"

namespace tavrin::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline UINT format_id(std::string_view name) {
    const std::wstring wide = utf8_to_wide(name);
    return RegisterClipboardFormatW(wide.c_str());
}

struct Format {
    UINT id;
    std::string data;
};

inline bool open_clipboard_patiently(HWND owner) {
    for (int i = 0; i < 200; ++i) {
        if (OpenClipboard(owner)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Runs `work` with the clipboard open for a window of the calling thread, as programs do. (Under
// Wine two threads that both open it without a window are not kept apart.)
inline bool with_open_clipboard(const std::function<void(HWND)>& work) {
    HWND window = CreateWindowExW(0, L"STATIC", L"test clipboard user", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return false;
    const bool opened = open_clipboard_patiently(window);
    if (opened) {
        work(window);
        CloseClipboard();
    }
    DestroyWindow(window);
    return opened;
}

// Puts the formats on the clipboard the way another program does, from a thread of its own.
inline void copy_from_other_thread(const std::vector<Format>& formats) {
    std::string failure;
    std::thread other([&] {
        const bool opened = with_open_clipboard([&](HWND) {
            if (!EmptyClipboard()) failure = "EmptyClipboard failed with error " + std::to_string(GetLastError());
            for (const Format& f : formats) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f.data.empty() ? 1 : f.data.size());
                void* p = GlobalLock(block);
                if (!f.data.empty()) std::memcpy(p, f.data.data(), f.data.size());
                GlobalUnlock(block);
                if (SetClipboardData(f.id, block) == nullptr) {
                    failure += " SetClipboardData(" + std::to_string(f.id) + ") failed with error " +
                               std::to_string(GetLastError());
                    GlobalFree(block);
                }
            }
        });
        if (!opened) failure = "the clipboard could not be opened";
    });
    other.join();
    ASSERT_EQ(failure, "") << "the test could not put its formats on the clipboard";
}

inline void empty_clipboard() { copy_from_other_thread({}); }

// The bytes of one format as they are on the clipboard now; none when it is absent.
inline std::optional<std::string> clipboard_bytes(UINT format) {
    std::optional<std::string> out;
    with_open_clipboard([&](HWND) {
        if (HANDLE data = GetClipboardData(format)) {
            if (const void* p = GlobalLock(data)) {
                out = std::string(static_cast<const char*>(p), GlobalSize(data));
                GlobalUnlock(data);
            }
        }
    });
    return out;
}

// Another program keeping the clipboard open, from a thread and window of its own, until it goes.
class ClipboardHolder {
public:
    ClipboardHolder() {
        thread_ = std::thread([this] {
            HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
            const bool opened = window != nullptr && open_clipboard_patiently(window);
            {
                std::lock_guard lock(mutex_);
                opened_ = opened;
                started_ = true;
            }
            cv_.notify_all();
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return release_; });
            if (opened) CloseClipboard();
            if (window != nullptr) DestroyWindow(window);
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return started_; });
    }
    ~ClipboardHolder() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    bool holding() {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool started_ = false, opened_ = false, release_ = false;
    std::thread thread_;
};

// Another program that owns the clipboard with delayed rendering: it lists its formats without data
// and renders each one when a reader asks for it (WM_RENDERFORMAT), except the formats in `refused`,
// which it fails to render, as a program that has lost the data or crashes in its renderer does.
class DelayedRenderingOwner {
public:
    DelayedRenderingOwner(std::vector<Format> formats, std::vector<UINT> refused)
        : formats_(std::move(formats)), refused_(std::move(refused)) {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return started_; });
    }
    ~DelayedRenderingOwner() {
        if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    DelayedRenderingOwner(const DelayedRenderingOwner&) = delete;
    DelayedRenderingOwner& operator=(const DelayedRenderingOwner&) = delete;

    // Empty when the formats were put on the clipboard.
    std::string failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    // How often a reader asked for a format to be rendered.
    int render_requests(UINT format) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (UINT asked : asked_) n += asked == format ? 1 : 0;
        return n;
    }

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<DelayedRenderingOwner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && message == WM_RENDERFORMAT) {
            self->render(static_cast<UINT>(wparam));
            return 0;
        }
        if (message == WM_RENDERALLFORMATS) return 0;  // the formats go with the window
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    void render(UINT format) {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(format);
        }
        if (std::find(refused_.begin(), refused_.end(), format) != refused_.end()) return;
        for (const Format& f : formats_) {
            if (f.id != format) continue;
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f.data.empty() ? 1 : f.data.size());
            if (!f.data.empty()) std::memcpy(GlobalLock(block), f.data.data(), f.data.size());
            if (!f.data.empty()) GlobalUnlock(block);
            if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
            return;
        }
    }

    void run() {
        WNDCLASSW klass{};
        klass.lpfnWndProc = window_proc;
        klass.hInstance = GetModuleHandleW(nullptr);
        klass.lpszClassName = L"TavrinTestDelayedOwner";
        RegisterClassW(&klass);  // fails harmlessly when an earlier owner registered it
        window_ = CreateWindowExW(0, klass.lpszClassName, L"delayed owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  klass.hInstance, nullptr);
        std::string failure;
        if (window_ == nullptr) {
            failure = "no window";
        } else {
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            if (!open_clipboard_patiently(window_)) {
                failure = "the clipboard could not be opened";
            } else {
                if (!EmptyClipboard()) failure = "EmptyClipboard failed";
                for (const Format& f : formats_) {
                    // No data: rendered on request.
                    SetClipboardData(f.id, nullptr);
                }
                CloseClipboard();
            }
        }
        {
            std::lock_guard lock(mutex_);
            failure_ = failure;
            started_ = true;
        }
        cv_.notify_all();
        if (window_ == nullptr) return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    std::vector<Format> formats_;
    std::vector<UINT> refused_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool started_ = false;
    std::string failure_;
    std::vector<UINT> asked_;
    HWND window_ = nullptr;
    std::thread thread_;
};

inline std::string utf16z(std::u16string_view text) {
    std::string out(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    out.append(2, '\0');
    return out;
}

inline std::string png_of(std::uint32_t w, std::uint32_t h, std::vector<unsigned char> rgba) {
    return encode_png(Picture{w, h, std::move(rgba)}).value();
}

inline void put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 32-bit bottom-up BI_RGB DIB; `bgra` holds the rows bottom row first.
inline std::string dib32(std::int32_t w, std::int32_t h, const std::string& bgra) {
    std::string d;
    put32(d, 40);
    put32(d, static_cast<std::uint32_t>(w));
    put32(d, static_cast<std::uint32_t>(h));
    d += std::string("\x01\x00\x20\x00", 4);
    put32(d, 0);
    put32(d, static_cast<std::uint32_t>(bgra.size()));
    put32(d, 2835);
    put32(d, 2835);
    put32(d, 0);
    put32(d, 0);
    return d + bgra;
}

// CF_HDROP: a DROPFILES header and a double-0-terminated list of wide paths.
inline std::string hdrop_of(const std::vector<std::u16string>& paths) {
    std::string d;
    put32(d, 20);  // pFiles
    put32(d, 0);
    put32(d, 0);   // pt
    put32(d, 0);   // fNC
    put32(d, 1);   // fWide
    for (const auto& p : paths) d += utf16z(p);
    d.append(2, '\0');
    return d;
}

// Every event the engine reported, in order; safe to fill from any thread.
class EventLog {
public:
    void add(std::string_view event) {
        {
            std::lock_guard lock(mutex_);
            events_.emplace_back(event);
        }
        cv_.notify_all();
    }

    // Waits until an event equal to `wanted` arrives after position `from`; answers its position.
    std::optional<std::size_t> wait_for(std::string_view wanted, std::size_t from = 0,
                                        std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> found;
        cv_.wait_for(lock, timeout, [&] {
            for (std::size_t i = from; i < events_.size(); ++i) {
                if (events_[i] == wanted) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return events_.size();
    }

    std::vector<std::string> since(std::size_t from) {
        std::lock_guard lock(mutex_);
        if (from >= events_.size()) return {};
        return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

}  // namespace tavrin::testing
