#include "pasteboard/windows/watcher.hpp"

#include <fmt/format.h>

#include "base/handles_clipboard_win.hpp"
#include "base/os_error.hpp"
#include "base/posted_messages_win.hpp"
#include "base/start_thread.hpp"
#include "pasteboard/system.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {

namespace {

EngineError watcher_not_running() {
    return engine_error(error_code::pasteboard, "The clipboard watcher isn't running");
}

EngineError watcher_window_failed() {
    return engine_error(error_code::pasteboard, "The clipboard watcher's window couldn't be made");
}

WatcherShared* watcher_of(HWND hwnd) {
    return reinterpret_cast<WatcherShared*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HWND create_message_window(const wchar_t* class_name, WNDPROC procedure) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = module;
    window_class.lpszClassName = class_name;
    // Fails harmlessly when an earlier watcher of this process registered the class.
    RegisterClassW(&window_class);
    return CreateWindowExW(0, class_name, class_name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
}

// Ends only on the quit message that follows the owner's close: any process can post WM_QUIT to the
// window or the thread, and ending on it would leave the engine without its writer and listener.
void run_message_loop(const WatcherShared& watcher) {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) return;
        if (got == 0) {
            if (watcher.closing()) return;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Body of "clip-clipboard". Its reference keeps the shared state (whose address the window
// holds) alive until the window is gone.
void clip_clipboard_thread_main(std::shared_ptr<WindowHandoff> handoff, std::shared_ptr<WatcherShared> watcher) {
    // Any process can find the window and post to it: a system message it posts never carries a
    // pointer that DefWindowProcW would read.
    const MessageHook posted_pointers = filter_posted_pointers();
    WindowOwner window(create_message_window(watcher_class_name, watcher_window_proc));
    // Reads open the clipboard with a window of their own, never the one that writes: under Wine an
    // open with the window that holds it open already would succeed in the middle of a write. It lives
    // on this thread, whose loop filters what is posted to it, until the watcher ends.
    const WindowOwner reader(create_message_window(reader_class_name, DefWindowProcW));
    if (window.get() == nullptr || reader.get() == nullptr) {
        handoff->report(0);
        return;
    }
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(watcher.get()));
    const bool listening = AddClipboardFormatListener(window.get()) != FALSE;
    watcher->set_made(reinterpret_cast<std::uintptr_t>(reader.get()), listening);
    handoff->report(reinterpret_cast<std::uintptr_t>(window.get()));
    run_message_loop(*watcher);
}

// Whether `hwnd` is a window of this process: a stale handle may since name another program's window.
bool is_own_window(HWND hwnd) {
    DWORD process_id = 0;
    return GetWindowThreadProcessId(hwnd, &process_id) != 0 && process_id == GetCurrentProcessId();
}

}  // namespace

LRESULT CALLBACK watcher_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLIPBOARDUPDATE:
        if (WatcherShared* watcher = watcher_of(hwnd)) watcher->flag_change();
        return 0;
    case watcher_write_message: {
        // Any process can find this window and send the message: only a request that a thread of
        // this process registered and still waits for is ever dereferenced.
        auto* request = reinterpret_cast<ClipboardWriteRequest*>(lparam);
        WatcherShared* watcher = watcher_of(hwnd);
        if (watcher != nullptr && watcher->take_request(request))
            request->result = write_clipboard_entries(hwnd, *request->entries);
        return 0;
    }
    case WM_CLOSE:
        // Only the owner's close counts; anyone else's would silently end the watching.
        if (WatcherShared* watcher = watcher_of(hwnd); watcher != nullptr && watcher->closing()) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // The window is destroyed only on the owner's close (or when the thread ends after it); a
        // WM_DESTROY posted from outside must not stop the listening.
        if (WatcherShared* watcher = watcher_of(hwnd); watcher != nullptr && !watcher->closing()) return 0;
        RemoveClipboardFormatListener(hwnd);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

Result<std::uint64_t, PasteboardWriteError> send_write_request(HWND hwnd, WatcherShared& watcher,
                                                               const std::vector<ClipboardEntry>& entries) {
    if (watcher.closing() || !is_own_window(hwnd)) return err(watcher_not_running());
    ClipboardWriteRequest request;
    request.entries = &entries;
    watcher.add_request(&request);
    SendMessageW(hwnd, watcher_write_message, 0, reinterpret_cast<LPARAM>(&request));
    watcher.remove_request(&request);
    if (!request.result) return err(watcher_not_running());
    return std::move(*request.result);
}

Result<std::unique_ptr<WindowsPasteboard>, EngineError> start_watcher() {
    auto watcher = std::make_shared<WatcherShared>();
    auto handoff = std::make_shared<WindowHandoff>();
    auto started =
        start_detached_thread("clip-clipboard", [handoff, watcher] { clip_clipboard_thread_main(handoff, watcher); });
    if (!started) {
        return err(engine_error(error_code::pasteboard, fmt::format("The clipboard watcher couldn't start: {}",
                                                                     error_code_text(started.error()))));
    }
    const std::uintptr_t window = handoff->await();
    if (window == 0) return err(watcher_window_failed());
    return std::make_unique<WindowsPasteboard>(std::move(watcher), reinterpret_cast<HWND>(window));
}

Result<std::shared_ptr<Pasteboard>, EngineError> start_windows_pasteboard() {
    Result<std::unique_ptr<WindowsPasteboard>, EngineError> started = start_watcher();
    if (!started) return err(std::move(started.error()));
    return std::shared_ptr<Pasteboard>(std::move(started).value());
}

WindowsPasteboard::~WindowsPasteboard() {
    watcher_->begin_closing();
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

std::uint64_t WindowsPasteboard::change_count() { return windows_change_count(); }

PasteboardCapture WindowsPasteboard::read(bool skip_concealed) {
    std::unique_lock<std::mutex> lock(pictures_mutex_, std::try_to_lock);
    const MarkKey key = mark_key();
    ClipboardReading with;
    with.owner = reinterpret_cast<HWND>(watcher_->reader_window());
    with.formats = &formats_;
    with.own_mark = &key;
    with.pictures = lock.owns_lock() ? &pictures_ : nullptr;
    return windows_read(skip_concealed, with);
}

Result<std::uint64_t, PasteboardWriteError> WindowsPasteboard::write(const ClipContent& content) {
    const std::vector<ClipboardEntry> entries = engine_entries_for_content(content, mark_key());
    return send_write_request(hwnd_, *watcher_, entries);
}

std::string WindowsPasteboard::source_app() { return windows_source_app(&source_app_); }

PasteboardSession WindowsPasteboard::session() { return windows_clipboard_session(); }

void WindowsPasteboard::wait(std::chrono::milliseconds timeout) { watcher_->wait_for_change(timeout); }

bool WindowsPasteboard::wakes_on_change() { return watcher_->listening(); }

void WindowsPasteboard::wake() { watcher_->flag_change(); }

}  // namespace tavrin
