// Answers a modal dialog that the test shows: a helper thread waits for a visible dialog window
// of this process and acts on it. Should the action not end the dialog, it keeps closing the
// process's dialogs, and after a minute it ends the process: a test can fail but never hang.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace tavrin::testing {

class DialogAnswerer {
public:
    using Action = std::function<void(HWND dialog)>;

    explicit DialogAnswerer(Action action) : worker_([this, action = std::move(action)] { run(action); }) {}
    ~DialogAnswerer() {
        done_ = true;
        worker_.join();
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Whether a dialog was found and acted on.
    bool answered() const { return answered_; }
    std::wstring dialog_title() const { return title_; }
    std::wstring dialog_text() const { return text_; }

private:
    // A visible dialog-class window of this process (a COM object may show it on another thread).
    static HWND find_dialog() {
        HWND found = nullptr;
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(hwnd, &process);
                wchar_t name[64] = {};
                GetClassNameW(hwnd, name, 64);
                if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && std::wstring(name) == L"#32770") {
                    *reinterpret_cast<HWND*>(param) = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static std::wstring window_text(HWND hwnd) {
        wchar_t buffer[512] = {};
        GetWindowTextW(hwnd, buffer, 512);
        return buffer;
    }

    // The texts of the dialog's static children, joined with line breaks (the message box text).
    static std::wstring static_texts(HWND dialog) {
        std::wstring all;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(child, name, 64);
                if (std::wstring(name) == L"Static") {
                    auto& out = *reinterpret_cast<std::wstring*>(param);
                    const std::wstring text = window_text(child);
                    if (!text.empty()) out += text + L"\n";
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        return all;
    }

    void run(const Action& action) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        HWND dialog = nullptr;
        while (!done_ && clock::now() < start + std::chrono::seconds(30) && dialog == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dialog = find_dialog();
        }
        if (dialog != nullptr && !done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it finish setting up
            title_ = window_text(dialog);
            text_ = static_texts(dialog);
            answered_ = true;
            action(dialog);
        }
        // Whatever is still open after a while is closed, so the test returns.
        const auto close_after = clock::now() + std::chrono::seconds(10);
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (clock::now() > start + std::chrono::seconds(60)) {
                std::fputs("DialogAnswerer: the dialog never closed; ending the test process\n", stderr);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            if (clock::now() < close_after && answered_) continue;
            if (HWND left = find_dialog()) PostMessageW(left, WM_CLOSE, 0, 0);
        }
    }

    std::atomic<bool> done_{false};
    std::atomic<bool> answered_{false};
    std::wstring title_;
    std::wstring text_;
    std::thread worker_;
};

}  // namespace tavrin::testing
