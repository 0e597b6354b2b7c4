// The pointer drawn into recorded frames: where it lands, when it is left out, how the picture gets
// its pixels back, and the hot-spot cache that spares a GetIconInfo per frame.
#include "features/recording/recorder_pointer_win.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrin::recording {
namespace {

constexpr std::uint32_t kW = 64, kH = 48;
constexpr CaptureRect kCapture{100, 200, kW, kH};

// A cursor at the system's icon size that is a black 4 × 4 square at its top-left corner and
// transparent elsewhere, with its hot spot at (2, 3).
struct SquareCursor {
    HCURSOR handle = nullptr;
    int size = GetSystemMetrics(SM_CXICON);
    SquareCursor() {
        const int row = (size + 15) / 16 * 2;  // monochrome rows are word aligned
        std::vector<std::uint8_t> and_mask(static_cast<std::size_t>(row) * size, 0xFF);
        std::vector<std::uint8_t> xor_mask(and_mask.size(), 0x00);
        for (int y = 0; y < 4; ++y) and_mask[static_cast<std::size_t>(y) * row] = 0x0F;  // first 4 bits: opaque black
        handle = CreateCursor(GetModuleHandleW(nullptr), 2, 3, size, size, and_mask.data(), xor_mask.data());
    }
    ~SquareCursor() {
        if (handle != nullptr) DestroyCursor(handle);
    }
};

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(make_pointer_canvas(canvas));
        ASSERT_NE(cursor.handle, nullptr);
        ASSERT_EQ(GetSystemMetrics(SM_CYICON), cursor.size);
        ASSERT_EQ(canvas.size, cursor.size);
        white();
    }
    void TearDown() override { drop_pointer_canvas(canvas); }
    void white() { picture.assign(std::size_t{kW} * kH * 4, std::uint8_t{0xFF}); }
    std::uint32_t pixel(int x, int y) const {
        const std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
        return p[0] | p[1] << 8 | p[2] << 16;
    }
    // The pointer's place on the screen when its hot spot is meant to be at (x, y) in the picture.
    CURSORINFO at(int x, int y, HCURSOR handle, DWORD flags = CURSOR_SHOWING) const {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        info.flags = flags;
        info.hCursor = handle;
        info.ptScreenPos = {kCapture.left + x, kCapture.top + y};
        return info;
    }
    HotSpotLookup counting() {
        return [this](HCURSOR c) {
            ++lookups;
            return system_hot_spot(c);
        };
    }
    std::size_t black_pixels() const {
        std::size_t n = 0;
        for (int y = 0; y < static_cast<int>(kH); ++y)
            for (int x = 0; x < static_cast<int>(kW); ++x) n += pixel(x, y) == 0;
        return n;
    }

    PointerCanvas canvas;
    SquareCursor cursor;
    std::vector<std::uint8_t> picture;
    int lookups = 0;
};

TEST_F(PointerTest, HotSpotComesFromTheSystem) {
    const POINT hot = system_hot_spot(cursor.handle);
    EXPECT_EQ(hot.x, 2);
    EXPECT_EQ(hot.y, 3);
}

// The hot spot sits on the pointer's screen position, moved by the capture's origin.
TEST_F(PointerTest, DrawnWhereThePointerIs) {
    draw_pointer(canvas, kCapture, picture, at(22, 13, cursor.handle), counting());
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 24; ++x) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(black_pixels(), 16u);
    EXPECT_EQ(pixel(19, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(24, 13), 0xFFFFFFu);
    EXPECT_EQ(pixel(20, 14), 0xFFFFFFu);

    // Partly outside the capture, at either corner: only the part inside is drawn.
    white();
    draw_pointer(canvas, kCapture, picture, at(0, 0, cursor.handle), counting());
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(1, 0), 0u);
    EXPECT_EQ(black_pixels(), 2u);  // columns 0 and 1 of the square's last row
    white();
    draw_pointer(canvas, kCapture, picture, at(kW - 1 + 2, kH - 1 + 3, cursor.handle), counting());
    EXPECT_EQ(pixel(kW - 1, kH - 1), 0u);
    EXPECT_EQ(black_pixels(), 1u);  // the square's corner pixel
}

