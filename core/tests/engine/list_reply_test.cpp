// The list reply is written by hand; it must read exactly like the value tree the other replies use.
#include <gtest/gtest.h>

#include "engine/methods.hpp"
#include "engine_test_support.hpp"
#include "history/item.hpp"

namespace tavrin::testing {
namespace {

// Compares two ways of writing the same reply: append_item_view and history_list_text against
// json::write_compact on a value tree. Each view is compared alone first, where a mismatch is
// shown with the item's id, and then all three together inside a list reply. A change to the
// reply's format has to be made on both paths, or these comparisons fail.
ItemView text_view() {
    ItemView v;
    v.id = "b9704cc85f9c2836";
    v.kind = ItemKind::Text;
    v.preview = "quote \" backslash \\ tab \t bell \x07 \u00e9 \u2026";
    v.chars = 3;
    v.lines = 1;
    v.bytes = 18446744073709551615ull;
    v.pinned = true;
    v.pinned_at = -1;
    // The lowest 64-bit value can't be written as one literal, because the minus is applied to a
    // positive number that is already one too large.
    v.copied = -9223372036854775807ll - 1;
    v.first_copied = 9223372036854775807ll;
    v.times = 4294967295u;
    v.source = "Editor\n";
    v.rich = true;
    return v;
}

ItemView image_view() {
    ItemView v;
    v.id = "0123456789abcdef";
    v.kind = ItemKind::Image;
    v.width = 1920;
    v.height = 1080;
    v.bytes = 3189995;
    v.copied = 1700000000000;
    v.first_copied = 1690000000000;
    v.times = 2;
    v.image = "C:\\data\\images\\0123456789abcdef.png";
    v.thumb = "/data/images/0123456789abcdef.thumb.png";
    return v;
}

TEST(ListReply, ReadsLikeTheValueTree) {
    const std::vector<ItemView> views = {text_view(), image_view(), ItemView{}};
    for (const ItemView& view : views) {
        std::string direct;
        append_item_view(direct, view);
        EXPECT_EQ(direct, json::write_compact(item_view_to_json(view))) << view.id;
    }

    json::Value tree = json::Value::object();
    json::Array items;
    for (const ItemView& view : views) items.push_back(item_view_to_json(view));
    // Set in another order than the reply has them: the texts match only if the tree writes its
    // members sorted by name.
    tree.set("pinned", 1);
    tree.set("max_items", 1000);
    tree.set("items", json::Value(std::move(items)));
    tree.set("count", 3);
    EXPECT_EQ(history_list_text(views, 3, 1000, 1), json::write_compact(tree));
    EXPECT_EQ(history_list_text({}, 0, 50, 0), R"({"count":0,"items":[],"max_items":50,"pinned":0})");
}

}  // namespace
}  // namespace tavrin::testing
