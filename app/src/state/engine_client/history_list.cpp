#include "state/engine_client/history_list.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tavrin {

using json::Value;

namespace {

// The reply was parsed before: errors carry no position.
constexpr json::Decoder kListDecoder{false};

using Step = Status<json::Error>;

template <class T>
Step assign(Result<T, json::Error> r, T& out) {
    if (!r) return err(std::move(r).error());
    out = *r;
    return ok_unit;
}

Step read_text(const Value& v, std::string& out) {
    auto r = kListDecoder.read_string(v);
    if (!r) return err(std::move(r).error());
    out = std::string(*r);
    return ok_unit;
}

Step read_optional_text(const Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return ok_unit;
    }
    std::string s;
    if (auto r = read_text(v, s); !r) return r;
    out = std::move(s);
    return ok_unit;
}

struct FieldReader {
    std::string_view name;
    Step (*read)(const Value&, ClipItem&);
};

// Declared order: also the order of the array form.
const std::array<FieldReader, 16> kFields{{
    {"id", [](const Value& v, ClipItem& c) { return read_text(v, c.id); }},
    {"kind", [](const Value& v, ClipItem& c) { return read_text(v, c.kind); }},
    {"preview", [](const Value& v, ClipItem& c) { return read_text(v, c.preview); }},
    {"chars", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_usize(v), c.chars); }},
    {"lines", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_usize(v), c.lines); }},
    {"rich", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_bool(v), c.rich); }},
    {"width", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_u32(v), c.width); }},
    {"height", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_u32(v), c.height); }},
    {"bytes", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_u64(v), c.bytes); }},
    {"pinned", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_bool(v), c.pinned); }},
    {"pinned_at", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_i64(v), c.pinned_at); }},
    {"copied", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_i64(v), c.copied); }},
    {"times", [](const Value& v, ClipItem& c) { return assign(kListDecoder.read_u32(v), c.times); }},
    {"source", [](const Value& v, ClipItem& c) { return read_text(v, c.source); }},
    {"image", [](const Value& v, ClipItem& c) { return read_optional_text(v, c.image); }},
    {"thumb", [](const Value& v, ClipItem& c) { return read_optional_text(v, c.thumb); }},
}};

Result<ClipItem, json::Error> read_object_item(const Value& element) {
    // Keys in ascending byte order, as the parsed object of the reply keeps them; a repeated key
    // keeps its last value.
    Value sorted = element;
    json::keep_last_duplicates(sorted);
    json::sort_keys(sorted);
    ClipItem item;
    bool seen_id = false;
    bool seen_kind = false;
    for (const json::Member& m : sorted.as_object()) {
        auto field =
            std::find_if(kFields.begin(), kFields.end(), [&](const FieldReader& f) { return f.name == m.key; });
        if (field == kFields.end()) continue;
        if (auto r = field->read(m.value, item); !r) return err(std::move(r).error());
        seen_id = seen_id || m.key == "id";
        seen_kind = seen_kind || m.key == "kind";
    }
    if (!seen_id) return err(kListDecoder.missing_field(element, "id"));
    if (!seen_kind) return err(kListDecoder.missing_field(element, "kind"));
    return item;
}

Result<ClipItem, json::Error> read_array_item(const Value& element) {
    const json::Array& values = element.as_array();
    if (values.size() < 2) {
        return err(kListDecoder.invalid_length(element, values.size(), "struct ClipItem with 16 elements"));
    }
    ClipItem item;
    const std::size_t present = std::min(values.size(), kFields.size());
    for (std::size_t i = 0; i < present; ++i) {
        if (auto r = kFields[i].read(values[i], item); !r) return err(std::move(r).error());
    }
    if (values.size() > kFields.size()) {
        return err(kListDecoder.invalid_length(element, values.size(), "fewer elements in array"));
    }
    return item;
}

}  // namespace

