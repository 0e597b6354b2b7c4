// pinned.json / history.json: layout, reading with positions, the atomic write and the "io" error.
#include "history/files.hpp"

#include <iterator>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/base64.hpp"
#include "base/file_read.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

namespace tavrin {
namespace {

using json::Decoder;
using json::Value;

constexpr std::string_view pinned_file_name = "struct PinnedFile";
constexpr std::string_view pinned_file_len = "struct PinnedFile with 2 elements";
constexpr std::string_view item_name = "struct Item";
constexpr std::string_view item_len = "struct Item with 14 elements";

// Members of an item, in declared (file) order; the array form uses the same order.
enum ItemField { f_id, f_kind, f_text, f_rtf, f_html, f_width, f_height, f_bytes, f_pinned, f_pinned_at,
                 f_copied, f_first_copied, f_times, f_source, item_field_count };
constexpr std::string_view item_field_names[item_field_count] = {
    "id", "kind", "text", "rtf", "html", "width", "height", "bytes", "pinned", "pinned_at", "copied", "first_copied",
    "times", "source"};

int item_field_id(std::string_view name) {
    for (int i = 0; i < item_field_count; ++i)
        if (item_field_names[i] == name) return i;
    return -1;
}

// "rtf_base64" / "html_base64": a flavour whose bytes are not UTF-8 (objects only).
constexpr std::string_view base64_suffix = "_base64";

int base64_flavour_field(std::string_view name) {
    if (name == "rtf_base64") return f_rtf;
    if (name == "html_base64") return f_html;
    return -1;
}

// ---- writing

void member_key(std::string& out, int indent, std::string_view key) {
    out.append(static_cast<std::size_t>(indent), ' ');
    json::append_string(out, key);
    out += ": ";
}

void string_member(std::string& out, int indent, std::string_view key, std::string_view value) {
    member_key(out, indent, key);
    json::append_string(out, value);
    out += ",\n";
}

template <class N>
void number_member(std::string& out, int indent, std::string_view key, N value, bool last = false) {
    member_key(out, indent, key);
    fmt::format_to(std::back_inserter(out), "{}", value);
    out += last ? "\n" : ",\n";
}

// A formatted flavour keeps its bytes exactly. JSON text holds only UTF-8, so bytes that are not
// valid UTF-8 go under a second name in Base64; files without such bytes read as before.
void flavour_member(std::string& out, int indent, std::string_view key, std::string_view bytes) {
    if (is_valid_utf8(bytes)) {
        string_member(out, indent, key, bytes);
        return;
    }
    string_member(out, indent, std::string(key) + std::string(base64_suffix), base64_encode(bytes));
}

void append_item(std::string& out, const Item& item, bool pinned) {
    constexpr int in = 6;
    out += "    {\n";
    string_member(out, in, "id", item.id);
    string_member(out, in, "kind", item_kind_name(item.kind));
    string_member(out, in, "text", item.text);
    if (item.rtf) flavour_member(out, in, "rtf", *item.rtf);
    if (item.html) flavour_member(out, in, "html", *item.html);
    number_member(out, in, "width", item.width);
    number_member(out, in, "height", item.height);
    number_member(out, in, "bytes", item.bytes);
    member_key(out, in, "pinned");
    out += pinned ? "true,\n" : "false,\n";
    number_member(out, in, "pinned_at", item.pinned_at);
    number_member(out, in, "copied", item.copied);
    number_member(out, in, "first_copied", item.first_copied);
    number_member(out, in, "times", item.times);
    member_key(out, in, "source");
    json::append_string(out, item.source);
    out += "\n    }";
}

// ---- reading

using Fault = json::Error;

Result<ItemKind, Fault> read_kind(const Decoder& d, const Value& v) {
    if (!v.is_string()) return err(d.invalid_type(v, "variant identifier"));
    if (v.as_string() == "text") return ItemKind::Text;
    if (v.as_string() == "image") return ItemKind::Image;
    return err(d.unknown_variant(v, json::expected_one_of({"text", "image"})));
}

Result<std::optional<std::string>, Fault> read_optional_string(const Decoder& d, const Value& v) {
    if (v.is_null()) return std::optional<std::string>{};
    auto s = d.read_string(v);
    if (!s) return err(std::move(s).error());
    return std::optional<std::string>(std::string(*s));
}

template <class T>
Status<Fault> store(Result<T, Fault> r, T& into) {
    if (!r) return err(std::move(r).error());
    into = std::move(r).value();
    return ok_unit;
}

Status<Fault> store_string(const Decoder& d, const Value& v, std::string& into) {
    auto s = d.read_string(v);
    if (!s) return err(std::move(s).error());
    into.assign(s->data(), s->size());
    return ok_unit;
}

Status<Fault> read_item_field(const Decoder& d, int field, const Value& v, Item& item) {
    switch (field) {
        case f_id: return store_string(d, v, item.id);
        case f_kind: return store(read_kind(d, v), item.kind);
        case f_text: return store_string(d, v, item.text);
        case f_rtf: return store(read_optional_string(d, v), item.rtf);
        case f_html: return store(read_optional_string(d, v), item.html);
        case f_width: return store(d.read_u32(v), item.width);
        case f_height: return store(d.read_u32(v), item.height);
        case f_bytes: return store(d.read_u64(v), item.bytes);
        case f_pinned: return store(d.read_bool(v), item.pinned);
        case f_pinned_at: return store(d.read_i64(v), item.pinned_at);
        case f_copied: return store(d.read_i64(v), item.copied);
        case f_first_copied: return store(d.read_i64(v), item.first_copied);
        case f_times: return store(d.read_u32(v), item.times);
        case f_source: return store_string(d, v, item.source);
        default: return ok_unit;
    }
}

Status<Fault> read_base64_flavour(const Decoder& d, const Value& v, std::optional<std::string>& into) {
    auto s = d.read_string(v);
    if (!s) return err(std::move(s).error());
    std::optional<std::string> bytes = base64_decode(*s);
    if (!bytes) return err(d.invalid_value(v, "Base64 text"));
    into = std::move(bytes);
    return ok_unit;
}

Result<Item, Fault> read_item_object(const Decoder& d, const Value& v) {
    Item item;
    bool seen[item_field_count] = {};
    for (const json::Member& m : v.as_object()) {
        if (const int flavour = base64_flavour_field(m.key); flavour >= 0) {
            // The plain and the Base64 form of one flavour count as the same member.
            if (seen[flavour]) return err(d.duplicate_field(m));
            seen[flavour] = true;
            if (auto r = read_base64_flavour(d, m.value, flavour == f_rtf ? item.rtf : item.html); !r)
                return err(std::move(r).error());
            continue;
        }
        const int field = item_field_id(m.key);
        if (field < 0) continue;
        if (seen[field]) return err(d.duplicate_field(m));
        seen[field] = true;
        if (auto r = read_item_field(d, field, m.value, item); !r) return err(std::move(r).error());
    }
    for (int required : {f_id, f_kind, f_copied})
        if (!seen[required]) return err(d.missing_field(v, item_field_names[required]));
    return item;
}

Result<Item, Fault> read_item_array(const Decoder& d, const Value& v) {
    const json::Array& a = v.as_array();
    if (a.size() > item_field_count) return err(d.invalid_length(v, a.size(), item_len));
    Item item;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (auto r = read_item_field(d, static_cast<int>(i), a[i], item); !r) return err(std::move(r).error());
    for (int required : {f_id, f_kind, f_copied})
        if (a.size() <= static_cast<std::size_t>(required))
            return err(d.invalid_length(v, static_cast<std::size_t>(required), item_len));
    return item;
}

Result<Item, Fault> read_item(const Decoder& d, const Value& v) {
    if (v.is_object()) return read_item_object(d, v);
    if (v.is_array()) return read_item_array(d, v);
    return err(d.invalid_type(v, item_name));
}

Result<std::vector<Item>, Fault> read_items(const Decoder& d, const Value& v) {
    if (!v.is_array()) return err(d.invalid_type(v, "a sequence"));
    std::vector<Item> items;
    items.reserve(v.size());
    for (const Value& element : v.as_array()) {
        auto item = read_item(d, element);
        if (!item) return err(std::move(item).error());
        items.push_back(std::move(item).value());
    }
    return items;
}

Result<PinnedFile, Fault> read_pinned_file(const Decoder& d, const Value& v) {
    PinnedFile file;
    if (v.is_array()) {
        const json::Array& a = v.as_array();
        if (a.size() != 2) return err(d.invalid_length(v, a.size(), pinned_file_len));
        if (auto r = store(d.read_u32(a[0]), file.version); !r) return err(std::move(r).error());
        if (auto r = store(read_items(d, a[1]), file.items); !r) return err(std::move(r).error());
        return file;
    }
    if (!v.is_object()) return err(d.invalid_type(v, pinned_file_name));
    bool have_version = false, have_items = false;
    for (const json::Member& m : v.as_object()) {
        if (m.key == "version") {
            if (have_version) return err(d.duplicate_field(m));
            have_version = true;
            if (auto r = store(d.read_u32(m.value), file.version); !r) return err(std::move(r).error());
        } else if (m.key == "items") {
            if (have_items) return err(d.duplicate_field(m));
            have_items = true;
            if (auto r = store(read_items(d, m.value), file.items); !r) return err(std::move(r).error());
        }
    }
    if (!have_version) return err(d.missing_field(v, "version"));
    if (!have_items) return err(d.missing_field(v, "items"));
    return file;
}

// Writes the document with the items `keep` accepts, each with the pinned flag it answers.
template <class Keep>
std::string items_text(std::uint32_t version, const std::vector<Item>& items, Keep keep) {
    std::string out;
    std::size_t estimate = 64;
    for (const Item& item : items)
        if (keep(item)) estimate += 320 + item.text.size() + item.source.size();
    out.reserve(estimate);
    out += "{\n";
    number_member(out, 2, "version", version);
    member_key(out, 2, "items");
    bool first = true;
    for (const Item& item : items) {
        const std::optional<bool> pinned = keep(item);
        if (!pinned) continue;
        out += first ? "[\n" : ",\n";
        first = false;
        append_item(out, item, *pinned);
    }
    out += first ? "[]\n}" : "\n  ]\n}";
    return out;
}

// ---- what a damaged item file still holds

// Walks an item file's text only as far as it holds together: the members before "items" are
// stepped over, and each element of "items" is cut out, parsed and read by itself. The cut finds
// where an element ends by its brackets and strings alone; the JSON reader then judges the element,
// so a cut in the wrong place only ends the walk.
class ItemSalvage {
public:
    explicit ItemSalvage(std::string_view text) : text_(text) {}

