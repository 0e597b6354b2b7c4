// Recording copies, pins, deleting, clearing, pasting and the look-ups of the requests.
#include "history/rules.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "base/picture.hpp"
#include "base/thumbnail.hpp"
#include "base/text.hpp"
#include "history/files.hpp"
#include "history/save.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

std::optional<std::size_t> find_index(const HistoryStore& store, std::string_view id) {
    for (std::size_t i = 0; i < store.items.size(); ++i)
        if (store.items[i].id == id) return i;
    return std::nullopt;
}

void move_to_front(HistoryStore& store, std::size_t index) {
    const auto first = store.items.begin();
    std::rotate(first, first + static_cast<std::ptrdiff_t>(index), first + static_cast<std::ptrdiff_t>(index) + 1);
}

bool file_exists(const std::string& path_utf8) {
    std::error_code ec;
    return fs::is_regular_file(path_from_utf8(path_utf8), ec);
}

// A copied picture's thumbnail (encoded) and size, made before the item is: a picture that can't be
// read is refused here.
struct PreparedPicture {
    PictureSize size;
    std::string thumb;
};

Result<PreparedPicture, EngineError> prepare_picture(HistoryStore& store, std::string_view png) {
    PictureScratch& scratch = store.pictures;
    // Whatever happens, only what a usual picture needs stays allocated.
    struct Trim {
        PictureScratch& scratch;
        ~Trim() { scratch.trim(); }
    } trim{scratch};
    auto picture = decode_png_rows(png, scratch);
    if (!picture) {
        return err(engine_error(error_code::image, fmt::format("The copied image couldn't be read: {}", picture.error())));
    }
    PreparedPicture prepared;
    prepared.size = {picture->width, picture->height};
    auto thumb = encode_png(make_thumbnail(*picture, scratch), PngEncoding::compact, &scratch);
    if (!thumb) {
        return err(engine_error(error_code::image,
                                fmt::format("The image's thumbnail couldn't be made: {}", thumb.error())));
    }
    prepared.thumb = std::move(thumb).value();
    return prepared;
}

// The picture's files are written by the next save; until then the item keeps them in memory, within
// a bound, so that a disk that stays full can't fill the memory too.
Status<EngineError> keep_picture_until_saved(HistoryStore& store, const std::string& id, std::string_view png,
                                              std::string thumb) {
    const std::uint64_t adding = png.size() + thumb.size();
    if (pending_picture_bytes(store) + adding > store.pending_picture_limit) {
        return err(engine_error(error_code::io,
                                fmt::format("the pictures not saved yet already take {} MiB of memory, the most kept "
                                            "for them",
                                            pending_picture_bytes(store) / (1024 * 1024))));
    }
    store.pending_pictures[id] = PendingPicture{std::make_shared<const std::string>(png),
                                                std::make_shared<const std::string>(std::move(thumb))};
    return ok_unit;
}

Status<EngineError> add_picture_files(HistoryStore& store, const std::string& id, std::string_view png,
                                      PictureSize& size) {
    auto prepared = prepare_picture(store, png);
    if (!prepared) return err(std::move(prepared).error());
    size = prepared->size;
    return keep_picture_until_saved(store, id, png, std::move(prepared->thumb));
}

// A known content copied again: it moves to the front with the new time and source.
Status<EngineError> add_again(HistoryStore& store, std::size_t index, const ClipContent& content,
                              std::string_view source, std::int64_t now, bool& recorded) {
    Item& item = store.items[index];
    if (const auto* image = std::get_if<ClipImage>(&content)) {
        // The picture file was lost since the store opened: the copy brings it back, so the item can be pasted again.
        if (is_safe_item_id(item.id) && !store.pending_pictures.contains(item.id) &&
            !file_exists(image_path(store.data_dir, item.id))) {
            PictureSize size;
            if (auto kept = add_picture_files(store, item.id, image->png, size); !kept) return kept;
        }
    }
    item.copied = now;
    if (item.times < std::numeric_limits<std::uint32_t>::max()) ++item.times;
    if (!source.empty()) item.source = std::string(source);
    if (const auto* text = std::get_if<ClipText>(&content)) {
        item.rtf = text->rtf;
        item.html = text->html;
    }
    const bool pinned = item.pinned;
    move_to_front(store, index);
    recorded = true;
    return request_save(store, pinned);
}

Status<EngineError> add_new(HistoryStore& store, Item item, bool& recorded) {
    store.items.insert(store.items.begin(), std::move(item));
    prune_history(store);
    recorded = true;
    return request_save(store, false);
}

Item new_item(std::string id, ItemKind kind, std::string_view source, std::int64_t now) {
    Item item;
    item.id = std::move(id);
    item.kind = kind;
    item.copied = now;
    item.first_copied = now;
    item.times = 1;
    item.source = std::string(source);
    return item;
}

