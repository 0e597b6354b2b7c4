// The thumbnail window on a running shell thread, and a capture file put on the clipboard as a
// file drop that another process reads.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>

#include "features/capture/file_drop.hpp"
#include "features/capture/thumbnail_render.hpp"
#include "features/capture/thumbnail_window.hpp"
#include "features/capture/thumbnail_window_win.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "state/shell_inbox/shell_messages.hpp"
#include "support/shell_fixture_win.hpp"
#include "support/test_program_win.hpp"

namespace tavrin {
namespace {

using testing::wait_until;

// The reading process: this same test program started with this variable naming an output file.
// It reads the clipboard before any test runs, writes what it found and ends.
constexpr wchar_t kReadDropVar[] = L"TAVRIN_TEST_READ_DROP_TO";

// The variable exists for its initialiser, which runs before main. In an ordinary run the
// environment variable is unset, so the lambda returns false and the tests go on; in the child it
// ends the process and gtest never runs a test.
const bool child_read = [] {
    wchar_t out[MAX_PATH] = {};
    if (GetEnvironmentVariableW(kReadDropVar, out, MAX_PATH) == 0) return false;
    std::wstring path;
    long effect = -1;
    if (testing::wait_until([] { return OpenClipboard(nullptr) != FALSE; })) {
        if (HANDLE drop = GetClipboardData(CF_HDROP)) {
            const auto hdrop = static_cast<HDROP>(drop);
            // 0xFFFFFFFF asks for the number of files. With a count other than one the path stays
            // empty, and the parent's comparison fails.
            if (DragQueryFileW(hdrop, 0xFFFFFFFF, nullptr, 0) == 1) {
                wchar_t name[1024] = {};
                DragQueryFileW(hdrop, 0, name, 1024);
                path = name;
            }
        }
        if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"Preferred DropEffect"))) {
            if (GlobalSize(data) >= sizeof(DWORD)) {
                effect = static_cast<long>(*static_cast<const DWORD*>(GlobalLock(data)));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    std::ofstream file(std::filesystem::path(out), std::ios::binary);
    file << wide_to_utf8(path) << "\n" << effect << "\n";
    // ExitProcess doesn't run the destructor of this local stream, so without the explicit close
    // buffered text could be lost.
    file.close();
    ExitProcess(0);
}();

class Thumbnail : public testing::ShellThread {
protected:
    // Queues a capture for the shell thread. An empty queue says only that the capture was taken,
    // so sync() follows before a test looks at the window. A failed ASSERT here leaves just this
    // helper, not the test, so callers still need their own check of visible().
    void show(std::uint32_t w, std::uint32_t h, std::uint32_t seconds, std::filesystem::path path = "",
              PixelRect area = {0, 0, 1920, 1080}) {
        FinishedCapture capture;
        capture.picture.width = w;
        capture.picture.height = h;
        capture.picture.rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
        capture.path = std::move(path);
        capture.area = area;
        ASSERT_TRUE(request_thumbnail(*core_, std::move(capture), seconds));
        ASSERT_TRUE(wait_until([] { return posted_thumbnails().pending() == 0; }));
        sync();
    }

    HWND window() const { return FindWindowW(kThumbnailClass, kThumbnailTitle); }

    // False both when there is no window and when it is merely hidden: the window outlives hide()
    // and is used again.
    bool visible() const {
        const HWND w = window();
        return w != nullptr && IsWindowVisible(w);
    }

    // Sent, not posted, so the shell thread's answer comes back: 1 if a thumbnail was showing, 0
    // if there was nothing to hide.
    LRESULT hide() { return SendMessageW(shell_, message_id(ShellMessage::HideThumbnail), 0, 0); }

    PixelRect work_area() const {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return {work.left, work.top, work.right, work.bottom};
    }
};

TEST_F(Thumbnail, ShowsAtTheBottomRightOfTheWorkAreaAndHides) {
    start(Engine::None);
    EXPECT_EQ(hide(), 0);  // none yet
    show(1920, 1080, 15);
    ASSERT_TRUE(visible());
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window(), &rect));
    const PixelRect work = work_area();
    EXPECT_EQ(rect.right - rect.left, 260);
    EXPECT_EQ(rect.bottom - rect.top, 155);
    const PixelPoint at = thumbnail_position(work, 260, 155, 1.0f);
    EXPECT_EQ(rect.left, at.x);
    EXPECT_EQ(rect.top, at.y);
    // Measured from the work area itself as well, so an error in thumbnail_position would show:
    // the inset is 4 px at 100 %.
    EXPECT_EQ(rect.right, work.right - 4);
    EXPECT_EQ(rect.bottom, work.bottom - 4);
    const LONG_PTR ex = GetWindowLongPtrW(window(), GWL_EXSTYLE);
    EXPECT_TRUE((ex & WS_EX_LAYERED) && (ex & WS_EX_TOPMOST) && (ex & WS_EX_NOACTIVATE) && (ex & WS_EX_TOOLWINDOW));
    EXPECT_NE(GetForegroundWindow(), window());

