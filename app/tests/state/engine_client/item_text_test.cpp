/*
 * Checks the texts that present a history item: its title, the shortened menu title, count labels,
 * ages and the subtitle put together from such parts. Two small builders make text and image
 * items, and the tests compare exact strings. Copy times and the current time are both passed in
 * as milliseconds, so no result depends on the real clock.
 */
#include "state/engine_client/item_text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

ClipItem text_item(std::string preview, std::uint64_t chars = 0, std::uint64_t lines = 0) {
    ClipItem item;
    item.id = "t";
    item.kind = "text";
    item.preview = std::move(preview);
    item.chars = chars;
    item.lines = lines;
    return item;
}

// The preview is filled on purpose: if a title used it for a picture, the text "not shown" would
// give that away.
ClipItem image_item(std::uint32_t w, std::uint32_t h) {
    ClipItem item;
    item.id = "i";
    item.kind = "image";
    item.preview = "not shown";
    item.width = w;
    item.height = h;
    return item;
}

std::string repeat(std::string_view unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(ItemTitle, JoinsTrimmedNonBlankLines) {
    struct Row {
        std::string preview;
        std::string title;
    };
    // Blank lines vanish and the rest are trimmed before joining. Each tab inside a line becomes
    // one space, so two tabs give two. A line holding only U+2028 counts as blank, because that is
    // Unicode white space.
    const Row rows[] = {
        {"\n\n  hello\r\n  world", "hello \u23CE world"},
        {"alpha\tbeta", "alpha beta"},
        {"  \t \n \r\n ", ""},
        {"", ""},
        {"one\n", "one"},
        {"one\r\ntwo\rthree\n", "one \u23CE two\rthree"},  // a lone CR is no line break
        {"\u00A0\u3000wide\u2003", "wide"},                // Unicode white space trims too
        {"a\n\u2028\nb", "a \u23CE b"},
        {"x\t\ty\n\tz", "x  y \u23CE z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.preview);
        EXPECT_EQ(item_title(text_item(r.preview)), r.title);
    }
    EXPECT_EQ(item_title(image_item(1, 1)), "Image");
    ClipItem odd = text_item("Image");
    odd.kind = "Image";  // only exactly "image" is a picture
    EXPECT_EQ(item_title(odd), "Image");
    // With the preview "Image" both readings give the same title; only this different preview
    // shows that the item is treated as text.
    odd.preview = "pixels";
    EXPECT_EQ(item_title(odd), "pixels");
}

TEST(MenuTitle, CutsAtFortyEightCharacters) {
    // The limit counts characters, not bytes: 48 fit whole, while 49 become 47 and an ellipsis, 48
    // again. In the last case 44 letters and the three-character separator already make 47, so
    // nothing of the second part is left.
    const std::string forty_eight = repeat("a", 48);
    const std::string forty_nine = repeat("b", 49);
    const std::string wide_48 = repeat("\u00E9", 48);  // 96 bytes, 48 characters
    const std::string wide_49 = repeat("\u20AC", 49);
    EXPECT_EQ(menu_title(text_item(forty_eight)), forty_eight);
    EXPECT_EQ(menu_title(text_item(forty_nine)), repeat("b", 47) + "\u2026");
    EXPECT_EQ(menu_title(text_item(wide_48)), wide_48);
    EXPECT_EQ(menu_title(text_item(wide_49)), repeat("\u20AC", 47) + "\u2026");
    EXPECT_EQ(menu_title(text_item("  short  \n")), "short");
    EXPECT_EQ(menu_title(image_item(9, 9)), "Image");
    // The cut counts the joined title, separators included.
    EXPECT_EQ(menu_title(text_item(repeat("x", 44) + "\n" + repeat("y", 10))),
              repeat("x", 44) + " \u23CE " + "\u2026");
}

TEST(CountLabel, SingularOnlyForOne) {
    EXPECT_EQ(count_label(1, "item"), "1 item");
    EXPECT_EQ(count_label(7, "item"), "7 items");
    EXPECT_EQ(count_label(0, "character"), "0 characters");
    EXPECT_EQ(count_label(18446744073709551615ull, "item"), "18446744073709551615 items");
}

TEST(AgeText, UnitsAndBoundaries) {
    struct Row {
        std::int64_t d;
        const char* text;
    };
    const std::int64_t day = 86'400'000;
    // Units round down: 3,599,999 ms is still 59 min. Days run to 13, and 14 days, 1,209,600,000
    // ms, become 2 wk. A copy time in the future gives a negative age and reads "now".
    const Row rows[] = {
        {0, "now"},
        {59'999, "now"},
        {60'000, "1 min"},
        {3'599'999, "59 min"},
        {3'600'000, "1 h"},
        {86'399'999, "23 h"},
        {day, "1 d"},
        {3 * day, "3 d"},
        {1'209'599'999, "13 d"},
        {1'209'600'000, "2 wk"},
        {21 * day, "3 wk"},
        {-1, "now"},
        {-5 * day, "now"},
    };
    const std::int64_t now = 1'765'000'000'000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        EXPECT_EQ(age_text(now - r.d, now), r.text);
    }
    // Extreme clocks must not overflow.
    EXPECT_EQ(age_text(INT64_MIN, INT64_MAX), "30500568904 wk");
    // The pair above lies 2^64 - 1 ms apart, too much for a signed 64-bit difference; divided by
    // 604,800,000 ms a week it gives 30500568904 whole weeks. Swapped, the copy lies in the
    // future.
    EXPECT_EQ(age_text(INT64_MAX, INT64_MIN), "now");
}

TEST(ItemSubtitle, PartsJoinedWithDots) {
    const std::int64_t now = 1'000'000'000'000;
    ClipItem pic = image_item(640, 400);
    pic.source = "Photos";
    pic.copied = now;
    EXPECT_EQ(item_subtitle(pic, now), "640 \u00D7 400  \u00B7  Photos  \u00B7  now");

    ClipItem one = text_item("x", 1, 1);
    one.copied = now - 120'000;
    EXPECT_EQ(item_subtitle(one, now), "1 character  \u00B7  2 min");

    ClipItem none = text_item("", 0, 0);
    none.copied = now;
    EXPECT_EQ(item_subtitle(none, now), "0 characters  \u00B7  now");

    // With more than one line the lines are counted instead of the characters: 3 characters on 2
    // lines read "2 lines". An item without a source, as in the two cases before, simply has one
    // part fewer.
    ClipItem two = text_item("a\nb", 3, 2);
    two.source = "Notepad";
    two.copied = now - 7'200'000;
    EXPECT_EQ(item_subtitle(two, now), "2 lines  \u00B7  Notepad  \u00B7  2 h");
}

}  // namespace
}  // namespace tavrin
