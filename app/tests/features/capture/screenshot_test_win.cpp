// The whole screenshot road on a running shell thread: the shortcut message starts the worker,
// a drag selects, and the picture lands on the clipboard, in the folder and in capture.log; a
// second shortcut while the overlay is open beeps and leaves it alone; Esc gives nothing at all.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/picture.hpp"
#include "features/capture/screenshot.hpp"
#include "input_win.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "support/shell_fixture_win.hpp"

namespace tavrin::testing {
namespace {

std::optional<std::string> clipboard_png() {
    const UINT png = RegisterClipboardFormatW(L"PNG");
    if (!wait_until([] { return OpenClipboard(nullptr) != FALSE; })) return std::nullopt;
    std::optional<std::string> bytes;
    if (HANDLE data = GetClipboardData(png)) {
        const char* p = static_cast<const char*>(GlobalLock(data));
        if (p != nullptr) bytes.emplace(p, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

class ScreenshotRoad : public ShellThread {
protected:
    void start_with(std::uint32_t thumbnail) {
        Prefs prefs;
        prefs.screenshot.folder = path_to_utf8(shots_);
        prefs.screenshot.thumbnail = thumbnail;
        prefs.screenshot.sound = true;
        start(Engine::None, prefs);
    }
    std::filesystem::path capture_log() const { return dir_ / "cache" / "Logs" / "capture.log"; }
    std::vector<std::filesystem::path> shots() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(shots_, ec)) files.push_back(entry.path());
        return files;
    }
    ScratchDir scratch_{"shots"};
    const std::filesystem::path shots_ = scratch_ / "Screenshots";  // the program makes it
};

TEST_F(ScreenshotRoad, ShortcutDragClipboardFileAndLog) {
    start_with(0);
    put_text_on_clipboard(L"before");
    PostMessageW(shell_, WM_HOTKEY, static_cast<WPARAM>(HotkeyId::Screenshot), 0);
    ASSERT_TRUE(wait_until([] { return overlay_window() != nullptr; }));
    EXPECT_TRUE(core_->capturing.load());

    // The shortcut again while the overlay is open: refused, the overlay stays.
    PostMessageW(shell_, WM_HOTKEY, static_cast<WPARAM>(HotkeyId::Screenshot), 0);
    sync();
    EXPECT_NE(overlay_window(), nullptr);
    ASSERT_TRUE(wait_until([] { return GetForegroundWindow() == overlay_window(); }));

    move_to(100, 120);
    mouse_button_at(100, 120, MOUSEEVENTF_LEFTDOWN);
    move_to(150, 150);
    move_to(200, 180);
    mouse_button_at(200, 180, MOUSEEVENTF_LEFTUP);

    ASSERT_TRUE(wait_until([&] { return read_file(capture_log()).find("screenshot ") != std::string::npos; }));
    EXPECT_NE(read_file(capture_log()).find("screenshot 101x61 saved to "), std::string::npos) << read_file(capture_log());
    EXPECT_FALSE(core_->capturing.load());
    const std::vector<std::filesystem::path> files = shots();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(read_file(capture_log()).find(path_to_utf8(files[0])), std::string::npos);
    const std::optional<std::string> png = clipboard_png();
    ASSERT_TRUE(png.has_value());
    auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 101u);
    EXPECT_EQ(decoded->height, 61u);
    EXPECT_EQ(read_file(files[0]).substr(1, 3), "PNG");
}

TEST_F(ScreenshotRoad, EscLeavesNoTrace) {
    start_with(15);
    PostMessageW(shell_, WM_HOTKEY, static_cast<WPARAM>(HotkeyId::Screenshot), 0);
    ASSERT_TRUE(wait_until([] { return overlay_window() != nullptr && GetForegroundWindow() == overlay_window(); }));
    send_key(VK_ESCAPE);
    ASSERT_TRUE(wait_until([&] { return !core_->capturing.load(); }));
    EXPECT_EQ(overlay_window(), nullptr);
    EXPECT_TRUE(shots().empty());
    EXPECT_FALSE(std::filesystem::exists(capture_log()));
    // The slot is free again: the next screenshot can start at once.
    EXPECT_TRUE(claim_capture(*core_));
    release_capture(*core_);
}

}  // namespace
}  // namespace tavrin::testing
