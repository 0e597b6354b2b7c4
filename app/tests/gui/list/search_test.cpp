#include "gui/list/search.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin::gui {
namespace {

TEST(FoldForSearch, LowersAndStripsAccents) {
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"CAFE", "cafe"},
        {"Beta caf\u00E9", "beta cafe"},
        {"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5", "aaaaaa"},
        {"\u0130stanbul", "istanbul"},          // i + U+0307, the mark dropped
        {"e\u0301\u0300", "e"},                  // combining marks go
        {"\u0104\u0106\u010E\u0118\u011E\u0124", "acdegh"},
        {"\u0141\u00D8\u0150\u0158\u0160\u0162", "loorst"},
        {"\u0218\u021A\u0174\u0176\u0179\u017B", "stwyzz"},
        {"\u00E6\u0153\u00DF\u00F0\u00FE\u014B", "\u00E6\u0153\u00DF\u00F0\u00FE\u014B"},  // not folded
        {"\u00C6\u0152", "\u00E6\u0153"},       // lowered only
        {"\u1E9E", "\u00DF"},
        {"\u00FF\u0178", "yy"},
        {"\u0131", "i"},
        {"\u03A3\u0391", "\u03C3\u03B1"},       // other scripts only lowered
        {"\u1EBD", "\u1EBD"},                    // precomposed letters outside the table stay
        {"Tab\t42 .,!", "tab\t42 .,!"},
        {"a\u0363", "a"},                        // inside U+0300..U+036F: dropped
        {"a\u1AB0", "a\u1AB0"},                  // beyond U+036F: kept
        {"\xC3", "\uFFFD"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(fold_for_search(r.in), r.out);
    }
}

TEST(SearchWords, SplitsAtWhiteSpaceAndFolds) {
    EXPECT_EQ(search_words("  Alpha\u3000B\u00C9TA\t\n"), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(search_words("").empty());
    EXPECT_TRUE(search_words(" \u00A0 \u2028 ").empty());
    // A word of marks only folds to nothing but is still a word (and matches everything).
    EXPECT_EQ(search_words("\u0301"), (std::vector<std::string>{""}));
}

class FilterItems : public ::testing::Test {
protected:
    void add(const std::string& id, const std::string& kind, const std::string& preview, const std::string& source = {}) {
        ClipItem item;
        item.id = id;
        item.kind = kind;
        item.preview = preview;
        item.source = source;
        items.push_back(item);
    }
    std::vector<std::string> ids(std::string_view query) const {
        std::vector<std::string> out;
        for (const ClipItem* item : filter_items(items, query)) out.push_back(item->id);
        return out;
    }
    void SetUp() override {
        add("cafe", "text", "Beta caf\u00E9", "Notepad");
        add("ab", "text", "alpha and beta");
        add("ba", "text", "BETA before ALPHA");
        add("pic", "image", "", "Photos");
        add("caps", "text", "SCHR\u00D6DINGER");
        add("img-text", "text", "an image of text");
    }
    std::vector<ClipItem> items;
};

TEST_F(FilterItems, QueryRules) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ids("CAFE"), V{"cafe"});
    EXPECT_EQ(ids("caf\u00C9"), V{"cafe"});
    EXPECT_EQ(ids("alpha beta"), (V{"ab", "ba"}));
    EXPECT_EQ(ids("beta alpha"), (V{"ab", "ba"}));
    EXPECT_EQ(ids("image"), (V{"pic", "img-text"}));
    EXPECT_EQ(ids("Image"), (V{"pic", "img-text"}));
    EXPECT_EQ(ids("pic"), V{"pic"});
    EXPECT_EQ(ids("image picture"), V{"pic"});
    EXPECT_EQ(ids("Photos"), V{});   // the source is not searched
    EXPECT_EQ(ids("Notepad"), V{});
    EXPECT_EQ(ids("schrodinger"), V{"caps"});
    EXPECT_EQ(ids("a a a"), (V{"cafe", "ab", "ba", "pic", "img-text"}));  // overlapping words
    EXPECT_EQ(ids("alpha zulu"), V{});
}

TEST_F(FilterItems, NoWordKeepsEverythingInOrder) {
    const std::vector<std::string> all = {"cafe", "ab", "ba", "pic", "caps", "img-text"};
    EXPECT_EQ(ids(""), all);
    EXPECT_EQ(ids("   \t "), all);
    EXPECT_EQ(ids("\u0301"), all);
}

TEST_F(FilterItems, ResultPointsIntoTheList) {
    const std::vector<const ClipItem*> found = filter_items(items, "beta");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], &items[0]);
    EXPECT_EQ(found[2], &items[2]);
}

TEST_F(FilterItems, CursorWalksOneMatchAtATime) {
    const std::vector<std::string> words = search_words("beta");
    ItemFilterCursor cursor{items, 0};
    EXPECT_EQ(next_matching_item(cursor, words), &items[0]);
    EXPECT_EQ(cursor.position, 1u);
    EXPECT_EQ(next_matching_item(cursor, words), &items[1]);
    EXPECT_EQ(next_matching_item(cursor, words), &items[2]);
    EXPECT_EQ(next_matching_item(cursor, words), nullptr);
    EXPECT_EQ(cursor.position, items.size());
    EXPECT_EQ(next_matching_item(cursor, words), nullptr);
}

}  // namespace
}  // namespace tavrin::gui
