// The "history.list" reply, written without building a value tree: with a full history it is
// the largest and most frequent reply, and a tree costs several allocations per item.
#include <charconv>

#include "engine/methods.hpp"

namespace tavrin {

namespace {

void append_number(std::string& out, auto n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

// Keys are passed as the literal `"key":` so each one is a single append.
void reply_number_member(std::string& out, std::string_view quoted_key, auto n) {
    out.append(quoted_key);
    append_number(out, n);
    out.push_back(',');
}

void reply_string_member(std::string& out, std::string_view quoted_key, std::string_view value) {
    out.append(quoted_key);
    json::append_string(out, value);
    out.push_back(',');
}

void reply_bool_member(std::string& out, std::string_view quoted_key, bool value) {
    out.append(quoted_key);
    out.append(value ? "true," : "false,");
}

}  // namespace

void append_item_view(std::string& out, const ItemView& view) {
    // Members in ascending byte order of their names.
    out.push_back('{');
    reply_number_member(out, "\"bytes\":", view.bytes);
    reply_number_member(out, "\"chars\":", view.chars);
    reply_number_member(out, "\"copied\":", view.copied);
    reply_number_member(out, "\"first_copied\":", view.first_copied);
    reply_number_member(out, "\"height\":", view.height);
    reply_string_member(out, "\"id\":", view.id);
    if (view.image) reply_string_member(out, "\"image\":", *view.image);
    reply_string_member(out, "\"kind\":", item_kind_name(view.kind));
    reply_number_member(out, "\"lines\":", view.lines);
    reply_bool_member(out, "\"pinned\":", view.pinned);
    reply_number_member(out, "\"pinned_at\":", view.pinned_at);
    reply_string_member(out, "\"preview\":", view.preview);
    reply_bool_member(out, "\"rich\":", view.rich);
    reply_string_member(out, "\"source\":", view.source);
    if (view.thumb) reply_string_member(out, "\"thumb\":", *view.thumb);
    reply_number_member(out, "\"times\":", view.times);
    out.append("\"width\":");
    append_number(out, view.width);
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
