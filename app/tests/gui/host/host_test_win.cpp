// The host on real windows under Wine: two surfaces on one GL context, a wake from another thread
// reaching a frame (or the tick, when a frame's modal loop took it), a hidden window running no
// frames, a picture read back before the swap, and a texture round trip.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gui/host/gl_win.hpp"
#include "gui/host/host_win.hpp"

namespace tavrin::gui {
namespace {

// Draws a window filled with one colour; ends the loop when `done` says so.
void fill(ImVec4 colour) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, colour);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##fill", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("host test");
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

struct HostFixture : ::testing::Test {
    std::unique_ptr<Host> host;
    void SetUp() override {
        auto made = Host::create(HostOptions{});
        ASSERT_TRUE(made) << made.error();
        host = std::move(*made);
    }
    void show(Surface& s, int w, int h) {
        SetWindowPos(s.hwnd(), nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
};

TEST_F(HostFixture, WakeFromAnotherThreadReachesAFrameAndPictureIsReadBack) {
    Surface& main = host->main();
    show(main, 200, 100);
    std::string pixels;
    std::uint32_t width = 0, height = 0;
    int frames = 0;
    main.draw = [&] {
        fill(ImVec4(1, 0, 0, 1));
        if (++frames == 3) {
            main.picture = [&](std::string rgba, std::uint32_t w, std::uint32_t h) {
                pixels = std::move(rgba);
                width = w;
                height = h;
                PostQuitMessage(0);
            };
        }
    };
    // Nothing is due until someone asks: the first frames come from the other thread's wakes.
    std::atomic<bool> stop{false};
    std::thread waker([&] {
        while (!stop) {
            Host::post_wake(main.hwnd(), SurfaceId::Main);
            Sleep(20);
        }
    });
    host->run();
    stop = true;
    waker.join();
    ASSERT_EQ(width, 200u);
    ASSERT_EQ(height, 100u);
    ASSERT_EQ(pixels.size(), 200u * 100u * 4u);
    // A pixel away from the text is the window colour.
    const std::size_t at = (90u * 200u + 190u) * 4u;
    EXPECT_EQ(static_cast<unsigned char>(pixels[at]), 255);
    EXPECT_EQ(static_cast<unsigned char>(pixels[at + 1]), 0);
    EXPECT_EQ(static_cast<unsigned char>(pixels[at + 2]), 0);
}

TEST_F(HostFixture, TwoSurfacesShareTheContextAndKeepTheirOwnPixels) {
    Surface& main = host->main();
    Surface& preview = host->surface(SurfaceId::Preview);
    show(main, 120, 80);
    show(preview, 700, 400);
    std::string main_pixels;
    std::string preview_pixels;
    main.draw = [&] { fill(ImVec4(0, 0, 1, 1)); };
    preview.draw = [&] {
        fill(ImVec4(0, 1, 0, 1));
        if (host->frames(SurfaceId::Preview) == 2) {
            main.picture = [&](std::string rgba, std::uint32_t, std::uint32_t) { main_pixels = std::move(rgba); };
            preview.picture = [&](std::string rgba, std::uint32_t, std::uint32_t) {
                preview_pixels = std::move(rgba);
            };
            host->repaint_now(SurfaceId::Main);
        }
        if (!main_pixels.empty() && !preview_pixels.empty()) PostQuitMessage(0);
        host->repaint_now(SurfaceId::Preview);
    };
    host->repaint_now(SurfaceId::Preview);
    host->run();
    ASSERT_FALSE(main_pixels.empty());
    ASSERT_FALSE(preview_pixels.empty());
    const std::size_t corner = (70u * 120u + 110u) * 4u;
    EXPECT_EQ(static_cast<unsigned char>(main_pixels[corner + 2]), 255);  // blue
    EXPECT_EQ(static_cast<unsigned char>(main_pixels[corner + 1]), 0);
    EXPECT_EQ(static_cast<unsigned char>(preview_pixels[(10u * 700u + 690u) * 4u + 1]), 255);  // green
}

TEST_F(HostFixture, HiddenWindowRunsNoFrames) {
    Surface& main = host->main();
    int frames = 0;
    main.draw = [&] { ++frames; };
    host->repaint_now(SurfaceId::Main);
    SetTimer(main.hwnd(), 1, 300, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    host->run();
    KillTimer(main.hwnd(), 1);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(host->frames(SurfaceId::Main), 0u);
}

// xdotool and fast typists deliver a press, its release and the next press in one batch: each
// press must still reach a frame of its own as a press.
TEST_F(HostFixture, TwoPressesOfAKeyInOneBatchAreTwoPresses) {
    Surface& main = host->main();
    show(main, 200, 100);
    int presses = 0;
    int releases = 0;
    main.draw = [&] {
        fill(ImVec4(0, 0, 0, 1));
        if (ImGui::IsKeyPressed(VK_TAB, false)) ++presses;
        // The second release ends the test, however slow the frames (a busy machine).
        if (ImGui::IsKeyReleased(VK_TAB) && ++releases == 2) PostQuitMessage(0);
    };
    for (int i = 0; i < 2; ++i) {
        PostMessageW(main.hwnd(), WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(main.hwnd(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
    }
    // Only if the frames stop coming.
    SetTimer(main.hwnd(), 1, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    host->run();
    KillTimer(main.hwnd(), 1);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(releases, 2);
}

// On a busy machine a click and the move after it arrive in one batch: the press lands where the
// button went down, not where the pointer has gone by the time the frame starts.
TEST_F(HostFixture, AClickLandsWhereItWasMadeThoughThePointerMovedOn) {
    Surface& main = host->main();
    show(main, 200, 100);
    SetForegroundWindow(main.hwnd());
    POINT elsewhere{150, 80};
    ClientToScreen(main.hwnd(), &elsewhere);
    SetCursorPos(elsewhere.x, elsewhere.y);
    std::vector<ImVec2> pressed_at;
    main.draw = [&] {
        fill(ImVec4(0, 0, 0, 1));
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) pressed_at.push_back(ImGui::GetIO().MouseClickedPos[0]);
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) PostQuitMessage(0);
    };
    const LPARAM at = MAKELPARAM(20, 30);
    PostMessageW(main.hwnd(), WM_MOUSEMOVE, 0, at);
    PostMessageW(main.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(main.hwnd(), WM_LBUTTONUP, 0, at);
    PostMessageW(main.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 80));
    SetTimer(main.hwnd(), 1, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    host->run();
    KillTimer(main.hwnd(), 1);
    ASSERT_EQ(pressed_at.size(), 1u);
    EXPECT_EQ(pressed_at[0].x, 20.0f);
    EXPECT_EQ(pressed_at[0].y, 30.0f);
}

// A held key repeats when Windows repeats it, never because a frame came late: a frame drawn
// 400 ms after the press (longer than any repeat delay of the toolkit) sees no second press, and
// each auto-repeat message is one.
TEST_F(HostFixture, HeldKeysRepeatWithWindowsNotWithFrameTime) {
    Surface& main = host->main();
    show(main, 200, 100);
    std::vector<bool> frames;  // whether each frame while Tab is down saw a press
    main.draw = [&] {
        fill(ImVec4(0, 0, 0, 1));
        if (!ImGui::IsKeyDown(VK_TAB)) {
            // The release after the repeat ends the test, however slow the frames (a busy machine).
            if (frames.size() >= 2) PostQuitMessage(0);
            return;
        }
        frames.push_back(ImGui::IsKeyPressed(VK_TAB, true));
        if (frames.size() == 1) {
            Sleep(400);
            host->repaint_now(SurfaceId::Main);
        } else if (frames.size() == 2) {
            PostMessageW(main.hwnd(), WM_KEYDOWN, VK_TAB, 0x400F0001);  // bit 30: a repeat
            PostMessageW(main.hwnd(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
        }
    };
    PostMessageW(main.hwnd(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    // Only if the frames stop coming.
    SetTimer(main.hwnd(), 1, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    host->run();
    KillTimer(main.hwnd(), 1);
    EXPECT_EQ(frames, (std::vector<bool>{true, false, true}));
}

TEST_F(HostFixture, TextureRoundTrip) {
    ASSERT_TRUE(wglGetCurrentContext() != nullptr);
    const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GlTexture texture = GlTexture::from_rgba(rgba, 2, 2);
    ASSERT_TRUE(texture);
    std::vector<std::uint8_t> back(16);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, rgba);
    GlTexture moved = std::move(texture);
    EXPECT_FALSE(texture);
    EXPECT_TRUE(moved);
    const std::uint32_t id = moved.id();
    moved.reset();
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
    EXPECT_FALSE(GlTexture::from_rgba(rgba, 3, 3));  // too few bytes: no texture
}

TEST_F(HostFixture, TextureReplacedInPlaceOnlyAtItsSize) {
    const std::vector<std::uint8_t> first(16, 7);
    const std::vector<std::uint8_t> second{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GlTexture texture = GlTexture::from_rgba(first, 2, 2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture.width(), 2u);
    EXPECT_EQ(texture.height(), 2u);
    const std::uint32_t id = texture.id();
    EXPECT_FALSE(texture.replace_rgba(second, 1, 4)) << "another size needs a new texture";
    EXPECT_TRUE(texture.replace_rgba(second, 2, 2));
    EXPECT_EQ(texture.id(), id) << "the same texture";
    texture.generate_mipmaps();
    std::vector<std::uint8_t> back(16);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, second);
    texture.reset();
    EXPECT_EQ(texture.width(), 0u);
    EXPECT_FALSE(texture.replace_rgba(second, 2, 2)) << "no texture to replace";
}

RECT window_rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}
bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The system fills lParam of WM_DPICHANGED and WM_GETMINMAXINFO with an address when it sends them
// from the window's own thread. Any process may post them, and any thread send them, with any
// value: none is read as an address (here 0 and 1, which would crash), and since the DPI didn't
// change, the windows keep their size.
TEST_F(HostFixture, DpiAndSizeMessagesFromElsewhereCarryNoAddress) {
    show(host->main(), 300, 200);
    show(host->surface(SurfaceId::Preview), 700, 400);
    const RECT main_before = window_rect(host->main().hwnd());
    const RECT preview_before = window_rect(host->surface(SurfaceId::Preview).hwnd());
    const WPARAM dpi_144 = MAKEWPARAM(144, 144);
    std::thread other([&] {
        for (HWND hwnd : {host->main().hwnd(), host->surface(SurfaceId::Preview).hwnd()}) {
            for (LPARAM lparam : {LPARAM{0}, LPARAM{1}}) {
                PostMessageW(hwnd, WM_DPICHANGED, dpi_144, lparam);
                PostMessageW(hwnd, WM_GETMINMAXINFO, 0, lparam);
                SendMessageW(hwnd, WM_DPICHANGED, dpi_144, lparam);
                SendMessageW(hwnd, WM_GETMINMAXINFO, 0, lparam);
            }
        }
        PostMessageW(host->main().hwnd(), WM_QUIT, 0, 0);
    });
    host->main().draw = [] { fill(ImVec4(0, 0, 1, 1)); };
    host->run();
    other.join();
    EXPECT_TRUE(same_rect(window_rect(host->main().hwnd()), main_before));
    EXPECT_TRUE(same_rect(window_rect(host->surface(SurfaceId::Preview).hwnd()), preview_before));
}

// stop() ends the loop before the next frame, with 0; the frame that asked is drawn whole.
TEST_F(HostFixture, StopEndsTheLoopAfterTheFrame) {
    show(host->main(), 200, 100);
    int frames = 0;
    bool finished_frame = false;
    host->main().draw = [&] {
        ++frames;
        fill(ImVec4(0, 1, 0, 1));
        host->repaint_now(SurfaceId::Main);  // would draw for ever
        if (frames == 3) host->stop();
        finished_frame = true;
    };
    host->repaint_now(SurfaceId::Main);
    EXPECT_EQ(host->run(), 0);
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(finished_frame);
}

// A wake that a modal loop inside a frame took (a dialog's, say) still brings the loop round to its
// tick once the frame is over, also when the window it asks to repaint is hidden: the quit asks the
// GUI to stop that way.
TEST_F(HostFixture, AWakeTakenInsideAFrameStillReachesTheTick) {
    Surface& preview = host->surface(SurfaceId::Preview);
    show(preview, 200, 100);
    bool asked = false;
    bool stopped = false;
    const std::int64_t settled = host->now_ms() + 3000;  // what showing the window brings is over
    preview.draw = [&] {
        fill(ImVec4(0, 1, 0, 1));
        if (asked) return;
        if (host->now_ms() < settled) {
            host->repaint_after(SurfaceId::Preview, 50);
            return;
        }
        asked = true;
        Host::post_wake(host->main().hwnd(), SurfaceId::Main);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };
    host->tick = [&] {
        if (!asked) return;
        stopped = true;
        host->stop();
    };
    // Else the loop would sleep on: ended without the tick.
    SetTimer(preview.hwnd(), 1, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    host->repaint_now(SurfaceId::Preview);
    host->run();
    KillTimer(preview.hwnd(), 1);
    EXPECT_TRUE(stopped);
}

// The end of the session reaches the host's hook from either window, between frames; asking
// whether the session may end is answered yes.
TEST_F(HostFixture, TheEndOfTheSessionReachesItsHook) {
    std::vector<bool> calls;  // in_frame of each call
    host->session_ends = [&](bool in_frame) { calls.push_back(in_frame); };
    std::thread other([&] {
        EXPECT_EQ(SendMessageW(host->main().hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        SendMessageW(host->main().hwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // called off
        SendMessageW(host->surface(SurfaceId::Preview).hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        PostMessageW(host->main().hwnd(), WM_QUIT, 0, 0);
    });
    host->run();
    other.join();
    EXPECT_EQ(calls, std::vector<bool>{false});
}

}  // namespace
}  // namespace tavrin::gui
