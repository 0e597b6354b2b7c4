// The Windows pasteboard: a message-only window on its own thread "clip-clipboard" that listens
// for clipboard changes (waking the poll thread) and performs every clipboard write of the engine.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/picture_scratch.hpp"

#include "pasteboard/formats.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/watcher_state.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {

inline constexpr wchar_t watcher_class_name[] = L"TavrinClipEngineClipboard";
// The reader's window: reads open the clipboard with it. It handles nothing of its own.
inline constexpr wchar_t reader_class_name[] = L"TavrinClipEngineReader";
// Sent with the address of a ClipboardWriteRequest of this process in LPARAM.
inline constexpr UINT watcher_write_message = WM_APP + 1;

// One synchronous write: lives on the sending thread for the duration of the send.
struct ClipboardWriteRequest {
    const std::vector<ClipboardEntry>* entries = nullptr;
    std::optional<Result<std::uint64_t, PasteboardWriteError>> result;  // none: no answer
};

class WindowsPasteboard final : public Pasteboard {
public:
    WindowsPasteboard(std::shared_ptr<WatcherShared> watcher, HWND hwnd)
        : watcher_(std::move(watcher)), hwnd_(hwnd), formats_(known_clipboard_formats()) {}
    WindowsPasteboard(const WindowsPasteboard&) = delete;
    WindowsPasteboard& operator=(const WindowsPasteboard&) = delete;
    // Asks the watcher window to close; does not wait for its thread.
    ~WindowsPasteboard() override;

    std::uint64_t change_count() override;
    PasteboardCapture read(bool skip_concealed) override;
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent& content) override;
    std::string source_app() override;
    void wait(std::chrono::milliseconds timeout) override;
    PasteboardSession session() override;
    bool wakes_on_change() override;
    void wake() override;

    HWND window() const { return hwnd_; }
    WatcherShared& watcher() const { return *watcher_; }

private:
    std::shared_ptr<WatcherShared> watcher_;
    HWND hwnd_;
    // Kept for the reader's life: what every read would otherwise ask the system again.
    const KnownFormats formats_;
    SourceAppCache source_app_;
    // Working memory of DIB conversions, kept between reads. A read that finds another one using it
    // works without it rather than wait.
    std::mutex pictures_mutex_;
    PictureScratch pictures_;
};

// Starts "clip-clipboard" and returns once its window exists, or fails with code "pasteboard".
Result<std::unique_ptr<WindowsPasteboard>, EngineError> start_watcher();

// Sends the entries to the watcher window `hwnd` and answers the sequence number after the write;
// "The clipboard watcher isn't running" when the window is gone.
Result<std::uint64_t, PasteboardWriteError> send_write_request(HWND hwnd, WatcherShared& watcher,
                                                               const std::vector<ClipboardEntry>& entries);

LRESULT CALLBACK watcher_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace tavrin