    std::vector<Item> run() {
        if (next_is('{')) {
            ++at_;
            read_object_members();
        } else if (next_is('[')) {
            // [version, items]
            ++at_;
            if (skip_value(1) && next_is(',')) {
                ++at_;
                read_items();
            }
        }
        return std::move(items_);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Item> items_;

    bool next_is(char c) {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                      text_[at_] == '\r'))
            ++at_;
        return at_ < text_.size() && text_[at_] == c;
    }

    // One past the closing quotation mark of the string that opens at `from`.
    std::optional<std::size_t> string_end(std::size_t from) const {
        for (std::size_t i = from + 1; i < text_.size(); ++i) {
            if (text_[i] == '\\') ++i;
            else if (text_[i] == '"') return i + 1;
        }
        return std::nullopt;
    }

    // One past the value that starts at the next character; none when the text ends first, or when
    // it nests as deep as the reader refuses in the whole file (`depth`: the containers around it).
    std::optional<std::size_t> value_end(int depth) {
        if (next_is('"')) return string_end(at_);
        if (at_ >= text_.size()) return std::nullopt;
        if (text_[at_] != '{' && text_[at_] != '[') {
            // A scalar is whole only once a delimiter follows it.
            const std::size_t end = text_.find_first_of(",]} \t\n\r", at_);
            if (end == std::string_view::npos) return std::nullopt;
            return end;
        }
        int open = 0;
        for (std::size_t i = at_; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') {
                const auto end = string_end(i);
                if (!end) return std::nullopt;
                i = *end - 1;
            } else if (c == '{' || c == '[') {
                if (depth + ++open >= json::max_depth) return std::nullopt;
            } else if ((c == '}' || c == ']') && --open == 0) {
                return i + 1;
            }
        }
        return std::nullopt;
    }