Result<ClipItem, std::string> clip_item_from_value(const Value& element) {
    Result<ClipItem, json::Error> item = err(kListDecoder.invalid_type(element, "struct ClipItem"));
    if (element.is_object()) item = read_object_item(element);
    if (element.is_array()) item = read_array_item(element);
    if (!item) return err(item.error().describe());
    return std::move(item).value();
}

namespace {

// A member named twice keeps its last value, as in every JSON object the program reads.
const Value* last_member(const Value& object, std::string_view key) {
    const Value* found = nullptr;
    if (object.is_object()) {
        for (const json::Member& m : object.as_object())
            if (m.key == key) found = &m.value;
    }
    return found;
}

}  // namespace

Result<HistoryList, std::string> history_list_from_value(const Value& ok) {
    static const Value kNull;
    const Value* items = last_member(ok, "items");
    if (!items) items = &kNull;
    if (!items->is_array()) return err(kListDecoder.invalid_type(*items, "a sequence").describe());

    HistoryList list;
    list.items.reserve(items->size());
    for (const Value& element : items->as_array()) {
        auto item = clip_item_from_value(element);
        if (!item) return err(std::move(item).error());
        list.items.push_back(std::move(item).value());
    }
    const Value* max_items = last_member(ok, "max_items");
    list.max_items = max_items && max_items->is_u64() ? max_items->as_u64() : kDefaultMaxItems;
    list.items = order_items(std::move(list.items));
    return list;
}

Result<HistoryList, std::string> history_list(const EngineClient& client) {
    auto reply = engine_request(client, "history.list", Value::object());
    if (!reply) return err(std::move(reply).error());
    return history_list_from_value(*reply);
}

std::vector<ClipItem> order_items(std::vector<ClipItem> items) {
    auto first_unpinned = std::stable_partition(items.begin(), items.end(), [](const ClipItem& c) { return c.pinned; });
    // std::string compares its bytes as unsigned values, a prefix first.
    std::stable_sort(items.begin(), first_unpinned, [](const ClipItem& a, const ClipItem& b) {
        if (a.pinned_at != b.pinned_at) return a.pinned_at < b.pinned_at;
        return a.id < b.id;
    });
    std::stable_sort(first_unpinned, items.end(),
                     [](const ClipItem& a, const ClipItem& b) { return a.copied > b.copied; });
    return items;
}

namespace {

// A file the item names, quoted, or "none".
void append_file(std::string& out, std::string_view what, const std::optional<std::string>& file) {
    out += ", ";
    out += what;
    out += ' ';
    if (file) {
        json::append_string(out, *file);
    } else {
        out += "none";
    }
}

}  // namespace

void describe_clip_item(const ClipItem& c, std::string& out) {
    out += "item ";
    json::append_string(out, c.id);
    out += ": ";
    out += c.kind;
    out += ' ';
    json::append_string(out, c.preview);
    fmt::format_to(std::back_inserter(out), ", {} characters, {} lines, {}, {}x{}, {} bytes, ", c.chars, c.lines,
                   c.rich ? "with formatting" : "plain", c.width, c.height, c.bytes);
    if (c.pinned) {
        fmt::format_to(std::back_inserter(out), "pinned at {}", c.pinned_at);
    } else {
        fmt::format_to(std::back_inserter(out), "not pinned (pin time {})", c.pinned_at);
    }
    fmt::format_to(std::back_inserter(out), ", copied at {}, {} times, from ", c.copied, c.times);
    json::append_string(out, c.source);
    append_file(out, "picture", c.image);
    append_file(out, "thumbnail", c.thumb);
}

std::string describe_clip_item(const ClipItem& item) {
    std::string out;
    describe_clip_item(item, out);
    return out;
}

std::string describe_clip_items(std::span<const ClipItem> items) {
    if (items.empty()) return "no items";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += "; ";
        describe_clip_item(items[i], out);
    }
    return out;
}

std::string describe_clip_item(const std::optional<ClipItem>& item) {
    if (!item) return "no item";
    return describe_clip_item(*item);
}

}  // namespace tavrin