Status<EngineError> add_content(HistoryStore& store, const ClipContent& content, std::string_view source,
                                std::int64_t now, bool& recorded) {
    if (const auto* text = std::get_if<ClipText>(&content)) {
        std::string id = content_id(ItemKind::Text, text->text);
        if (auto index = find_index(store, id)) return add_again(store, *index, content, source, now, recorded);
        Item item = new_item(std::move(id), ItemKind::Text, source, now);
        item.text = text->text;
        item.rtf = text->rtf;
        item.html = text->html;
        item.bytes = text->text.size();
        count_text(item);
        return add_new(store, std::move(item), recorded);
    }
    const auto& image = std::get<ClipImage>(content);
    std::string id = content_id(ItemKind::Image, image.png);
    if (auto index = find_index(store, id)) return add_again(store, *index, content, source, now, recorded);
    PictureSize size;
    if (auto kept = add_picture_files(store, id, image.png, size); !kept) return kept;
    Item item = new_item(std::move(id), ItemKind::Image, source, now);
    item.width = size.width;
    item.height = size.height;
    item.bytes = image.png.size();
    return add_new(store, std::move(item), recorded);
}

}  // namespace

AddOutcome record_copy(HistoryStore& store, const ClipContent& content, std::string_view source, std::int64_t now) {
    AddOutcome outcome;
    Status<EngineError> done = add_content(store, content, source, now, outcome.recorded);
    if (!done) outcome.error = std::move(done).error();
    return outcome;
}

Status<EngineError> add_item(HistoryStore& store, const ClipContent& content, std::string_view source,
                             std::int64_t now) {
    AddOutcome outcome = record_copy(store, content, source, now);
    if (outcome.error) return err(std::move(*outcome.error));
    return ok_unit;
}

namespace {

ListChange saved_or_not(Status<EngineError> saved) {
    if (saved) return {};
    return {std::move(saved).error()};
}

}  // namespace

Result<ListChange, EngineError> set_pinned(HistoryStore& store, std::string_view id, bool pinned, std::int64_t now) {
    const auto index = find_index(store, id);
    if (!index) return err(error_item_not_found());
    Item& item = store.items[*index];
    if (item.pinned == pinned) return ListChange{};
    // The file that would gain the item can't be written yet: moving the item out of the other one
    // would leave it in neither.
    const LeftFile gaining = pinned ? store.pinned_file : store.settings.keep_all ? store.history_file : LeftFile::none;
    if (gaining != LeftFile::none) {
        return err(left_file_error(pinned ? "pinned.json" : "history.json", store.data_dir, gaining,
                                   pinned ? "items can be pinned" : "pinned items can be unpinned"));
    }
    item.pinned = pinned;
    item.pinned_at = pinned ? now : 0;
    prune_history(store);
    // The save writes the file that gains the item first: the item is in one of them even if the second write fails.
    return saved_or_not(request_save(store, true));
}

Result<ListChange, EngineError> delete_item(HistoryStore& store, std::string_view id) {
    const auto index = find_index(store, id);
    if (!index) return err(error_item_not_found());
    const Item removed = std::move(store.items[*index]);
    store.items.erase(store.items.begin() + static_cast<std::ptrdiff_t>(*index));
    remove_item_files(store, removed);
    return saved_or_not(request_save(store, removed.pinned));
}

Cleared clear_history(HistoryStore& store, bool keep_pinned, const std::optional<std::vector<std::string>>& only) {
    std::unordered_set<std::string_view> chosen;
    if (only) chosen.insert(only->begin(), only->end());
    std::vector<Item> staying;
    std::vector<Item> removed;
    for (Item& item : store.items) {
        const bool stays = (keep_pinned && item.pinned) || (only && !chosen.contains(item.id));
        (stays ? staying : removed).push_back(std::move(item));
    }
    store.items = std::move(staying);
    // Items of a file that couldn't be read yet were never shown, but the user asked for the history to go.
    if (store.history_file != LeftFile::none) store.unpinned_cleared_while_unread = true;
    if (!keep_pinned && store.pinned_file != LeftFile::none) store.pinned_cleared_while_unread = true;
    bool pins_changed = false;
    for (const Item& item : removed) {
        remove_item_files(store, item);
        pins_changed = pins_changed || item.pinned;
    }
    return {static_cast<std::uint64_t>(removed.size()), saved_or_not(request_save(store, pins_changed)).unsaved};
}

Result<ListChange, EngineError> mark_pasted(HistoryStore& store, std::string_view id, std::int64_t now) {
    const auto index = find_index(store, id);
    if (!index) return err(error_item_not_found());
    store.items[*index].copied = now;
    const bool pinned = store.items[*index].pinned;
    move_to_front(store, *index);
    return saved_or_not(request_save(store, pinned));
}

const Item* find_item(const HistoryStore& store, std::string_view id) {
    const auto index = find_index(store, id);
    return index ? &store.items[*index] : nullptr;
}

Result<ClipContent, EngineError> item_content(const HistoryStore& store, std::string_view id, bool plain) {
    const Item* item = find_item(store, id);
    if (item == nullptr) return err(error_item_not_found());
    if (item->kind == ItemKind::Text) {
        ClipText text{item->text, std::nullopt, std::nullopt};
        if (!plain) {
            text.rtf = item->rtf;
            text.html = item->html;
        }
        return ClipContent(std::move(text));
    }
    const auto missing = [] {
        return engine_error(error_code::not_found, "The image's file is missing, so it can't be pasted");
    };
    if (!is_safe_item_id(item->id)) return err(missing());
    // Not written yet (or the disk is full): pasted from memory.
    if (auto pending = store.pending_pictures.find(item->id); pending != store.pending_pictures.end())
        return ClipContent(ClipImage{*pending->second.png});
    auto bytes = read_data_file(image_path(store.data_dir, item->id));
    if (!bytes || !*bytes) return err(missing());
    return ClipContent(ClipImage{std::move(**bytes)});
}

}  // namespace tavrin
