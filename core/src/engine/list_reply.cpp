// The "history.list" reply, written without building a value tree: with a full history it is
// the largest and most frequent reply, and a tree costs several allocations per item.
#include <charconv>
#include <type_traits>

#include "engine/methods.hpp"

namespace tavrin {

namespace {

void append_number(std::string& out, auto n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

}  // namespace

void append_item_view(std::string& out, const ItemView& view) {
    char before = '{';
    for_each_view_member(view, [&out, &before](std::string_view key, auto value) {
        out.push_back(before);
        before = ',';
        out.push_back('"');
        out.append(key);
        out.append("\":");
        if constexpr (std::is_same_v<decltype(value), std::string_view>) json::append_string(out, value);
        else if constexpr (std::is_same_v<decltype(value), bool>) out.append(value ? "true" : "false");
        else append_number(out, value);
    });
    out.push_back('}');
}

std::string history_list_text(const std::vector<ItemView>& views, std::uint64_t count, std::uint64_t max_items,
                              std::uint64_t pinned) {
    std::size_t size = 64;
    for (const ItemView& view : views) size += 280 + view.preview.size() + view.source.size();
    std::string out;
    out.reserve(size);
    out.append("{\"count\":");
    append_number(out, count);
    out.append(",\"items\":[");
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_item_view(out, views[i]);
    }
    out.append("],\"max_items\":");
    append_number(out, max_items);
    out.append(",\"pinned\":");
    append_number(out, pinned);
    out.push_back('}');
    return out;
}

}  // namespace tavrin