    // Steps over a member before "items" that is whole and valid JSON: past junk, what looks like
    // structure may lie inside a string.
    bool skip_value(int depth) {
        const auto end = value_end(depth);
        if (!end || !json::parse(text_.substr(at_, *end - at_))) return false;
        at_ = *end;
        return true;
    }

    void read_object_members() {
        for (;;) {
            if (!next_is('"')) return;
            const auto key_end = string_end(at_);
            if (!key_end) return;
            auto key = json::parse(text_.substr(at_, *key_end - at_));
            at_ = *key_end;
            if (!key || !next_is(':')) return;
            ++at_;
            if (key->as_string() == "items") {
                read_items();
                return;
            }
            if (!skip_value(1) || !next_is(',')) return;
            ++at_;
        }
    }

    void read_items() {
        if (!next_is('[')) return;
        ++at_;
        const Decoder decoder{false};
        for (;;) {
            const auto end = value_end(2);
            if (!end) return;
            auto value = json::parse(text_.substr(at_, *end - at_));
            if (!value) return;
            auto item = read_item(decoder, *value);
            if (!item) return;
            items_.push_back(std::move(item).value());
            at_ = *end;
            if (!next_is(',')) return;
            ++at_;
        }
    }
};

}  // namespace

EngineError history_io_error(FileUse use, std::string_view path_utf8, std::string_view system_description) {
    const std::string folder = path_to_utf8(path_from_utf8(path_utf8).parent_path());
    return engine_error(error_code::io, fmt::format("Couldn't {} the history files in {}: {}",
                                                    use == FileUse::read ? "read" : "write", folder,
                                                    os_error_words(system_description)));
}

