// Reading "history.list" results into ClipItems, their order and their diagnostic text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/engine_client/history_list.hpp"
#include "support/json_text.hpp"

namespace tavrin {
namespace {

using json::Value;

using testing::parsed;

// Gives literal JSON to the history list reader and checks which forms it accepts, which defaults
// it fills in and the exact error for each fault. list_of parses and reads a whole result;
// item_error wraps a single element in an items array, so that the element's fault comes back as
// the error of the list. The ordering tests build their items directly and compare ids only, and
// one more shows that a list read from JSON is already in that order. The last test checks the
// diagnostic text, escapes included.
Result<HistoryList, std::string> list_of(std::string_view ok) { return history_list_from_value(parsed(ok)); }

// An item that is accepted gives "(read)", which matches no expected error, so a fault that goes
// unnoticed shows up as an ordinary mismatch.
std::string item_error(std::string_view item) {
    auto r = list_of(std::string(R"({"items":[)") + std::string(item) + "]}");
    return r.ok() ? "(read)" : r.error();
}

TEST(HistoryListTest, MaxItems) {
    // An unusable max_items doesn't fail the list; it reads as 50, the same as a missing one. That
    // covers negative, quoted and null values and also 7.0, which is whole but written as a
    // fraction. Zero is a real value and stays 0, and the largest unsigned 64-bit number is kept
    // exactly.
    struct Case {
        const char* ok;
        std::uint64_t max_items;
    } cases[] = {{R"({"items":[],"max_items":50})", 50},  {R"({"items":[]})", 50},
                 {R"({"items":[],"max_items":7})", 7},   {R"({"items":[],"max_items":0})", 0},
                 {R"({"items":[],"max_items":-3})", 50}, {R"({"items":[],"max_items":12.5})", 50},
                 {R"({"items":[],"max_items":"12"})", 50}, {R"({"items":[],"max_items":null})", 50},
                 {R"({"items":[],"max_items":7.0})", 50}, {R"({"items":[],"max_items":18446744073709551615})",
                                                           18446744073709551615ull}};
    for (const Case& c : cases) {
        auto r = list_of(c.ok);
        ASSERT_TRUE(r.ok()) << c.ok << ": " << r.error();
        EXPECT_TRUE(r->items.empty());
        EXPECT_EQ(r->max_items, c.max_items) << c.ok;
    }
}

TEST(HistoryListTest, ItemsMustBeASequence) {
    // Unlike max_items, the items have no default. A result without the member, or one that isn't
    // an object at all, is treated as if items were null, so the first three rows share one
    // message. A member of another type is named by its own type.
    struct Case {
        const char* ok;
        const char* error;
    } cases[] = {{"{}", "invalid type: null, expected a sequence"},
                 {"null", "invalid type: null, expected a sequence"},
                 {"[]", "invalid type: null, expected a sequence"},
                 {R"({"items":{}})", "invalid type: map, expected a sequence"},
                 {R"({"items":null})", "invalid type: null, expected a sequence"},
                 {R"({"items":"x"})", "invalid type: string \"x\", expected a sequence"}};
    for (const Case& c : cases) {
        auto r = list_of(c.ok);
        ASSERT_FALSE(r.ok()) << c.ok;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(ClipItemTest, MinimalItemTakesDefaults) {
    auto r = list_of(R"({"items":[{"id":"x","kind":"text"}]})");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->items.size(), 1u);
    // Only the two required fields are set and the rest is left to ClipItem's defaults, so
    // comparing whole items shows that missing members leave them untouched.
    ClipItem expected;
    expected.id = "x";
    expected.kind = "text";
    EXPECT_EQ(r->items[0], expected);
    // A missing picture path is an empty optional, not an empty string.
    EXPECT_FALSE(r->items[0].image);
    EXPECT_FALSE(r->items[0].thumb);
}

TEST(ClipItemTest, EveryFieldAsTheEngineSendsIt) {
    // The counts beside the items and the item's "first_copied" have no place in the result and
    // are passed over. The width is the largest unsigned 32-bit value, and the negative pin time
    // shows that times are signed.
    auto r = list_of(R"({"count":1,"items":[{"bytes":5000,"chars":0,"copied":1765357503000,"first_copied":1,
        "height":40,"id":"i1","image":"C:\\d\\images\\i1.png","kind":"image","lines":0,"pinned":true,
        "pinned_at":-7,"preview":"","rich":false,"source":"Paint","thumb":"C:\\d\\images\\i1.thumb.png",
        "times":3,"width":4294967295}],"max_items":20,"pinned":1})");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->items.size(), 1u);
    const ClipItem& c = r->items[0];
    // The values stand in the order of the fields: id, kind, preview, chars, lines, rich, width,
    // height, bytes, pinned, pinned_at, copied, times, source, image, thumb. The array form of an
    // item uses the same order, so moving a field would change what such arrays mean.
    EXPECT_EQ(c, (ClipItem{"i1", "image", "", 0, 0, false, 4294967295u, 40, 5000, true, -7, 1765357503000, 3,
                           "Paint", "C:\\d\\images\\i1.png", "C:\\d\\images\\i1.thumb.png"}));
    EXPECT_EQ(r->max_items, 20u);
}

