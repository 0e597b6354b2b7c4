// A running shell thread on a Core of its own, with a scratch data and cache folder. The quit
// step reports to the test instead of ending the process. Also a Notepad to paste into.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/env.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_hooks_win.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/process_end_win.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/shared/core.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"

namespace tavrin::testing {

template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the notification area holds the shell's icon: modifying an icon that isn't there fails.
inline bool tray_icon_present(HWND shell) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = shell;
    data.uID = kTrayIconUid;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

inline void put_text_on_clipboard(const std::wstring& text) {
    ASSERT_TRUE(wait_until([] { return OpenClipboard(nullptr) != FALSE; }));
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
    CloseClipboard();
}

struct FoundWindow {
    DWORD process;
    HWND hwnd;
};

inline HWND top_window_of(DWORD process) {
    FoundWindow found{process, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<FoundWindow*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == f.process && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == nullptr) {
                f.hwnd = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.hwnd;
}

inline std::wstring text_of(HWND hwnd) {
    wchar_t buffer[256] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

// A key held down through SendInput until release() or the end of the scope.
class HeldKey {
public:
    explicit HeldKey(WORD vk) : vk_(vk) { send(0); }
    ~HeldKey() { release(); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    void release() {
        if (!held_) return;
        held_ = false;
        send(KEYEVENTF_KEYUP);
    }

private:
    void send(DWORD flags) const {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk_;
        input.ki.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
    }
    WORD vk_;
    bool held_ = true;
};

// Notepad in a process of its own, ended with the test: a window of another application.
class Notepad {
public:
    Notepad() {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(system) + L"\\notepad.exe\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = KernelHandle(info.hProcess);
            KernelHandle thread(info.hThread);
            WaitForInputIdle(process_.get(), 10000);
            wait_until([&] { return (window_ = top_window_of(info.dwProcessId)) != nullptr; }, std::chrono::seconds(10));
            if (window_ != nullptr) edit_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
        }
    }
    ~Notepad() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;
    HWND window() const { return window_; }
    HWND edit() const { return edit_; }

    // Brings the window to the front and waits until it is there.
    bool to_front() const {
        SetForegroundWindow(window_);
        return wait_until([&] { return GetForegroundWindow() == window_; });
    }

private:
    KernelHandle process_;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

class ShellThread : public ::testing::Test {
protected:
    enum class Engine { Fixture, Windows, None };

    // Engine::Windows works on the Windows clipboard; Engine::None is a client without an engine
    // that does not use the test pasteboard (for clipboard writes that need no history). The
    // engine's events go to `on_event`, or nowhere.
    void start(Engine kind, Prefs prefs = Prefs{}, EngineEventHandler on_event = {}) {
        folders_.emplace("shell");
        dir_ = folders_->root();
        Result<EngineClient, std::string> client = EngineClient{};
        if (kind != Engine::None)
            client = start_engine(folders_->data(), kind == Engine::Fixture, std::move(on_event));
        ASSERT_TRUE(client.ok()) << client.error();
        CoreAndEvents made = make_core(std::move(client).value(), std::move(prefs), folders_->data());
        core_ = std::move(made.core);
        events_ = std::move(made.events);

        auto [report_tx, report_rx] = make_channel<std::monostate>();
        ShellHooks hooks;
        hooks.end_process = [this](bool gui_stopped) {
            // Whether the icon is still there at the moment the process would end.
            icon_at_exit_ = tray_icon_present(shell_) ? 1 : 0;
            exit_code_ = gui_stopped ? 0 : kEndCutShortExitCode;
            PostQuitMessage(0);  // the real step ends the process; here the thread ends instead
        };
        hooks.tray_icon_added = [this](bool added) { icon_added_ = added ? 1 : 0; };
        thread_ = std::thread(shell_thread_run, std::move(report_tx), core_, false, std::move(hooks));
        ASSERT_EQ(report_rx.recv_for(std::chrono::seconds(5)), RecvStatus::Received);
        shell_ = reinterpret_cast<HWND>(core_->shell.load());
        ASSERT_NE(shell_, nullptr);
    }

    // Ends the shell thread (WM_CLOSE quits, which here ends the thread) and waits for it.
    void stop() {
        if (thread_.joinable()) {
            // After a start whose report came too late the handle is unknown here: the thread puts
            // its window in Core once it made it (for at most a minute; a thread without a window ends).
            HWND window = shell_;
            for (int i = 0; window == nullptr && core_ != nullptr && i < 6000; ++i) {
                window = reinterpret_cast<HWND>(core_->shell.load());
                if (window == nullptr) Sleep(10);
            }
            if (window != nullptr && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
            thread_.join();
        }
        shell_ = nullptr;
    }

    void TearDown() override {
        stop();
        core_.reset();
        folders_.reset();
    }

    std::string app_log() const { return read_file(dir_ / "cache" / "Logs" / "app.log"); }

    // The next event of one kind within the time limit, skipping the others.
    template <class Kind>
    std::optional<Kind> next_event(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::optional<UiEvent> event;
            if (events_.recv_for(std::chrono::milliseconds(50), &event) != RecvStatus::Received) continue;
            if (const auto* kind = std::get_if<Kind>(&*event)) return *kind;
        }
        return std::nullopt;
    }

    // Returns once the shell has handled everything posted to it before: its messages come in order,
    // so once this notice is taken. Not "no notice pending": a notice posted as an earlier shell
    // window closed is never taken, and would hold every later sync of the process.
    void sync() {
        const std::uintptr_t key = post_notice(*core_, "sync", "sync", notice_action::None{});
        ASSERT_NE(key, 0u);
        ASSERT_TRUE(wait_until([key] { return !posted_notices().holds(key); }));
    }

    std::vector<ClipItem> items() {
        auto list = history_list(core_->engine);
        EXPECT_TRUE(list.ok());
        return list.ok() ? list->items : std::vector<ClipItem>{};
    }

    void copy_fixture_text(const std::string& text) {
        auto added = fixture_copy_and_poll(core_->engine, "Notes", {}, text, std::nullopt);
        ASSERT_TRUE(added.ok() && *added);
    }

    std::optional<ScratchAppFolders> folders_;
    std::filesystem::path dir_;  // the folders' root
    std::shared_ptr<Core> core_;
    UiEventReceiver events_;
    std::thread thread_;
    HWND shell_ = nullptr;
    std::atomic<int> exit_code_{-1};
    std::atomic<int> icon_added_{-1};
    std::atomic<int> icon_at_exit_{-1};
};

}  // namespace tavrin::testing
