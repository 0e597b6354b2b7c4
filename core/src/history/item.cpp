#include "history/item.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/fnv.hpp"
#include "base/text.hpp"

namespace tavrin {
namespace {

constexpr std::size_t preview_scalars = 400;
constexpr std::string_view ellipsis = "\u2026";

// `text` without trailing White_Space; walks back one sequence at a time so an 8 MiB text costs
// only its white tail.
std::string_view trim_end_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        const std::size_t floor = end >= 4 ? end - 4 : 0;
        while (start > floor && is_utf8_continuation(static_cast<unsigned char>(text[start]))) --start;
        const Utf8Step step = decode_utf8_step(text.substr(start, end - start));
        // A step that does not reach `end` means the tail is an invalid subpart: not white space.
        if (step.length != end - start || !is_white_space(step.scalar)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string images_file(std::string_view data_dir, std::string_view id, std::string_view suffix) {
    std::string name(id);
    name += suffix;
    return path_to_utf8(path_from_utf8(data_dir) / path_from_utf8("images") / path_from_utf8(name));
}

// Windows maps these names to devices whatever the extension: "nul.txt" is NUL.
bool is_device_name(std::string_view id) {
    std::string upper;
    for (char c : id) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end()) return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // COM1..COM9 and LPT1..LPT9, COM0/LPT0, and the superscript digits 1, 2 and 3.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00B9" || number == "\u00B2" ||
           number == "\u00B3";
}

}  // namespace

std::string_view item_kind_name(ItemKind kind) { return kind == ItemKind::Image ? "image" : "text"; }

std::string content_id(ItemKind kind, std::string_view content) {
    Fnv1a64 h;
    h.add(item_kind_name(kind)).add_byte(0xFF).add(content).add_byte(0xFF);
    return hex16(h.hash);
}

std::string preview_text(std::string_view text) {
    const std::size_t first = text.find_first_not_of("\r\n");
    std::string_view rest = first == std::string_view::npos ? std::string_view{} : text.substr(first);
    rest = trim_end_white_space(rest);
    const std::string_view cut = cut_to_scalars(rest, preview_scalars);
    std::string out(cut);
    if (cut.size() < rest.size()) out += ellipsis;
    return out;
}

std::uint64_t text_line_count(std::string_view text) {
    const std::string_view trimmed = trim_end_white_space(text);
    return 1 + static_cast<std::uint64_t>(std::count(trimmed.begin(), trimmed.end(), '\n'));
}

std::string image_path(std::string_view data_dir, std::string_view id) { return images_file(data_dir, id, ".png"); }

std::string thumb_path(std::string_view data_dir, std::string_view id) {
    return images_file(data_dir, id, ".thumb.png");
}

bool is_safe_item_id(std::string_view id) {
    if (id.empty()) return false;
    for (char ch : id) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
        if (std::string_view("./\\:<>\"|?*").find(ch) != std::string_view::npos) return false;
    }
    // Windows drops trailing blanks.
    if (id.back() == ' ') return false;
    return !is_device_name(id);
}

void count_text(Item& item) {
    item.summary = {};
    if (item.kind != ItemKind::Text) return;
    item.summary.preview = preview_text(item.text);
    item.summary.chars = count_scalars(item.text);
    item.summary.lines = text_line_count(item.text);
    item.summary.known = true;
}

ItemView item_view(std::string_view data_dir, const Item& item) {
    ItemView v;
    v.id = item.id;
    v.kind = item.kind;
    if (item.kind == ItemKind::Text && item.summary.known) {
        v.preview = item.summary.preview;
        v.chars = item.summary.chars;
        v.lines = item.summary.lines;
    } else if (item.kind == ItemKind::Text) {
        v.preview = preview_text(item.text);
        v.chars = count_scalars(item.text);
        v.lines = text_line_count(item.text);
    } else {
        v.image = image_path(data_dir, item.id);
        v.thumb = thumb_path(data_dir, item.id);
    }
    v.rich = item.rtf.has_value() || item.html.has_value();
    v.width = item.width;
    v.height = item.height;
    v.bytes = item.bytes;
    v.pinned = item.pinned;
    v.pinned_at = item.pinned_at;
    v.copied = item.copied;
    v.first_copied = item.first_copied;
    v.times = item.times;
    v.source = item.source;
    return v;
}

std::vector<ItemView> item_views(std::string_view data_dir, const std::vector<Item>& items) {
    std::vector<ItemView> views;
    views.reserve(items.size());
    for (const Item& item : items) views.push_back(item_view(data_dir, item));
    return views;
}

json::Value item_view_to_json(const ItemView& view) {
    json::Object o;
    o.reserve(17);
    // Already in ascending byte order, so the compact writer's sort has nothing to move.
    for_each_view_member(view, [&o](std::string_view key, auto value) {
        o.push_back(json::Member{std::string(key), json::Value(value), {}});
    });
    return json::Value(std::move(o));
}

}  // namespace tavrin