TEST(ClipItemTest, FieldFaults) {
    // A member that is present must have the right type, and for the fields tried here null is a
    // fault, not a missing value. Names are case-sensitive, so "Id" doesn't supply the id. Number
    // ranges are checked to the last step: 4294967296 is one more than an unsigned 32-bit field
    // holds, 9223372036854775808 one more than a signed 64-bit one. 1e3 counts as a fraction and
    // is reported as 1000.0. Missing fields are looked for after the members are read, id before
    // kind.
    struct Case {
        const char* item;
        const char* error;
    } cases[] = {
        {R"({"id":"x"})", "missing field `kind`"},
        {R"({"kind":"text"})", "missing field `id`"},
        {R"({"preview":"p"})", "missing field `id`"},
        {R"({"Id":"x","kind":"text"})", "missing field `id`"},
        {R"({"id":"x","kind":"text","preview":null})", "invalid type: null, expected a string"},
        {R"({"id":"x","kind":"text","source":null})", "invalid type: null, expected a string"},
        {R"({"id":null,"kind":"text"})", "invalid type: null, expected a string"},
        {R"({"id":5,"kind":"text"})", "invalid type: integer `5`, expected a string"},
        {R"({"id":"x","kind":"text","rich":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"id":"x","kind":"text","pinned":null})", "invalid type: null, expected a boolean"},
        {R"({"id":"x","kind":"text","width":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":"x","kind":"text","width":5.0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"id":"x","kind":"text","times":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"id":"x","kind":"text","height":"4"})", "invalid type: string \"4\", expected u32"},
        {R"({"id":"x","kind":"text","bytes":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"id":"x","kind":"text","bytes":1e3})", "invalid type: floating point `1000.0`, expected u64"},
        {R"({"id":"x","kind":"text","chars":-2})", "invalid value: integer `-2`, expected usize"},
        {R"({"id":"x","kind":"text","lines":true})", "invalid type: boolean `true`, expected usize"},
        {R"({"id":"x","kind":"text","copied":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"id":"x","kind":"text","pinned_at":0.5})", "invalid type: floating point `0.5`, expected i64"},
        {R"({"id":"x","kind":"text","image":5})", "invalid type: integer `5`, expected a string"},
        {R"({"id":"x","kind":"text","thumb":[]})", "invalid type: sequence, expected a string"},
        // Keys in ascending byte order: "bytes" is reported before "width", and both before a missing kind.
        {R"({"width":-1,"bytes":"b","id":"x"})", "invalid type: string \"b\", expected u64"},
        {R"({"zeta":1,"width":-1,"id":"x"})", "invalid value: integer `-1`, expected u32"},
        {R"(["x"])", "invalid length 1, expected struct ClipItem with 16 elements"},
        {R"([])", "invalid length 0, expected struct ClipItem with 16 elements"},
        {R"(["x","text","",0,0,false,0,0,0,false,0,0,0,"",null,null,1])",
         "invalid length 17, expected fewer elements in array"},
        // The sixteen fields are read before the length is judged.
        {R"(["x","text","",0,0,false,0,0,0,false,0,0,-1,"",null,null,1])",
         "invalid value: integer `-1`, expected u32"},
        {R"(["x",null])", "invalid type: null, expected a string"},
        {R"("x")", "invalid type: string \"x\", expected struct ClipItem"},
        {"5", "invalid type: integer `5`, expected struct ClipItem"},
        {"null", "invalid type: null, expected struct ClipItem"},
    };
    for (const Case& c : cases) EXPECT_EQ(item_error(c.item), c.error) << c.item;
}

