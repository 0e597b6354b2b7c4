// The Preview window on the real host under Wine: a capture handed over from another thread opens
// the window at the size of its picture, centred on the work area and titled with the file's
// name; Escape hides it again and drops the preview.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "gui/app/preview_frame_win.hpp"
#include "gui/host/host_win.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui::preview {
namespace {

Picture grey_picture(std::uint32_t w, std::uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<std::size_t>(w) * h * 4, 128);
    return p;
}

TEST(PreviewWindow, OpensAtThePicturesSizeAndEscapeHidesIt) {
    auto made = gui::Host::create(gui::HostOptions{});
    ASSERT_TRUE(made) << made.error();
    gui::Host& host = **made;
    auto [events, unused] = make_ui_event_channel();
    Core core(std::filesystem::temp_directory_path(), EngineClient{}, Prefs{}, std::move(events), true, std::nullopt);
    install_preview(host, core);
    PreviewWindowState view;
    gui::Surface& surface = host.surface(gui::SurfaceId::Preview);
    const HWND window = surface.hwnd();
    ASSERT_EQ(reinterpret_cast<HWND>(core.preview.load()), window);

    // The thumbnail's click, from another thread; placing the window waits for this thread's
    // messages, so the loop must run meanwhile.
    std::thread shell([&core] {
        FinishedCapture capture;
        capture.path = L"C:\\nowhere\\Screenshot 2026-12-10 090503.png";
        capture.picture = grey_picture(800, 500);
        capture.area = {100, 100, 900, 600};
        open_preview(core, std::move(capture));
    });

    RECT client{}, outer{};
    wchar_t title[128] = {};
    bool was_open = false;
    bool escaped = false;
    int frames_after_escape = 0;
    surface.draw = [&] {
        gui::preview_frame(view, host, core, [](bool) {});
        if (!escaped && view.open.has_value()) {
            was_open = true;
            GetClientRect(window, &client);
            GetWindowRect(window, &outer);
            GetWindowTextW(window, title, 128);
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
            escaped = true;
        } else if (escaped) {
            ++frames_after_escape;
        }
    };
    // Ends the loop once the window is hidden again, or after a generous limit.
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            Sleep(10);
            if (escaped && !IsWindowVisible(window)) break;
            gui::Host::post_wake(host.main().hwnd(), gui::SurfaceId::Preview);
        }
        PostMessageW(host.main().hwnd(), WM_QUIT, 0, 0);
    });
    host.run();
    stop = true;
    watcher.join();
    shell.join();

    ASSERT_TRUE(was_open) << "the preview never drew";
    EXPECT_EQ(client.right - client.left, 832) << "800 + 32";
    EXPECT_EQ(client.bottom - client.top, 592) << "500 + 92";
    EXPECT_STREQ(title, L"Screenshot 2026-12-10 090503.png");
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{500, 350}, MONITOR_DEFAULTTONEAREST), &info);
    const RECT work = info.rcWork;
    EXPECT_EQ(outer.left, work.left + ((work.right - work.left) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, work.top + ((work.bottom - work.top) - (outer.bottom - outer.top)) / 2);
    EXPECT_FALSE(IsWindowVisible(window)) << "Escape hides the window";
    EXPECT_FALSE(view.open.has_value()) << "and drops the preview";
}

}  // namespace
}  // namespace tavrin::gui::preview
