// The capture loop's dispatch of its thread's messages: whatever waits is handled in one call
// (posted messages, a paint, a message sent from another thread), and an empty queue is left at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "features/recording/frame_window_win.hpp"

namespace tavrin::recording {
namespace {

constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSent = WM_APP + 2;

struct Seen {
    int posted = 0;
    int painted = 0;
    int sent = 0;
};
Seen* g_seen = nullptr;

LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kPosted) ++g_seen->posted;
    if (msg == kSent) ++g_seen->sent;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        ++g_seen->painted;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(FrameWindowMessages, EverythingWaitingIsDispatchedInOneCall) {
    Seen seen;
    g_seen = &seen;
    WNDCLASSW wc{};
    wc.lpfnWndProc = counting_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinDispatchTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 0, 0, 16, 16,
                                nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    dispatch_waiting_messages();  // what showing the window queued
    seen = Seen{};

    dispatch_waiting_messages();
    EXPECT_EQ(seen.posted + seen.painted + seen.sent, 0) << "nothing waited";

    PostMessageW(hwnd, kPosted, 0, 0);
    PostMessageW(hwnd, kPosted, 0, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    std::atomic<bool> answered{false};
    std::thread sender([&] {
        SendMessageW(hwnd, kSent, 0, 0);  // returns once this thread has handled it
        answered = true;
    });
    // The sent message is waiting once the queue says so.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    dispatch_waiting_messages();
    sender.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(seen.posted, 2);
    EXPECT_EQ(seen.painted, 1);
    EXPECT_EQ(seen.sent, 1);

    DestroyWindow(hwnd);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    g_seen = nullptr;
}

}  // namespace
}  // namespace tavrin::recording
