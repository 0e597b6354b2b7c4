/*
 * Checks what is worked out from an item: its id, its preview and line count, the view that
 * gathers these for output as JSON, and the rule for ids that may become file names. The functions
 * for ids and text are run over tables of input and expected result. The view tests then build
 * whole items and check that those results arrive in the right fields, with paths for pictures
 * only.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/text.hpp"
#include "history/item.hpp"
#include "support/history_items.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

struct IdCase {
    ItemKind kind;
    std::string content;
    std::string id;
};

// Ids are saved in the item files and name the picture files, so the same content has to give the
// same id for good. These fixed values catch a change in how they are made.
TEST(ContentId, KnownVectors) {
    const IdCase cases[] = {
        {ItemKind::Text, "", "93107024f21cbba4"},
        {ItemKind::Text, "abc", "b9704cc85f9c2836"},
        {ItemKind::Text, "Hello", "07237abd62fd182a"},  // leading zero kept
    };
    for (const auto& c : cases) EXPECT_EQ(content_id(c.kind, c.content), c.id) << c.content;
}

TEST(ContentId, KindSeparatesTextAndPicture) {
    EXPECT_NE(content_id(ItemKind::Text, "abc"), content_id(ItemKind::Image, "abc"));
    // The length is given because the content has a zero byte inside; without it the string would
    // end after the first four bytes.
    const std::string id = content_id(ItemKind::Image, std::string("\x89PNG\0\xff", 6));
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

struct PreviewCase {
    std::string name;
    std::string text;
    std::string preview;
};

TEST(PreviewText, Table) {
    const std::string a400(400, 'a');
    // The limit is 400 characters, not bytes. White space at the end goes before the length is
    // judged, so 400 letters and a blank get no ellipsis. With 399 letters and two Japanese
    // characters, the first of these is the 400th and stays whole, and the ellipsis replaces the
    // second.
    const PreviewCase cases[] = {
        {"leading breaks and trailing blanks", "\r\n\r\nHello  \n", "Hello"},
        {"401 letters", std::string(401, 'a'), a400 + "\u2026"},
        {"exactly 400", a400, a400},
        {"leading spaces kept", "  x", "  x"},
        {"tab at start kept", "\tx", "\tx"},
        {"inner breaks kept", "a\r\nb\n", "a\r\nb"},
        {"trailing non-ASCII white space", "x\u3000\u00A0\u2029", "x"},
        {"white only", " \n\t", ""},
        {"empty", "", ""},
        // 400 scalars of two bytes each, then white space: no ellipsis, no split sequence.
        {"400 two-byte letters then blank", [] { std::string s; for (int i = 0; i < 400; ++i) s += "é"; return s + " "; }(),
         [] { std::string s; for (int i = 0; i < 400; ++i) s += "é"; return s; }()},
        {"cut never splits a sequence", std::string(399, 'a') + "日本", std::string(399, 'a') + "日\u2026"},
        {"invalid tail byte is not white", "x \x80", "x \x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(preview_text(c.text), c.preview) << c.name;
}

TEST(TextLineCount, Table) {
    // Blank lines at the end don't count but those at the start do, so "\n\nx" has 3 lines
    // although its preview drops the first two. \r\n is one break, and a text that is empty or all
    // white space still has 1 line.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"a\n\nb\n", 3}, {"", 1}, {"  \n \n", 1}, {"a\nb", 2}, {"a\r\nb\r\n\r\n", 2}, {"\n\nx", 3},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(text_line_count(text), lines) << text;
}

TEST(ItemView, TextViewAndSortedJson) {
    Item item;
    item.id = content_id(ItemKind::Text, "Hello\n");
    item.text = "Hello\n";
    item.bytes = 6;
    item.html = "<b>Hello</b>";
    item.copied = -5;
    item.first_copied = 9;
    item.times = 2;
    item.source = "Editor";
    const ItemView v = item_view("data", item);
    // The break at the end is left out of the preview but counted in chars, 5 letters and 1 break,
    // and it starts no second line.
    EXPECT_EQ(v.preview, "Hello");
    EXPECT_EQ(v.chars, 6u);
    EXPECT_EQ(v.lines, 1u);
    EXPECT_TRUE(v.rich);
    EXPECT_FALSE(v.image.has_value());
    EXPECT_FALSE(v.thumb.has_value());
    // The keys come in alphabetical order, and image and thumb are left out instead of being
    // written as null.
    EXPECT_EQ(json::write_compact(item_view_to_json(v)),
              "{\"bytes\":6,\"chars\":6,\"copied\":-5,\"first_copied\":9,\"height\":0,\"id\":\"" + item.id +
                  "\",\"kind\":\"text\",\"lines\":1,\"pinned\":false,\"pinned_at\":0,\"preview\":\"Hello\","
                  "\"rich\":true,\"source\":\"Editor\",\"times\":2,\"width\":0}");
}

TEST(ItemView, ImageViewHasPathsEvenWithoutFiles) {
    testing::ScratchDir dir("view-données");
    Item item;
    item.id = "0123456789abcdef";
    item.kind = ItemKind::Image;
    item.width = 3;
    item.height = 4;
    item.bytes = 77;
    // No picture is written beforehand: the paths are put together from the folder and the id
    // alone, so having one doesn't mean that the file exists. The é in the folder's name checks
    // that they stay UTF-8.
    const ItemView v = item_view(dir.utf8(), item);
    ASSERT_TRUE(v.image && v.thumb);
    EXPECT_EQ(*v.image, path_to_utf8(dir.path() / "images" / "0123456789abcdef.png"));
    EXPECT_EQ(*v.thumb, path_to_utf8(dir.path() / "images" / "0123456789abcdef.thumb.png"));
    EXPECT_EQ(v.chars, 0u);
    // A picture has 0 lines, unlike an empty text, which has 1.
    EXPECT_EQ(v.lines, 0u);
    EXPECT_EQ(v.preview, "");
    const std::string json = json::write_compact(item_view_to_json(v));
    EXPECT_NE(json.find("\"image\":"), std::string::npos);
    EXPECT_LT(json.find("\"id\":"), json.find("\"image\":"));
    EXPECT_LT(json.find("\"source\":"), json.find("\"thumb\":"));
    EXPECT_LT(json.find("\"thumb\":"), json.find("\"times\":"));
}

TEST(ItemViews, KeepListOrder) {
    std::vector<Item> items = {testing::text_item("b", 2), testing::text_item("a", 1)};
    const auto views = item_views("d", items);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].id, items[0].id);
    EXPECT_EQ(views[1].id, items[1].id);
}

TEST(SafeItemId, OnlyPlainFileNameComponents) {
    // These come close to device names without being one: "com10" has a digit too many, "lpt" has
    // none, and U+00B4 is an accent, not a superscript digit like the refused U+00B9 and U+00B2.
    for (std::string_view good : {"0123456789abcdef", "x", "\u00e9", "console", "com10", "lpt", "nul1", "com\u00b4"})
        EXPECT_TRUE(is_safe_item_id(good)) << good;
    // A full stop would let one id's files take another's names ("x.thumb" + ".png" is the thumbnail
    // of "x"); Windows maps device names to devices whatever follows them.
    for (std::string_view bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "c:", "x\n", "a.b", "x.thumb", "a.",
                                 "a ", "a*b", "a?b", "con", "CON", "LPT1", "com0", "nul", "Aux", "prn", "conin$",
                                 "CONOUT$", "com\u00b9", "LPT\u00b2", "con.x", "nul.txt", "COM1.png"})
        EXPECT_FALSE(is_safe_item_id(bad)) << bad;
}

}  // namespace
}  // namespace tavrin
