// The demo history on a real engine with its test pasteboard, and the demo picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text.hpp"
#include "state/engine_client/demo_items.hpp"
#include "state/engine_client/history_list.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

struct Pixel {
    unsigned r, g, b, a;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Row 0 is the top and a pixel takes four bytes. Column 495, row 114 starts at (114 * 640 + 495) *
// 4 = 293820.
Pixel pixel_at(const Picture& p, std::uint32_t column, std::uint32_t row) {
    const std::size_t i = (std::size_t{row} * p.width + column) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

TEST(DemoPicture, SkySunAndHillWhereTheyBelong) {
    const Picture p = draw_demo_picture();
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 400u);
    ASSERT_EQ(p.rgba.size(), 640u * 400u * 4u);
    const Pixel hill{46, 89, 77, 255};
    const Pixel sun{250, 250, 250, 255};
    EXPECT_EQ(pixel_at(p, 0, 399), hill);      // bottom row: height 0 is on the hill everywhere
    EXPECT_EQ(pixel_at(p, 639, 399), hill);
    // Heights count up from the bottom row, 399, so height 285 is row 114.
    EXPECT_EQ(pixel_at(p, 495, 399 - 285), sun);  // the sun's centre
    EXPECT_EQ(pixel_at(p, 495 + 35, 399 - 285), sun);  // on its rim
    // Top row, h = 399: f = 0.9975.
    const Pixel top{static_cast<unsigned>((0.98f - 0.62f * 0.9975f) * 255.0f),
                    static_cast<unsigned>((0.78f - 0.22999996f * 0.9975f) * 255.0f),
                    static_cast<unsigned>((0.52f + 0.33000004f * 0.9975f) * 255.0f), 255};
    EXPECT_EQ(pixel_at(p, 0, 0), top);
    // The same colour as plain numbers, so a slip in the formula above shows. The casts cut off
    // the fraction: blue is 0.849175 * 255 = 216.54, which gives 216, not 217.
    EXPECT_EQ(top, (Pixel{92, 140, 216, 255}));
    // The crest (about 124 high) lies left of the middle; the right edge ends at 90.
    EXPECT_EQ(pixel_at(p, 230, 399 - 120), hill);
    EXPECT_NE(pixel_at(p, 230, 399 - 130), hill);
    EXPECT_EQ(pixel_at(p, 639, 399 - 90), hill);
    EXPECT_NE(pixel_at(p, 639, 399 - 120), hill);
    // Alpha is the fourth byte of a pixel. ASSERT stops at the first wrong one instead of
    // reporting up to 256000.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255) << "opaque everywhere";
}

TEST(DemoItems, TextsHaveTheirDescribedLengths) {
    // One length per demo item, in table order. The loop runs to kDemoItems.size(), so an added
    // item needs its length here, or the read goes past the array.
    const std::size_t lengths[] = {27, 38, 66, 40, 0, 40, 71};
    for (std::size_t i = 0; i < kDemoItems.size(); ++i)
        EXPECT_EQ(count_scalars(kDemoItems[i].text), lengths[i]) << "item " << i + 1;
    EXPECT_TRUE(kDemoItems[1].text.starts_with("Best regards,\n"));
    EXPECT_EQ(kDemoItems[5].text, "git commit -m \"Fix the sign-in redirect\"");
}

class DemoSeeding : public ::testing::Test {
protected:
    void SetUp() override {
        auto client = testing::start_fixture_engine(dir_);
        ASSERT_TRUE(client.ok()) << client.error();
        client_ = std::move(client).value();
    }
    // Lets go of the engine while its folder still exists; the scratch folder is removed later,
    // with the fixture's members.
    void TearDown() override {
        client_.engine.reset();
    }
    testing::ScratchDir scratch_{"demo"};
    // Refers into scratch_, so it must be declared after it.
    const fs::path& dir_ = scratch_.path();
    EngineClient client_;
};

TEST_F(DemoSeeding, SevenItemsWithTheFirstTwoPinnedInOrder) {
    seed_demo_items(client_, dir_);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "demo.png"));
    auto list = history_list(client_);
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->items.size(), 7u);
    const auto& items = list->items;
    // Pinned by pin time, then the rest newest first.
    const char* sources[] = {"Contacts", "Mail", "Notes", "Terminal", "Photos", "Microsoft Edge", "TablePlus"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].source, sources[i]) << i;
        EXPECT_EQ(items[i].pinned, i < 2) << i;
    }
    EXPECT_EQ(items[0].preview, kDemoItems[0].text);
    EXPECT_EQ(items[1].preview, kDemoItems[1].text);
    EXPECT_TRUE(items[1].rich);
    EXPECT_EQ(items[3].preview, kDemoItems[5].text);  // the fourth row: the Terminal command
    EXPECT_EQ(items[4].kind, "image");
    EXPECT_EQ(items[4].width, 640u);
    EXPECT_EQ(items[4].height, 400u);
}

TEST_F(DemoSeeding, PinAndCopyTimesAreDistinct) {
    // Equal times would leave the order to the ids, which differ from run to run, and with it the
    // snapshot pictures.
    seed_demo_items(client_, dir_);
    auto list = history_list(client_);
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_GE(list->items.size(), 2u);
    // Pinned items go by pin time, oldest first, so the comparison runs the other way from the
    // copy times below.
    EXPECT_LT(list->items[0].pinned_at, list->items[1].pinned_at);
    // Starts after the two pinned items, whose place doesn't depend on copy time. With seven items
    // the pairs run from (2, 3) to (5, 6).
    for (std::size_t i = 2; i + 1 < list->items.size(); ++i)
        EXPECT_GT(list->items[i].copied, list->items[i + 1].copied) << i;
}

TEST_F(DemoSeeding, PinByTextNeedsAnExactMatch) {
    ASSERT_TRUE(fixture_copy_and_poll(client_, "Notes", {}, std::string("alpha beta"), std::nullopt).ok());
    // "alpha" is just the start of the item's text, so nothing may be pinned. The call's effect is
    // checked through a newly read list.
    pin_item_by_text(client_, "alpha");
    auto list = history_list(client_);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_FALSE(list->items[0].pinned);
    pin_item_by_text(client_, "alpha beta");
    // The list read earlier predates this pin, so it is fetched again.
    list = history_list(client_);
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list->items[0].pinned);
}

}  // namespace
}  // namespace tavrin
