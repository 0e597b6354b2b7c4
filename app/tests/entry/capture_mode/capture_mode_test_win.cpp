#include "entry/capture_mode/capture_mode_win.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/start_thread.hpp"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(SendRecordingResult, PassesTheResultOn) {
    auto [sender, receiver] = make_channel<recording::RecordResult>();
    const recording::RecordingFinished finished = send_recording_result(std::move(sender));
    finished(recording::RecordResult(err(std::string("no display"))));
    std::optional<recording::RecordResult> got;
    ASSERT_EQ(receiver.recv_for(1s, &got), RecvStatus::Received);
    ASSERT_TRUE(got && !*got);
    EXPECT_EQ(got->error(), "no display");
}

TEST(SendRecordingResult, ACallbackDroppedUnusedDisconnects) {
    auto [sender, receiver] = make_channel<recording::RecordResult>();
    { const recording::RecordingFinished finished = send_recording_result(std::move(sender)); }
    EXPECT_EQ(receiver.recv_for(1s), RecvStatus::Closed);
}

TEST(SendRecordingResult, ALateResultIsDroppedSilently) {
    auto [sender, receiver] = make_channel<recording::RecordResult>();
    const recording::RecordingFinished finished = send_recording_result(std::move(sender));
    { auto gone = std::move(receiver); }
    EXPECT_NO_THROW(finished(recording::Outcome{}));  // nobody waits: nothing happens
}

// The colour of one pixel of the window as painted.
COLORREF pixel_of(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

// The left edge of the white bar on row 10, or -1.
int bar_column(HWND window) {
    for (int x = 0; x < 360; ++x) {
        if (pixel_of(window, x, 10) == RGB(255, 255, 255)) return x;
    }
    return -1;
}

// The test window on a thread of its own at (120, 90); null when it didn't come within 5 s.
HWND start_test_window() {
    auto [sender, receiver] = make_channel<HWND>();
    const bool started = start_detached_thread("test-window", [s = std::move(sender)]() mutable {
                             capture_test_window_thread({120, 90}, std::move(s));
                         }).ok();
    std::optional<HWND> got;
    if (!started || receiver.recv_for(5s, &got) != RecvStatus::Received) return nullptr;
    return got.value_or(nullptr);
}

TEST(CaptureTestWindow, ShowsTheColouredWindowWithAMovingBarAndClosesOnRequest) {
    const HWND window = start_test_window();
    ASSERT_NE(window, nullptr);

    wchar_t text[64]{};
    GetClassNameW(window, text, 64);
    EXPECT_STREQ(text, L"TavrinClipboardManagerCaptureTest");
    GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"TavrinClipboardManagerCaptureTest");
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE((ex & WS_EX_TOOLWINDOW) && (ex & WS_EX_TOPMOST));
    EXPECT_TRUE(IsWindowVisible(window));
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 240);

    EXPECT_TRUE(wait_until([&] { return pixel_of(window, 180, 200) == RGB(80, 70, 200); }));
    // The bar is 40 pixels wide, between rows 4 and 33, and moves with the tick count.
    int first = -1;
    ASSERT_TRUE(wait_until([&] { return (first = bar_column(window)) >= 0; }));
    EXPECT_TRUE(wait_until([&] {
        const int now = bar_column(window);
        return now >= 0 && now != first;
    }));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(window); }));
}

// What the window's procedure is handed, watched from in front of it.
std::atomic<bool> g_saw_dpi_changed{false};
std::atomic<bool> g_saw_marker{false};
WNDPROC g_window_proc = nullptr;
constexpr UINT kMarker = WM_APP + 1;

LRESULT CALLBACK watching_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DPICHANGED) g_saw_dpi_changed = true;
    if (message == kMarker) g_saw_marker = true;
    return CallWindowProcW(g_window_proc, window, message, wparam, lparam);
}

TEST(CaptureTestWindow, APostedMessageThatCarriesAPointerNeverReachesTheWindow) {
    const HWND window = start_test_window();
    ASSERT_NE(window, nullptr);
    g_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching_proc)));
    ASSERT_NE(g_window_proc, nullptr);

    // Sent by the system, WM_DPICHANGED's lParam is the address of a rectangle; posted, it is anything.
    static const RECT kElsewhere{10, 20, 370, 260};
    ASSERT_TRUE(PostMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&kElsewhere)));
    // Posted after it, a message without a pointer shows when the thread has come past it.
    ASSERT_TRUE(PostMessageW(window, kMarker, 0, 0));
    EXPECT_TRUE(wait_until([] { return g_saw_marker.load(); }));
    EXPECT_FALSE(g_saw_dpi_changed.load());

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(window); }));
}

TEST(CaptureTestWindow, EndsAtOnceWhenNobodyWaitsForIt) {
    auto [sender, receiver] = make_channel<HWND>();
    { auto gone = std::move(receiver); }
    std::thread window_thread([s = std::move(sender)]() mutable { capture_test_window_thread({120, 90}, std::move(s)); });
    window_thread.join();  // returns: no message loop runs
    EXPECT_EQ(FindWindowW(L"TavrinClipboardManagerCaptureTest", nullptr), nullptr);
}

}  // namespace
}  // namespace tavrin
