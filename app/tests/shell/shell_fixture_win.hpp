// A running shell thread on a Core of its own, with a temporary data and cache folder. The quit
// step reports to the test instead of ending the process.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/env.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "core/core.hpp"
#include "engine/history_list.hpp"
#include "folders/folders.hpp"
#include "shell/shell_state_win.hpp"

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

class ShellThread : public ::testing::Test {
protected:
    enum class Engine { Fixture, Windows, None };

    // Engine::Windows works on the Windows clipboard; Engine::None is a client without an engine
    // that does not use the test pasteboard (for clipboard writes that need no history).
    void start(Engine kind, Prefs prefs = Prefs{}) {
        dir_ = std::filesystem::temp_directory_path() /
               ("tavrin-shell-" + std::to_string(current_process_id()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        cache_var_.emplace(std::string(kCacheDirVar), path_to_utf8(dir_ / "cache"));
        Result<EngineClient, std::string> client = EngineClient{};
        if (kind != Engine::None) client = start_engine(dir_ / "data", kind == Engine::Fixture, [](std::string_view) {});
        ASSERT_TRUE(client.ok()) << client.error();
        auto [tx, rx] = make_ui_event_channel();
        events_ = std::move(rx);
        core_ = new_core(std::move(client).value(), std::move(prefs), dir_ / "data", std::move(tx), false);

        auto [report_tx, report_rx] = make_channel<std::monostate>();
        ShellHooks hooks;
        hooks.end_process = [this](int code) {
            exit_code_ = code;
            PostQuitMessage(0);  // the real step ends the process; here the thread ends instead
        };
        hooks.tray_icon_added = [this](bool added) { icon_added_ = added ? 1 : 0; };
        thread_ = std::thread(shell_thread_run, std::move(report_tx), core_, false, std::move(hooks));
        ASSERT_EQ(report_rx.recv_for(std::chrono::seconds(5)), RecvStatus::Received);
        shell_ = reinterpret_cast<HWND>(core_->shell.load());
        ASSERT_NE(shell_, nullptr);
    }

    void TearDown() override {
        if (thread_.joinable()) {
            if (shell_ != nullptr && IsWindow(shell_)) PostMessageW(shell_, WM_CLOSE, 0, 0);
            thread_.join();
        }
        core_.reset();
        cache_var_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string app_log() const {
        std::ifstream in(dir_ / "cache" / "Logs" / "app.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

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

    std::vector<ClipItem> items() {
        auto list = history_list(core_->engine);
        EXPECT_TRUE(list.ok());
        return list.ok() ? list->items : std::vector<ClipItem>{};
    }

    void copy_fixture_text(const std::string& text) {
        auto added = fixture_copy_and_poll(core_->engine, "Notes", {}, text, std::nullopt);
        ASSERT_TRUE(added.ok() && *added);
    }

    std::filesystem::path dir_;
    std::optional<ScopedEnvVar> cache_var_;
    std::shared_ptr<Core> core_;
    UiEventReceiver events_;
    std::thread thread_;
    HWND shell_ = nullptr;
    std::atomic<int> exit_code_{-1};
    std::atomic<int> icon_added_{-1};
};

}  // namespace tavrin::testing