    EXPECT_EQ(hide(), 1);
    EXPECT_FALSE(visible());
    EXPECT_EQ(hide(), 0);
}

TEST_F(Thumbnail, ANewOneReplacesTheOldAndZeroSecondsShowsNone) {
    start(Engine::None);
    show(1920, 1080, 15);
    const HWND first = window();
    show(40, 30, 15);
    ASSERT_TRUE(visible());
    EXPECT_EQ(window(), first);  // the window is reused
    RECT rect{};
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.right - rect.left, 60);  // not enlarged
    // A request for zero seconds still goes through the queue, and it takes the visible thumbnail
    // away.
    show(1920, 1080, 0);
    EXPECT_FALSE(visible());
    EXPECT_EQ(hide(), 0);
}

TEST_F(Thumbnail, CloseButtonOnlyHides) {
    start(Engine::None);
    show(1920, 1080, 15, dir_ / "not-opened.png");
    ASSERT_TRUE(visible());
    const RenderedThumbnail expected = render_thumbnail(Picture{1920, 1080, {}}, false, 1.0f);
    const PixelRect& r = expected.close_rect;
    // The middle of {218, 12, 248, 42} is (233, 27). The click is posted, not sent, so the hiding
    // has to be waited for.
    PostMessageW(window(), WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_TRUE(wait_until([&] { return !visible(); }));
    EXPECT_EQ(hide(), 0);
}

TEST_F(Thumbnail, ClickWithoutAFileHides) {
    start(Engine::None);
    show(300, 200, 15);
    ASSERT_TRUE(visible());
    // 300 x 200 gives a thumbnail of 245 x 170, and (40, 60) lies well left of its close button.
    // With an empty path there is nothing to open, yet the thumbnail goes.
    PostMessageW(window(), WM_LBUTTONUP, 0, MAKELPARAM(40, 60));
    EXPECT_TRUE(wait_until([&] { return !visible(); }));
}

TEST_F(Thumbnail, FadesAfterItsTimeAndHoverKeepsIt) {
    start(Engine::None);
    // A pointer resting where the thumbnail appears would keep it up, so it is moved away first.
    SetCursorPos(0, 0);
    show(300, 200, 1);
    ASSERT_TRUE(visible());
    // The pointer rests on it past its time: it stays.
    RECT rect{};
    GetWindowRect(window(), &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    const auto hovered_at = std::chrono::steady_clock::now();
    // Without the hover it would be gone after 1 s plus the 0.35 s fade, so being there still
    // after 1.6 s shows the hold.
    EXPECT_FALSE(wait_until([&] { return !visible(); }, std::chrono::milliseconds(1600)));
    // Once it leaves, at least two more seconds, then gone.
    SetCursorPos(0, 0);
    const auto left_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until([&] { return !visible(); }, std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - left_at, std::chrono::milliseconds(1900));
    // Hovering and waiting add up: 1600 ms + 1900 ms = 3500 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - hovered_at, std::chrono::milliseconds(3500));
    EXPECT_EQ(hide(), 0);
}

TEST_F(Thumbnail, FadesOutOnItsOwn) {
    start(Engine::None);
    SetCursorPos(0, 0);
    show(300, 200, 1);
    ASSERT_TRUE(visible());
    const auto shown_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until([&] { return !visible(); }, std::chrono::seconds(10)));
    // shown_at is read after the thumbnail went up, so part of its second is already gone; the
    // 0.35 s fade makes up for that.
    EXPECT_GE(std::chrono::steady_clock::now() - shown_at, std::chrono::milliseconds(1000));
    EXPECT_EQ(hide(), 0);
}

TEST_F(Thumbnail, NeverTakesTheFocusOnAClick) {
    start(Engine::None);
    show(300, 200, 15);
    ASSERT_TRUE(visible());
    // MA_NOACTIVATE leaves the active window alone but still lets the click through, which the
    // close button needs.
    EXPECT_EQ(SendMessageW(window(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

class FileDrop : public testing::ShellThread {};

TEST_F(FileDrop, AnotherProcessReadsTheFileAndTheCopyEffect) {
    start(Engine::None);
    // The letters outside ASCII must survive as UTF-16 in the drop and as UTF-8 in the child's
    // answer.
    const std::filesystem::path capture = dir_ / L"Screenshot 2026-12-10 090503 \u00e9\u4e2d.png";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is copied.
    std::ofstream(capture, std::ios::binary) << "png";
    ASSERT_TRUE(copy_file_to_clipboard(*core_, capture));

    const std::filesystem::path out = dir_ / "read.txt";
    // Starts this program again with the variable set, which sends it into the child_read
    // initialiser.
    ASSERT_TRUE(testing::run_test_program(L"", {{kReadDropVar, out.wstring()}}, std::chrono::seconds(30)));

    std::ifstream in(out, std::ios::binary);
    std::string path_line;
    long effect = -1;
    std::getline(in, path_line);
    in >> effect;
    EXPECT_EQ(path_line, path_to_utf8(capture));
    // 1 is DROPEFFECT_COPY: the receiver is asked to copy the file, not to move it.
    EXPECT_EQ(effect, 1);
}

TEST(FileDropEntries, HeaderWideNameAndTwoTerminators) {
    const std::filesystem::path path = L"C:\\Captures\\a\u00e9.png";
    const std::vector<ClipboardEntry> entries = file_drop_entries(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].format, static_cast<std::uint32_t>(CF_HDROP));
    const std::string& drop = entries[0].data;
    // The path has 18 characters, so with its own null and the one ending the list the data is 20
    // + (18 + 2) * 2 = 60 bytes.
    ASSERT_EQ(drop.size(), sizeof(DROPFILES) + (path.wstring().size() + 2) * 2);
    DROPFILES header{};
    std::memcpy(&header, drop.data(), sizeof(header));
    EXPECT_EQ(header.pFiles, sizeof(DROPFILES));
    EXPECT_TRUE(header.fWide);
    EXPECT_FALSE(header.fNC);
    // The wide string stops at the first null, so this reads just the name that follows the
    // 20-byte header.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(drop.data() + 20)), path.wstring());
    EXPECT_EQ(drop.substr(drop.size() - 4), std::string(4, '\0'));
    EXPECT_EQ(entries[1].format, RegisterClipboardFormatW(L"Preferred DropEffect"));
    // The DWORD 1 in little-endian order. The length is given because the string would otherwise
    // end at the first zero byte.
    EXPECT_EQ(entries[1].data, std::string("\x01\x00\x00\x00", 4));
}

}  // namespace
}  // namespace tavrin