TEST(ClipItemTest, AcceptedForms) {
    // An item may also be an array of its fields in order. The first two are required, and those
    // left off the end take their defaults, so ["x","text"] is enough while ["x"] is a fault. Null
    // is accepted for the two picture paths. The kind may be any string, and unknown members are
    // skipped whatever their type, even an "Id" holding an array.
    struct Case {
        const char* item;
        ClipItem expected;
    } cases[] = {
        {R"(["x","text"])", ClipItem{"x", "text"}},
        {R"(["x","text","pre",3])", ClipItem{"x", "text", "pre", 3}},
        {R"(["x","text","",0,0,false,0,0,0,false,0,0,0,"",null,"t"])",
         ClipItem{"x", "text", "", 0, 0, false, 0, 0, 0, false, 0, 0, 0, "", std::nullopt, "t"}},
        {R"({"id":"x","kind":"text","image":null,"thumb":null})", ClipItem{"x", "text"}},
        {R"({"id":"x","kind":"whatever","copied":-5})",
         ClipItem{"x", "whatever", "", 0, 0, false, 0, 0, 0, false, 0, -5}},
        {R"({"id":"x","kind":"text","first_copied":"anything","Id":[]})", ClipItem{"x", "text"}},
    };
    for (const Case& c : cases) {
        auto r = list_of(std::string(R"({"items":[)") + c.item + "]}");
        ASSERT_TRUE(r.ok()) << c.item << ": " << r.error();
        ASSERT_EQ(r->items.size(), 1u);
        EXPECT_EQ(r->items[0], c.expected) << c.item;
    }
}