EngineError history_io_error(FileUse use, std::string_view path_utf8, const std::error_code& error) {
    return history_io_error(use, path_utf8, error_code_text(error));
}

EngineError folder_in_the_way_error(FileUse use, std::string_view path_utf8) {
    const std::filesystem::path path = path_from_utf8(path_utf8);
    return engine_error(error_code::io, fmt::format("Couldn't {} the history files in {}: a folder named {} is in "
                                                    "the way.",
                                                    use == FileUse::read ? "read" : "write",
                                                    path_to_utf8(path.parent_path()), path_to_utf8(path.filename())));
}

std::string item_file_text(const PinnedFile& file) {
    return items_text(file.version, file.items, [](const Item& item) { return std::optional<bool>(item.pinned); });
}

std::string item_file_text_of(const std::vector<Item>& items, bool pinned) {
    return items_text(1, items, [pinned](const Item& item) {
        return item.pinned == pinned ? std::optional<bool>(pinned) : std::nullopt;
    });
}

std::string item_file_text_where(const std::vector<Item>& items, bool pinned,
                                 const std::function<bool(const Item&)>& in_file) {
    return items_text(1, items, [&](const Item& item) {
        return in_file(item) ? std::optional<bool>(pinned) : std::nullopt;
    });
}

Status<EngineError> write_item_file(std::string_view path_utf8, const PinnedFile& file) {
    return write_data_file(path_utf8, item_file_text(file));
}

Result<PinnedFile, std::string> parse_item_file_text(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return err(value.error().describe());
    auto file = read_pinned_file(Decoder{true}, *value);
    if (!file) return err(file.error().describe());
    return std::move(file).value();
}

std::vector<Item> items_before_damage(std::string_view text) { return ItemSalvage(text).run(); }

// ---- Reading and writing a whole file of the data folder ----------------------------------

Result<std::optional<std::string>, std::string> read_data_file(std::string_view path_utf8) {
    return read_file_if_exists(path_from_utf8(path_utf8));
}

Result<std::optional<std::string>, std::string> read_data_file_now(std::string_view path_utf8) {
    return read_file_if_exists(path_from_utf8(path_utf8), std::chrono::milliseconds(0));
}

Status<EngineError> write_data_file(std::string_view path_utf8, std::string_view bytes) {
    const std::filesystem::path target = path_from_utf8(path_utf8);
    auto written = write_file_atomic(target, temp_path_replacing_extension(target), bytes, FlushMode::flush);
    if (!written) {
        if (folder_in_place_of_file(target)) return err(folder_in_the_way_error(FileUse::write, path_utf8));
        return err(history_io_error(FileUse::write, path_utf8, written.error()));
    }
    return ok_unit;
}

}  // namespace tavrin
