// History items, their identity, picture file places and the per-item view of the replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace tavrin {

enum class ItemKind { Text, Image };

// "text" or "image".
std::string_view item_kind_name(ItemKind kind);

// What the list shows of a text, made once when the item is made or read: counting an 8 MiB text
// takes milliseconds, and "history.list" asks for every item on each call. Derived from the text,
// so it never makes two items differ.
struct TextSummary {
    bool known = false;
    std::string preview;
    std::uint64_t chars = 0;
    std::uint64_t lines = 0;

    friend bool operator==(const TextSummary&, const TextSummary&) { return true; }
};

struct Item {
    std::string id;
    ItemKind kind = ItemKind::Text;
    std::string text;
    std::optional<std::string> rtf;
    std::optional<std::string> html;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;
    bool pinned = false;
    std::int64_t pinned_at = 0;
    std::int64_t copied = 0;
    std::int64_t first_copied = 0;
    std::uint32_t times = 1;
    std::string source;
    TextSummary summary;  // text items; see count_text

    friend bool operator==(const Item&, const Item&) = default;
};

// Fills the item's summary from its text (nothing for a picture). Call it whenever `text` is set.
void count_text(Item& item);

struct ItemView {
    std::string id;
    ItemKind kind = ItemKind::Text;
    std::string preview;
    std::uint64_t chars = 0;
    std::uint64_t lines = 0;
    bool rich = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;
    bool pinned = false;
    std::int64_t pinned_at = 0;
    std::int64_t copied = 0;
    std::int64_t first_copied = 0;
    std::uint32_t times = 0;
    std::string source;
    std::optional<std::string> image;  // picture file path (UTF-8), image items only
    std::optional<std::string> thumb;  // thumbnail file path (UTF-8), image items only

    friend bool operator==(const ItemView&, const ItemView&) = default;
};

// 16 lowercase hex digits of FNV-1a 64 over kind word, 0xFF, content bytes, 0xFF.
// For text the content is the UTF-8 text alone; for a picture the PNG bytes as copied.
std::string content_id(ItemKind kind, std::string_view content);

// Leading CR/LF skipped, trailing White_Space removed, first 400 scalars, "…" when cut.
std::string preview_text(std::string_view text);

// 1 + line feeds left after trailing White_Space is removed.
std::uint64_t text_line_count(std::string_view text);

// Paths (UTF-8) of an image item's files: <data_dir>/images/<id>.png and <id>.thumb.png.
std::string image_path(std::string_view data_dir, std::string_view id);
std::string thumb_path(std::string_view data_dir, std::string_view id);

// True when id may serve as the base of a file name: not empty, no full stop (so that no id's files
// can take the name of another id's files), no separator or other character Windows refuses, no
// control character, no trailing blank, not a name Windows maps to a device (con, nul, com1...).
// Ids read from files are outside input; pictures under other ids are treated as missing.
bool is_safe_item_id(std::string_view id);

ItemView item_view(std::string_view data_dir, const Item& item);
std::vector<ItemView> item_views(std::string_view data_dir, const std::vector<Item>& items);

// The members of a view's JSON object, in ascending byte order of their names, "image" and "thumb"
// only when present: `member(name, value)` for each, the value a std::uint64_t, std::int64_t,
// std::uint32_t, bool or std::string_view. The one list of them for every writer of a view.
template <class Member>
void for_each_view_member(const ItemView& view, Member&& member) {
    member("bytes", view.bytes);
    member("chars", view.chars);
    member("copied", view.copied);
    member("first_copied", view.first_copied);
    member("height", view.height);
    member("id", std::string_view(view.id));
    if (view.image) member("image", std::string_view(*view.image));
    member("kind", item_kind_name(view.kind));
    member("lines", view.lines);
    member("pinned", view.pinned);
    member("pinned_at", view.pinned_at);
    member("preview", std::string_view(view.preview));
    member("rich", view.rich);
    member("source", std::string_view(view.source));
    if (view.thumb) member("thumb", std::string_view(*view.thumb));
    member("times", view.times);
    member("width", view.width);
}

// JSON object with the view's members (for_each_view_member).
json::Value item_view_to_json(const ItemView& view);

}  // namespace tavrin