TEST(ClipItemTest, OneBadItemFailsTheWholeList) {
    // The second element lacks its kind and the third its id, so the message tells which of them
    // stopped the reading. The good first element is not returned on its own.
    auto r = list_of(R"({"items":[{"id":"a","kind":"text"},{"id":"b"},{"kind":"text"}]})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "missing field `kind`");  // the first faulty element in array order
}

// Sets just what the ordering looks at: the id, the pin with its time, and the copy time.
ClipItem item(std::string id, bool pinned, std::int64_t pinned_at, std::int64_t copied) {
    ClipItem c;
    c.id = std::move(id);
    c.kind = "text";
    c.pinned = pinned;
    c.pinned_at = pinned_at;
    c.copied = copied;
    return c;
}

// Reduces items to their ids, which keeps the expected orders short and makes a failure print
// readable lists.
std::vector<std::string> ids(const std::vector<ClipItem>& items) {
    std::vector<std::string> out;
    for (const ClipItem& c : items) out.push_back(c.id);
    return out;
}

using Ids = std::vector<std::string>;

TEST(OrderItemsTest, Rules) {
    // Pinned items come first, by ascending pin time and then by id; the others follow by
    // descending copy time. In the worked example p1 was pinned at 100 and p2 at 200, so p1 leads
    // although p2 was copied later, and then come the copy times 30, 20 and 10. Equal copy times
    // keep their incoming order, so the sort has to be stable there. Ids compare as unsigned
    // bytes: 0xC3 is 195 and sorts after "z" at 122, whereas as a signed char it would be negative
    // and sort first.
    struct Case {
        const char* name;
        std::vector<ClipItem> in;
        Ids out;
    } cases[] = {
        {"worked_example",
         {item("a", false, 0, 10), item("b", false, 0, 30), item("p2", true, 200, 50), item("p1", true, 100, 5),
          item("i", false, 0, 20)},
         {"p1", "p2", "b", "i", "a"}},
        {"pin_time_ascending", {item("x", true, 200, 0), item("y", true, 100, 0)}, {"y", "x"}},
        {"equal_pin_time_by_id", {item("b", true, 5, 9), item("a", true, 5, 1)}, {"a", "b"}},
        {"prefix_first", {item("ab", true, 5, 0), item("a", true, 5, 0)}, {"a", "ab"}},
        {"bytes_unsigned", {item("\xC3\xA9", true, 5, 0), item("z", true, 5, 0)}, {"z", "\xC3\xA9"}},
        {"pin_time_zero_first", {item("late", true, 10, 0), item("zero", true, 0, 0)}, {"zero", "late"}},
        {"negative_pin_time_first", {item("p", true, 0, 0), item("n", true, -1, 0)}, {"n", "p"}},
        {"equal_copied_keep_order", {item("1", false, 0, 7), item("2", false, 0, 7), item("3", false, 0, 9)},
         {"3", "1", "2"}},
        {"no_pins_newest_first", {item("old", false, 0, -5), item("new", false, 0, 3)}, {"new", "old"}},
        {"pin_time_without_pin_ignored", {item("u", false, 500, 1), item("v", false, 0, 2), item("p", true, 900, 0)},
         {"p", "v", "u"}},
        {"empty", {}, {}},
    };
    // The row's name is printed on failure, because the ids alone don't say which rule was broken.
    for (const Case& c : cases) EXPECT_EQ(ids(order_items(c.in)), c.out) << c.name;
}

TEST(OrderItemsTest, HistoryListIsOrdered) {
    // The pinned item has the oldest copy time and stands last in the JSON, so its place at the
    // front can come only from the reader's ordering. It gives no pin time, which doesn't make it
    // any less pinned.
    auto r = list_of(R"({"items":[{"id":"a","kind":"text","copied":1},{"id":"b","kind":"text","copied":2},
                                  {"id":"p","kind":"text","pinned":true,"copied":0}]})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(ids(r->items), (Ids{"p", "b", "a"}));
}

TEST(DescribeClipItemTest, Text) {
    // The id holds a quote and the preview a backslash and a line break, so the expected text
    // shows each of them escaped and the description stays on one line. The size is written even
    // for a text, as 0x0.
    ClipItem c{"x\"1", "text", "a\\b\nc", 5, 2, true, 0, 0, 7, true, 100, -3, 2, "Ed", std::nullopt, "t.png"};
    EXPECT_EQ(describe_clip_item(c),
              "item \"x\\\"1\": text \"a\\\\b\\nc\", 5 characters, 2 lines, with formatting, 0x0, 7 bytes, pinned at 100, "
              "copied at -3, 2 times, from \"Ed\", picture none, thumbnail \"t.png\"");
    const std::string one = describe_clip_item(c);
    std::vector<ClipItem> two{c, c};
    // Several items are joined with "; ", and an empty list or an empty optional gets words of its
    // own instead of an empty text.
    EXPECT_EQ(describe_clip_items(two), one + "; " + one);
    EXPECT_EQ(describe_clip_items({}), "no items");
    EXPECT_EQ(describe_clip_item(std::optional<ClipItem>()), "no item");
    EXPECT_EQ(describe_clip_item(std::optional<ClipItem>(c)), one);
    // From here the item differs from the text kept in "one", which was made before the change. An
    // unpinned item still shows its pin time, so a time left over from an earlier pin stays
    // visible in the output.
    c.pinned = false;
    c.image = "p.png";
    EXPECT_NE(describe_clip_item(c).find("not pinned (pin time 100), copied"), std::string::npos);
    EXPECT_TRUE(describe_clip_item(c).ends_with("picture \"p.png\", thumbnail \"t.png\""));
}

}  // namespace
}  // namespace tavrin
