// The real overlay driven with SendInput over a test window of a known colour: drag, click, Esc,
// the right button, losing activation, the record mode; the dimmed screen it shows; and the
// picture saved as PNG and JPEG.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

#include <stb/stb_image.h>

#include "base/text.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/overlay.hpp"
#include "input_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

using testing::mouse_button;
using testing::mouse_button_at;
using testing::move_to;
using testing::overlay_window;
using testing::send_key;

constexpr COLORREF kColour = RGB(30, 144, 200);
constexpr COLORREF kDimmed = RGB(30 * 100 >> 8, 144 * 100 >> 8, 200 * 100 >> 8);
constexpr RECT kWindow{300, 200, 900, 700};

template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A topmost window of one colour on a thread of its own, so it paints while the test waits.
class ColourWindow {
public:
    ColourWindow() {
        thread_ = std::thread([this] { run(); });
        wait_until([this] { return ready_.load(); });
    }
    ~ColourWindow() {
        if (hwnd_ != nullptr) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }

private:
    void run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_DESTROY) PostQuitMessage(0);
            return DefWindowProcW(h, m, w, l);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = CreateSolidBrush(kColour);
        wc.lpszClassName = L"TavrinOverlayTestColour";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"colour", WS_POPUP | WS_VISIBLE, kWindow.left,
                                kWindow.top, kWindow.right - kWindow.left, kWindow.bottom - kWindow.top, nullptr,
                                nullptr, wc.hInstance, nullptr);
        UpdateWindow(hwnd_);
        ready_ = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND hwnd_ = nullptr;
};

COLORREF screen_pixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
}

class Overlay : public ::testing::Test {
protected:
    // Opens the overlay on a thread of its own and waits until it is on screen and in front.
    void open(SelectionMode mode) {
        ASSERT_TRUE(wait_until([&] { return screen_pixel(500, 400) == kColour; })) << "test window not painted";
        result_ = std::async(std::launch::async, [mode] { return select_area(mode); });
        ASSERT_TRUE(wait_until([] { return overlay_window() != nullptr && GetForegroundWindow() == overlay_window(); }));
    }

    // The overlay's answer; an overlay still open after the limit is closed with Esc so the test ends.
    std::optional<AreaSelection> result() {
        if (result_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the overlay did not close";
            if (HWND w = FindWindowW(L"TavrinClipboardManagerSelection", nullptr)) {
                PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        }
        return result_.get();
    }

    void drag(int x0, int y0, int x1, int y1) {
        move_to(x0, y0);
        mouse_button_at(x0, y0, MOUSEEVENTF_LEFTDOWN);
        move_to((x0 + x1) / 2, (y0 + y1) / 2);
        move_to(x1, y1);
        mouse_button_at(x1, y1, MOUSEEVENTF_LEFTUP);
    }

    // One window for the suite: under Wine without a window manager each window that goes takes
    // about 2 s (the overlay's own hiding costs the same).
    static void SetUpTestSuite() { window_ = new ColourWindow(); }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }

    static ColourWindow* window_;
    static std::optional<Picture> taken_;  // the drag's picture, for the saving test
    std::future<std::optional<AreaSelection>> result_;
};

ColourWindow* Overlay::window_ = nullptr;
std::optional<Picture> Overlay::taken_;

bool all_pixels_are(const Picture& p, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        if (p.rgba[i] != r || p.rgba[i + 1] != g || p.rgba[i + 2] != b || p.rgba[i + 3] != 255) return false;
    }
    return true;
}

TEST_F(Overlay, DragTakesTheAreaWithExactPixels) {
    open(SelectionMode::Screenshot);
    // The frozen screen shows dimmed: 100/256 of each colour.
    EXPECT_TRUE(wait_until([] { return screen_pixel(500, 600) == kDimmed; })) << std::hex << screen_pixel(500, 600);
    drag(549, 399, 350, 250);  // bottom-right to top-left
    const std::optional<AreaSelection> s = result();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->rect.left, 350);
    EXPECT_EQ(s->rect.top, 250);
    EXPECT_EQ(s->rect.right, 550);
    EXPECT_EQ(s->rect.bottom, 400);
    ASSERT_TRUE(s->picture.has_value());
    EXPECT_EQ(s->picture->width, 200u);
    EXPECT_EQ(s->picture->height, 150u);
    EXPECT_TRUE(all_pixels_are(*s->picture, 30, 144, 200));
    EXPECT_EQ(overlay_window(), nullptr);
    taken_ = s->picture;
}

