/*
 * Checks how a query is cut into folded words and which clip items those words keep. A fixture
 * fills one list before each test, and its helper turns a filter result into ids, so an
 * expectation covers both the matches and their order. The last tests use the same list to check
 * that results are pointers into it and that a cursor can step through the matches.
 */
#include "gui/list/search.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin::gui {
namespace {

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
    // The order of these calls matters: the tests compare ids in list order and address the first
    // three items by index.
    void SetUp() override {
        add("cafe", "text", "Beta caf\u00E9", "Notepad");
        add("ab", "text", "alpha and beta");
        add("ba", "text", "BETA before ALPHA");
        // With an empty preview, this item can't be found through its text.
        add("pic", "image", "", "Photos");
        add("caps", "text", "SCHR\u00D6DINGER");
        add("img-text", "text", "an image of text");
        add("viet", "text", "Vi\u1EC7t Nam");
        add("greek", "text", "\u0386\u03BB\u03C6\u03B1 \u03BA\u03B1\u03B9 \u03A9\u03BC\u03AD\u03B3\u03B1");
        add("street", "text", "Hauptstra\u00DFe 5");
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
    // Every word has to match: "img-text" contains "image" but not "picture", so it drops out.
    EXPECT_EQ(ids("image picture"), V{"pic"});
    EXPECT_EQ(ids("Photos"), V{});   // the source is not searched
    EXPECT_EQ(ids("Notepad"), V{});
    EXPECT_EQ(ids("schrodinger"), V{"caps"});
    EXPECT_EQ(ids("a a a"), (V{"cafe", "ab", "ba", "pic", "img-text", "viet", "street"}));  // overlapping words
    EXPECT_EQ(ids("alpha zulu"), V{});
    // Every letter with a canonical decomposition, not only Latin ones; ß as "ss" both ways.
    EXPECT_EQ(ids("viet"), V{"viet"});
    EXPECT_EQ(ids("VIE\u0323\u0302T"), V{"viet"});
    EXPECT_EQ(ids("\u03B1\u03BB\u03C6\u03B1 \u03C9\u03BC\u03B5\u03B3\u03B1"), V{"greek"});
    EXPECT_EQ(ids("\u03A9\u039C\u0388\u0393\u0391"), V{"greek"});
    EXPECT_EQ(ids("hauptstrasse"), V{"street"});
    EXPECT_EQ(ids("STRA\u1E9EE"), V{"street"});
}

TEST_F(FilterItems, NoWordKeepsEverythingInOrder) {
    const std::vector<std::string> all = {"cafe", "ab", "ba", "pic", "caps", "img-text", "viet", "greek", "street"};
    EXPECT_EQ(ids(""), all);
    EXPECT_EQ(ids("   \t "), all);
    EXPECT_EQ(ids("\u0301"), all);
}

TEST_F(FilterItems, ResultPointsIntoTheList) {
    // The pointers stay valid only while the vector isn't reallocated, so nothing may be added to
    // it after this call.
    const std::vector<const ClipItem*> found = filter_items(items, "beta");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], &items[0]);
    EXPECT_EQ(found[2], &items[2]);
}

TEST_F(FilterItems, CursorWalksOneMatchAtATime) {
    const std::vector<std::string> words = search_words("beta");
    ItemFilterCursor cursor{items, 0};
    EXPECT_EQ(next_matching_item(cursor, words), &items[0]);
    // The position is one past the match just returned, so the next call resumes there and can't
    // return the same item twice.
    EXPECT_EQ(cursor.position, 1u);
    EXPECT_EQ(next_matching_item(cursor, words), &items[1]);
    EXPECT_EQ(next_matching_item(cursor, words), &items[2]);
    EXPECT_EQ(next_matching_item(cursor, words), nullptr);
    EXPECT_EQ(cursor.position, items.size());
    EXPECT_EQ(next_matching_item(cursor, words), nullptr);
}

}  // namespace
}  // namespace tavrin::gui
