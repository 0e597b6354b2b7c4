// The single-instance steps and the wait for a previous copy, against real Windows objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/env.hpp"
#include "base/text.hpp"
#include "entry/main/startup.hpp"
#include "entry/main/startup_win.hpp"
#include "features/shell/shell_ids.hpp"
#include "platform/folders/folders.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

std::string unique_id(const char* what) {
    return "Tavrin.StartupTest." + std::string(what) + "." + std::to_string(current_process_id()) + "." +
           std::to_string(GetTickCount64());
}

// A window of the shell's class with that title, as a running copy shows it.
HWND make_shell_window(const std::string& title) {
    const std::wstring klass = utf8_to_wide(kShellWindowClass);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = klass.c_str();
    RegisterClassW(&wc);  // may exist already from an earlier case
    return CreateWindowExW(WS_EX_TOOLWINDOW, klass.c_str(), utf8_to_wide(title).c_str(), WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(SingleInstance, TheSecondAskForTheSameIdFindsTheFirst) {
    const std::string name = single_instance_mutex_name(unique_id("mutex"));
    EXPECT_EQ(take_single_instance_name(name).take, NameTake::ours);
    EXPECT_EQ(take_single_instance_name(name).take, NameTake::held);
    EXPECT_EQ(take_single_instance_name(name + ".other").take, NameTake::ours);
}

// A copy that waits for a held name must not keep it alive itself: once the holder lets go, the
// name is free for the waiting copy.
TEST(SingleInstance, AHeldNameIsNotKeptByTheOneWhoAsked) {
    const std::string name = single_instance_mutex_name(unique_id("held"));
    const std::wstring wide = utf8_to_wide(name);
    HANDLE holder = CreateMutexW(nullptr, FALSE, wide.c_str());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(take_single_instance_name(name).take, NameTake::held);
    EXPECT_EQ(take_single_instance_name(name).take, NameTake::held);
    CloseHandle(holder);
    EXPECT_EQ(take_single_instance_name(name).take, NameTake::ours);
}

TEST(SingleInstance, ANameTakenByAnotherKindOfObjectCantBeMade) {
    const std::string name = single_instance_mutex_name(unique_id("event"));
    const std::wstring wide = utf8_to_wide(name);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wide.c_str());
    ASSERT_NE(event, nullptr);
    const NameAnswer answer = take_single_instance_name(name);
    EXPECT_EQ(answer.take, NameTake::failed);
    EXPECT_TRUE(answer.error.ends_with("(os error 6)")) << answer.error;
    CloseHandle(event);
}

TEST(SingleInstance, TheRunningCopysWindowGetsShowHistory) {
    const std::string id = unique_id("window");
    EXPECT_FALSE(signal_running_copy(id)) << "no window yet";

    HWND window = make_shell_window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(signal_running_copy(id + "x")) << "another title is another instance";
    EXPECT_TRUE(signal_running_copy(id));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0x8008u);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) << "exactly one message";
    DestroyWindow(window);
}

// A copy that quits and asks the user is found by its asking title, never by the plain one, and its
// answer to a sent ShowHistory says whether its question came to the front.
TEST(SingleInstance, ACopyThatAsksIsFoundByItsAskingTitleAndAnswers) {
    const std::string id = unique_id("asking");
    EXPECT_EQ(asking_copy_window(id), nullptr);
    EXPECT_FALSE(bring_question_forward(id)) << "no window";
    EXPECT_EQ(asking_copy(id), AskingCopy::none);

    HWND running = make_shell_window(id);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(asking_copy_window(id), nullptr) << "a copy that runs doesn't ask";
    HWND asking = make_shell_window(asking_shell_title(id));
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asking_copy_window(id), asking);
    EXPECT_EQ(asking_copy(id), AskingCopy::answers);
    EXPECT_EQ(asking_copy_window(id + "x"), nullptr) << "another title is another instance";
    // The window's own answer to ShowHistory: kQuestionInFront, or 0 once its question has gone.
    static std::atomic<LRESULT> answer{0};
    SetWindowLongPtrW(asking, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                          if (message == 0x8008) return answer.load();
                          return DefWindowProcW(hwnd, message, wparam, lparam);
                      }));
    answer = kQuestionInFront;
    EXPECT_TRUE(bring_question_forward(id));
    answer = 0;
    EXPECT_FALSE(bring_question_forward(id));
    DestroyWindow(asking);
    DestroyWindow(running);
}

class PreviousCopy : public ::testing::Test {
protected:
    std::string updates_log() { return testing::read_file(cache_ / "Logs" / "updates.log"); }
    testing::ScratchDir scratch_{"wait"};
    const fs::path& cache_ = scratch_.path();
    ScopedEnvVar env_{std::string(kCacheDirVar), path_to_utf8(cache_)};
};

TEST_F(PreviousCopy, AProcessThatEndedIsLoggedAsQuit) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit 0";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    // The handle still held keeps the id from being reused.
    const DWORD started = GetTickCount();
    wait_for_previous_copy(pi.dwProcessId);
    EXPECT_LT(GetTickCount() - started, 5000u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::string log = updates_log();
    const std::string expected = "waited for the previous copy (" + std::to_string(pi.dwProcessId) + ") to quit: it quit\n";
    EXPECT_TRUE(log.ends_with(expected)) << log;
    EXPECT_EQ(log.size(), expected.size() + 20) << "one line: time, space, message";
}

TEST_F(PreviousCopy, NoSuchProcessMeansNoWaitAndNoLine) {
    wait_for_previous_copy(0xFFFFFFF0u);
    EXPECT_EQ(updates_log(), "");
}

}  // namespace
}  // namespace tavrin