TEST_F(Overlay, DuringADragTheSelectionShowsAtFullBrightness) {
    // The pointer rests where the drag begins before the overlay opens. Under Wine the overlay's
    // thread reads the X pointer's crossing events late, each with where the pointer was when the
    // window appeared, and passes them on as moves: one from an earlier place, read between the
    // drag's moves, takes the pointer back there.
    move_to(400, 300);
    open(SelectionMode::Screenshot);
    // The hint's box at the top of the monitor (its fill just above the text), then gone once dragging.
    EXPECT_TRUE(wait_until([] { return screen_pixel(960, 26) == RGB(32, 32, 32); })) << std::hex << screen_pixel(960, 26);
    mouse_button_at(400, 300, MOUSEEVENTF_LEFTDOWN);
    // Gone at the press, before any move: its paint may come first (as on a busy machine), and the
    // moves after it repaint only around the selection.
    EXPECT_TRUE(wait_until([] { return screen_pixel(960, 26) == RGB(0, 0, 0); })) << std::hex << screen_pixel(960, 26);
    move_to(600, 450);
    EXPECT_TRUE(wait_until([] { return screen_pixel(500, 380) == kColour; }));
    EXPECT_EQ(screen_pixel(599, 449), kColour);
    EXPECT_EQ(screen_pixel(395, 295), kDimmed);
    EXPECT_EQ(screen_pixel(399, 380), RGB(255, 255, 255));  // the frame just outside
    mouse_button_at(600, 450, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(result().has_value());
}

TEST_F(Overlay, AClickTakesTheWholeMonitor) {
    open(SelectionMode::Screenshot);
    move_to(500, 400);
    mouse_button_at(500, 400, MOUSEEVENTF_LEFTDOWN);
    move_to(503, 403);  // 3 pixels both ways is still a click
    mouse_button_at(503, 403, MOUSEEVENTF_LEFTUP);
    const std::optional<AreaSelection> s = result();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->rect.left, 0);
    EXPECT_EQ(s->rect.top, 0);
    EXPECT_EQ(s->rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(s->rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_TRUE(s->picture.has_value());
    EXPECT_EQ(s->picture->width, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
    // The screen as it was: the test window's pixel, not the dimmed overlay's.
    const std::size_t at = (std::size_t{400} * s->picture->width + 500) * 4;
    EXPECT_EQ(s->picture->rgba[at], 30);
    EXPECT_EQ(s->picture->rgba[at + 2], 200);
}

TEST_F(Overlay, RecordModeGivesTheRectangleOnly) {
    open(SelectionMode::Record);
    drag(310, 210, 314, 210);  // 4 pixels one way: 5 wide
    const std::optional<AreaSelection> s = result();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->rect.left, 310);
    EXPECT_EQ(s->rect.right, 315);
    EXPECT_EQ(s->rect.bottom, 211);
    EXPECT_FALSE(s->picture.has_value());
}

TEST_F(Overlay, EscCancels) {
    open(SelectionMode::Screenshot);
    send_key(VK_ESCAPE);
    EXPECT_FALSE(result().has_value());
}

TEST_F(Overlay, RightButtonCancels) {
    open(SelectionMode::Record);
    move_to(500, 400);
    mouse_button(MOUSEEVENTF_RIGHTDOWN);
    mouse_button(MOUSEEVENTF_RIGHTUP);
    EXPECT_FALSE(result().has_value());
}

TEST_F(Overlay, AnotherWindowInFrontCancels) {
    open(SelectionMode::Screenshot);
    // Under Wine without a window manager another window can't take the front from the overlay,
    // so the overlay is told what Windows tells it when that happens.
    SendMessageW(overlay_window(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window_->hwnd()));
    EXPECT_FALSE(result().has_value());
}

// ---- Saving what the overlay took ----

// The picture of the drag above, saved.
TEST_F(Overlay, SavedFilesHoldThePixelsUnderUniqueNames) {
    ASSERT_TRUE(taken_.has_value()) << "runs after DragTakesTheAreaWithExactPixels";
    const Picture& picture = *taken_;
    const testing::ScratchDir scratch("overlay-save");
    const std::filesystem::path folder = scratch / "new" / "folder";

    auto png = save_screenshot(folder, picture, PictureFormat::Png);
    ASSERT_TRUE(png.ok()) << png.error();
    const std::string name = path_to_utf8(png->filename());
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Screenshot \d{4}-\d{2}-\d{2} \d{6}\.png)"))) << name;
    auto again = save_screenshot(folder, picture, PictureFormat::Png);
    ASSERT_TRUE(again.ok());
    const std::string stem = name.substr(0, name.size() - 4);
    const std::string second = path_to_utf8(again->filename());
    // Within the same second the second file is numbered; across a second boundary it has its own stamp.
    EXPECT_TRUE(second == stem + " (2).png" ||
                std::regex_match(second, std::regex(R"(Screenshot \d{4}-\d{2}-\d{2} \d{6}\.png)")))
        << second;
    EXPECT_NE(second, name);

    int w = 0, h = 0, channels = 0;
    const std::string png_path = path_to_utf8(*png);
    unsigned char* decoded = stbi_load(png_path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + std::size_t(w) * h * 4), picture.rgba);
    stbi_image_free(decoded);

    auto jpeg = save_screenshot(folder, picture, PictureFormat::Jpeg);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    EXPECT_EQ(jpeg->extension(), ".jpg");
    const std::string jpeg_path = path_to_utf8(*jpeg);
    decoded = stbi_load(jpeg_path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    int worst = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h * 4; i += 4) {
        worst = std::max({worst, std::abs(decoded[i] - 30), std::abs(decoded[i + 1] - 144),
                          std::abs(decoded[i + 2] - 200)});
    }
    stbi_image_free(decoded);
    EXPECT_LE(worst, 3);
}

}  // namespace
}  // namespace tavrin