TEST_F(PointerTest, HiddenOrMissingCursorIsNotDrawn) {
    draw_pointer(canvas, kCapture, picture, at(22, 13, cursor.handle, 0), counting());
    draw_pointer(canvas, kCapture, picture, at(22, 13, nullptr), counting());
    EXPECT_EQ(black_pixels(), 0u);
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(canvas.hot_spots.empty());
}

// After encoding the picture gets back what the pointer covered, so a frame written again without
// a new picture doesn't show the old pointer beside the new one.
TEST_F(PointerTest, ErasingPutsThePictureBack) {
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::vector<std::uint8_t> grabbed = picture;
    const CaptureRect capture = kCapture;
    for (const auto& [x, y] : {std::pair{22, 13}, std::pair{0, 0}, std::pair{int{kW} + 1, int{kH} + 2}, std::pair{-40, 10}}) {
        draw_pointer(canvas, capture, picture, at(x, y, cursor.handle));
        erase_pointer(canvas, capture, picture);
        EXPECT_EQ(picture, grabbed) << x << "," << y;
    }
    // Erasing twice, or with nothing drawn, changes nothing.
    draw_pointer(canvas, capture, picture, at(30, 30, cursor.handle));
    erase_pointer(canvas, capture, picture);
    std::fill(picture.begin(), picture.begin() + 4, std::uint8_t{9});
    const std::vector<std::uint8_t> changed = picture;
    erase_pointer(canvas, capture, picture);
    draw_pointer(canvas, capture, picture, at(30, 30, cursor.handle, 0));
    erase_pointer(canvas, capture, picture);
    EXPECT_EQ(picture, changed);
}

// A cursor seen again is drawn without asking the system; the list keeps the order of first sight.
TEST_F(PointerTest, HotSpotsAreAskedOncePerCursor) {
    SquareCursor other;
    ASSERT_NE(other.handle, nullptr);
    draw_pointer(canvas, kCapture, picture, at(10, 10, cursor.handle), counting());
    draw_pointer(canvas, kCapture, picture, at(30, 30, cursor.handle), counting());
    draw_pointer(canvas, kCapture, picture, at(40, 20, other.handle), counting());
    draw_pointer(canvas, kCapture, picture, at(50, 40, cursor.handle), counting());
    EXPECT_EQ(lookups, 2);
    ASSERT_EQ(canvas.hot_spots.size(), 2u);
    EXPECT_EQ(canvas.hot_spots[0].cursor, cursor.handle);
    EXPECT_EQ(canvas.hot_spots[1].cursor, other.handle);

    // The cached hot spot is the one used: a lookup that answers (0, 0) puts the square's corner
    // on the pointer, and later draws keep that answer.
    PointerCanvas fresh;
    ASSERT_TRUE(make_pointer_canvas(fresh));
    white();
    draw_pointer(fresh, kCapture, picture, at(8, 8, cursor.handle), [](HCURSOR) { return POINT{0, 0}; });
    draw_pointer(fresh, kCapture, picture, at(40, 30, cursor.handle));  // would say (2, 3) if asked
    EXPECT_EQ(pixel(8, 8), 0u);
    EXPECT_EQ(pixel(11, 11), 0u);
    EXPECT_EQ(pixel(40, 30), 0u);
    EXPECT_EQ(pixel(39, 29), 0xFFFFFFu);
    drop_pointer_canvas(fresh);
    EXPECT_FALSE(fresh.dc);
    EXPECT_FALSE(fresh.bitmap);
    EXPECT_TRUE(fresh.hot_spots.empty());
}

// The pointer where the system has it, far from the capture: the picture is left as grabbed.
TEST_F(PointerTest, APointerAwayFromTheCaptureLeavesThePicture) {
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> grabbed = picture;
    POINT where{};
    GetCursorPos(&where);
    const CaptureRect away{where.x + 4000, where.y + 4000, kW, kH};
    draw_current_pointer(canvas, away, picture);
    EXPECT_EQ(picture, grabbed);
    erase_pointer(canvas, away, picture);
    EXPECT_EQ(picture, grabbed);
}

}  // namespace
}  // namespace tavrin::recording
