// What a damaged pinned.json or history.json still holds: the items whole before the damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "history/files.hpp"
#include "support/history_items.hpp"

namespace tavrin {
namespace {

using testing::text_item;

// Byte offset one past the character a position names.
std::size_t offset_after(std::string_view text, json::Position pos) {
    std::size_t line_start = 0;
    for (std::uint32_t line = 1; line < pos.line; ++line) line_start = text.find('\n', line_start) + 1;
    return line_start + pos.column;
}

// The items of a whole file, and where each ends in its text.
struct WholeFile {
    std::vector<Item> items;
    std::vector<std::size_t> ends;
};

WholeFile whole_file(std::string_view text) {
    WholeFile out;
    auto file = parse_item_file_text(text);
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error());
    if (!file.ok()) return out;
    out.items = file->items;
    auto value = json::parse(text);
    const json::Value& items = value->is_array() ? value->as_array()[1] : *value->find("items");
    for (const json::Value& item : items.as_array()) out.ends.push_back(offset_after(text, item.end()));
    return out;
}

std::vector<Item> sample_items() {
    std::vector<Item> items = {text_item("one", 30, true), text_item("two } ] \" { [ \\", 20, true),
                               text_item("three", 10, true)};
    items[1].rtf = "{\\rtf1 [x]}";
    items[2].html = std::string("<b>\xff</b>", 8);  // not UTF-8: written in Base64
    return items;
}

// The same three items written in every form the reader takes: the file as written, its members in
// another order after a member the reader passes over, the array forms, and no white space.
std::vector<std::string> sample_layouts() {
    const std::string written = item_file_text(PinnedFile{1, sample_items()});
    const std::string items = written.substr(written.find('['), written.rfind(']') - written.find('[') + 1);
    return {
        written,
        R"({"note": {"a": "]}\"", "b": [1, [2, {}]]}, "items": )" + items + R"(, "version": 1})",
        "[1, " + items + "]",
        R"([7,[["a","text","x",null,null,0,0,1,false,0,5],["b","text","y",null,"<i>",0,0,1,true,5,6,6,2,"App"],)"
        R"({"id":"c","kind":"image","copied":1}]])",
    };
}

TEST(ItemsBeforeDamage, AFileCutAnywhereGivesEveryItemWholeBeforeTheCut) {
    for (const std::string& text : sample_layouts()) {
        SCOPED_TRACE(text);
        const WholeFile whole = whole_file(text);
        ASSERT_EQ(whole.items.size(), 3u);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            std::size_t count = 0;
            while (count < whole.ends.size() && whole.ends[count] <= cut) ++count;
            const std::vector<Item> expected(whole.items.begin(), whole.items.begin() + static_cast<long>(count));
            ASSERT_EQ(items_before_damage(text.substr(0, cut)), expected) << "cut after " << cut << " bytes";
        }
    }
}

TEST(ItemsBeforeDamage, TheItemsBeforeTheDamageAndNoneAfterIt) {
    const std::string one = R"({"id": "1", "kind": "text", "text": "one", "copied": 1})";
    const std::string two = R"({"id": "2", "kind": "text", "text": "two", "copied": 2})";
    const std::string three = R"({"id": "3", "kind": "text", "text": "three", "copied": 3})";
    const auto file = [](const std::string& items) { return R"({"version": 1, "items": [)" + items + "]}"; };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"an item that isn't one", file(one + R"(, {"id": "x", "kind": "picture", "copied": 1}, )" + three), {"1"}},
        {"bytes overwritten inside an item", file(one + ", " + two + R"(, {"id": "3", "ki\0\0\0\0)" + three),
         {"1", "2"}},
        {"a lost comma", file(one + ", " + two + " " + three), {"1", "2"}},
        {"a lost bracket", file(one + ", " + two.substr(1) + ", " + three), {"1"}},
        {"a member before the items that is broken", R"({"version": x, "items": [)" + one + "]}", {}},
        {"a version out of range", R"({"version": -1, "items": [)" + one + ", " + two + "]}", {"1", "2"}},
        {"junk after the end", file(one + ", " + two) + std::string("\n\0\0\0", 4), {"1", "2"}},
        {"items named twice", R"({"items": [)" + one + R"(], "version": 1, "items": [)" + two + "]}", {"1"}},
        {"items that aren't a list", R"({"version": 1, "items": {"a": )" + one + "}}", {}},
        {"no items at all", R"({"version": 1})", {}},
        {"a text", R"("items")", {}},
        {"nothing", "", {}},
        {"a comma that ends the list", file(one + ", "), {"1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const Item& item : items_before_damage(c.text)) ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_FALSE(parse_item_file_text(c.text).ok()) << c.what;  // damaged, every one
    }
}

// An item nested as deep as the reader refuses in the file is the damage, though read by itself it
// would be whole.
TEST(ItemsBeforeDamage, NestingCountsAsInTheWholeFile) {
    const auto file_with_depth = [](int levels) {
        // The file's object and "items" are two levels, the item a third: `levels` more inside it.
        return R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1}, {"id": "b", "kind": "text",)"
               R"( "copied": 2, "deep": )" +
               std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']') +
               "}]}";
    };
    const std::string deepest_read = file_with_depth(json::max_depth - 4);
    ASSERT_TRUE(parse_item_file_text(deepest_read).ok());
    EXPECT_EQ(items_before_damage(deepest_read).size(), 2u);
    const std::string too_deep = file_with_depth(json::max_depth - 3);
    ASSERT_FALSE(parse_item_file_text(too_deep).ok());
    EXPECT_EQ(items_before_damage(too_deep).size(), 1u);
}

}  // namespace
}  // namespace tavrin
