// Opening the data folder, saving, applying settings and pruning.
#include "history/store.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/text.hpp"
#include "history/file_read.hpp"
#include "history/folder_entries.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

std::string data_file(std::string_view data_dir, std::string_view name) {
    return path_to_utf8(path_from_utf8(data_dir) / path_from_utf8(name));
}

Result<Settings, EngineError> read_settings_file(std::string_view data_dir) {
    auto bytes = read_data_file(settings_file_path(data_dir));
    if (!bytes) return err(history_io_error(bytes.error()));
    if (!*bytes) return Settings{};
    auto settings = parse_settings_text(**bytes);
    if (!settings) {
        return err(engine_error(error_code::io, fmt::format("{} is damaged: {}", "settings.json", settings.error())));
    }
    settings->max_items = clamp_max_items(settings->max_items);
    return std::move(settings).value();
}

// One item file as opening meets it: its items, or why it was passed over.
struct ItemFileRead {
    std::vector<Item> items;
    std::optional<std::string> unreadable;  // the system's text: the file is there but can't be read
    std::optional<std::string> damaged;     // the reader's description of the fault
};

ItemFileRead read_items_at_open(const std::string& path) {
    ItemFileRead out;
    auto bytes = read_data_file(path);
    if (!bytes) {
        out.unreadable = std::move(bytes).error();
        return out;
    }
    if (!*bytes) return out;
    auto file = parse_item_file_text(**bytes);
    if (!file) {
        out.damaged = std::move(file).error();
        return out;
    }
    out.items = std::move(file->items);
    return out;
}

// A damaged item file goes aside under a name that says so, so that no save replaces it. The
// error is the system's text when it can't be moved.
Result<std::string, std::string> set_damaged_file_aside(const std::string& path) {
    auto aside = keep_file_aside(path_from_utf8(path));
    if (!aside) return err(std::move(aside).error());
    return path_to_utf8(aside->filename());
}

// Pinned items of pinned.json, then (with keep_all) unpinned items of history.json not yet listed.
// A damaged file is kept aside and the store opens without its items; an unreadable pinned.json
// fails the opening, an unreadable history.json is left alone and never saved over.
Status<EngineError> load_items(HistoryStore& store) {
    std::unordered_set<std::string> ids;
    // An id named twice would break every rule that finds items by id: the first one stays.
    auto take = [&](Item& item, bool want_pinned) {
        if (item.pinned != want_pinned || !ids.insert(item.id).second) return;
        count_text(item);
        store.items.push_back(std::move(item));
    };

    const std::string pinned_path = pinned_file_path(store.data_dir);
    ItemFileRead pinned = read_items_at_open(pinned_path);
    if (pinned.unreadable) return err(history_io_error(*pinned.unreadable));
    if (pinned.damaged) {
        auto aside = set_damaged_file_aside(pinned_path);
        const std::string damaged = fmt::format("pinned.json is damaged: {}", *pinned.damaged);
        if (!aside) return err(engine_error(error_code::io, damaged));
        store.open_notes.push_back(
            fmt::format("{}; it was kept as {} and the history opened without its pinned items", damaged, *aside));
    }
    for (Item& item : pinned.items) take(item, true);

    const std::string history_path = history_file_path(store.data_dir);
    if (!store.settings.keep_all) {
        remove_file_only(path_from_utf8(history_path));
        return ok_unit;
    }
    ItemFileRead unpinned = read_items_at_open(history_path);
    if (unpinned.unreadable) {
        store.history_file_unread = true;
        store.open_notes.push_back(fmt::format(
            "history.json couldn't be read: {}; it is left as it is and not saved over, so unpinned items are not "
            "kept on disk until the next start",
            *unpinned.unreadable));
    } else if (unpinned.damaged) {
        const std::string damaged = fmt::format("history.json is damaged: {}", *unpinned.damaged);
        if (auto aside = set_damaged_file_aside(history_path)) {
            store.open_notes.push_back(
                fmt::format("{}; it was kept as {} and the history opened without its items", damaged, *aside));
        } else {
            store.history_file_unread = true;
            store.open_notes.push_back(fmt::format(
                "{}; it couldn't be kept aside ({}), so it is left as it is and not saved over", damaged,
                aside.error()));
        }
    }
    for (Item& item : unpinned.items) take(item, false);
    return ok_unit;
}

bool picture_missing(const HistoryStore& store, const Item& item) {
    if (item.kind != ItemKind::Image) return false;
    if (!is_safe_item_id(item.id)) return true;
    std::error_code ec;
    const fs::file_type type = fs::status(path_from_utf8(image_path(store.data_dir, item.id)), ec).type();
    return type == fs::file_type::not_found || type == fs::file_type::directory;
}

Status<EngineError> drop_missing_pictures(HistoryStore& store) {
    std::vector<bool> missing(store.items.size(), false);
    bool any = false;
    for (auto i = next_missing_image(store, 0); i; i = next_missing_image(store, *i + 1)) {
        missing[*i] = true;
        any = true;
    }
    if (!any) return ok_unit;
    std::size_t index = 0;
    std::erase_if(store.items, [&](const Item&) { return missing[index++]; });
    return save_history(store, true);
}

// "<name>.tmp-<digits>": the temporary file of an atomic write (write_file_atomic) whose save
// never finished. The process that wrote it is gone: only one engine opens a data folder.
bool is_unfinished_save(std::string_view name, std::string_view stem) {
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark + 5 == name.size()) return false;
    if (!stem.empty() && name.substr(0, mark) != stem) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + 5), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A file an earlier opening kept aside (pinned.damaged.json, history.damaged-2.json): its items'
// pictures may still be wanted.
bool is_kept_aside_item_file(std::string_view name) {
    return (name.starts_with("pinned.damaged") || name.starts_with("history.damaged")) && name.ends_with(".json");
}

// Removes the temporary files of saves that never finished from the data folder; answers how many
// went, and whether an item file kept aside by an earlier opening lies there.
std::size_t remove_unfinished_saves(const HistoryStore& store, bool& kept_aside_found) {
    auto entries = list_folder(path_from_utf8(store.data_dir));
    if (!entries) return 0;
    std::size_t removed = 0;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::file) continue;
        if (is_kept_aside_item_file(entry.name)) kept_aside_found = true;
        const bool ours = is_unfinished_save(entry.name, "pinned") || is_unfinished_save(entry.name, "history") ||
                          is_unfinished_save(entry.name, "settings");
        if (ours && remove_file_only(path_from_utf8(data_file(store.data_dir, entry.name)))) ++removed;
    }
    return removed;
}

// Deletes the plain files of "images" that belong to no item: leftovers of dropped items and of
// saves that never finished. Names are matched whole. Links and folders are never deleted or
// entered. Without `all` (an item file was passed over, so some items are unknown) only the
// unfinished saves go. Answers how many unfinished saves went.
std::size_t clean_images(const HistoryStore& store, bool all) {
    std::unordered_set<std::string> names;
    for (const Item& item : store.items) {
        if (item.kind != ItemKind::Image || !is_safe_item_id(item.id)) continue;
        names.insert(item.id + ".png");
        names.insert(item.id + ".thumb.png");
    }
    const fs::path folder = path_from_utf8(images_dir_path(store.data_dir));
    auto entries = list_folder(folder);
    if (!entries) return 0;
    std::size_t unfinished = 0;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::file || names.contains(entry.name)) continue;
        const bool temporary = is_unfinished_save(entry.name, "");
        if (!temporary && !all) continue;
        if (remove_file_only(folder / path_from_utf8(entry.name)) && temporary) ++unfinished;
    }
    return unfinished;
}

}  // namespace

std::uint64_t clamp_max_items(std::uint64_t max_items) {
    return std::clamp(max_items, min_max_items, max_max_items);
}

std::string settings_file_path(std::string_view data_dir) { return data_file(data_dir, "settings.json"); }
std::string pinned_file_path(std::string_view data_dir) { return data_file(data_dir, "pinned.json"); }
std::string history_file_path(std::string_view data_dir) { return data_file(data_dir, "history.json"); }
std::string images_dir_path(std::string_view data_dir) { return data_file(data_dir, "images"); }

Result<HistoryStore, EngineError> open_history(std::string_view data_dir) {
    HistoryStore store;
    store.data_dir = std::string(data_dir);

    // A link in place of the folder would have the clean-up below delete another folder's files.
    const fs::path images = path_from_utf8(images_dir_path(data_dir));
    if (entry_kind(images) == EntryKind::link) {
        return err(engine_error(error_code::io,
                                fmt::format("The history's picture folder {} is a link to another place; the history "
                                            "keeps its pictures only in a plain folder",
                                            path_to_utf8(images))));
    }
    std::error_code ec;
    fs::create_directories(images, ec);
    if (ec) return err(history_io_error(ec));

    auto settings = read_settings_file(data_dir);
    if (!settings) return err(std::move(settings).error());
    store.settings = std::move(settings).value();

    if (auto loaded = load_items(store); !loaded) return err(std::move(loaded).error());
    const bool passed_over = !store.open_notes.empty();  // only load_items has written notes so far
    std::stable_sort(store.items.begin(), store.items.end(),
                     [](const Item& a, const Item& b) { return a.copied > b.copied; });
    if (auto dropped = drop_missing_pictures(store); !dropped) return err(std::move(dropped).error());
    prune_history(store);
    bool kept_aside = false;
    std::size_t unfinished = remove_unfinished_saves(store, kept_aside);
    // While an item file was passed over or lies aside, its pictures stay: the items may come back.
    unfinished += clean_images(store, !passed_over && !kept_aside);
    if (unfinished > 0) {
        store.open_notes.push_back(fmt::format(
            "{} temporary {} of saves that never finished (the program was ended while saving) {} removed",
            unfinished, unfinished == 1 ? "file" : "files", unfinished == 1 ? "was" : "were"));
    }
    return store;
}

Status<EngineError> save_history(const HistoryStore& store, bool pins_changed, WriteFirst first) {
    const bool write_history = store.settings.keep_all && !store.history_file_unread;
    auto write_pinned = [&] {
        return write_file_atomic(pinned_file_path(store.data_dir), item_file_text_of(store.items, true));
    };
    auto write_unpinned = [&] {
        return write_file_atomic(history_file_path(store.data_dir), item_file_text_of(store.items, false));
    };
    if (pins_changed && write_history && first == WriteFirst::history) {
        if (auto written = write_unpinned(); !written) return written;
        return write_pinned();
    }
    if (pins_changed) {
        if (auto written = write_pinned(); !written) return written;
    }
    if (write_history) return write_unpinned();
    return ok_unit;
}

Status<EngineError> apply_settings(HistoryStore& store, Settings& settings) {
    settings.max_items = clamp_max_items(settings.max_items);
    auto written = write_file_atomic(settings_file_path(store.data_dir), settings_file_text(settings));
    if (!written) return written;
    const bool was_keep_all = store.settings.keep_all;
    store.settings = settings;
    prune_history(store);
    if (was_keep_all && !store.settings.keep_all && !store.history_file_unread)
        remove_file_only(path_from_utf8(history_file_path(store.data_dir)));
    return save_history(store, false);
}

void prune_history(HistoryStore& store) {
    std::vector<std::size_t> beyond;
    std::uint64_t unpinned = 0;
    for (std::size_t i = 0; i < store.items.size(); ++i) {
        if (store.items[i].pinned) continue;
        if (++unpinned > store.settings.max_items) beyond.push_back(i);
    }
    if (beyond.empty()) return;
    for (auto i = beyond.rbegin(); i != beyond.rend(); ++i) remove_item_files(store, store.items[*i]);
    std::vector<bool> gone(store.items.size(), false);
    for (std::size_t i : beyond) gone[i] = true;
    std::size_t index = 0;
    std::erase_if(store.items, [&](const Item&) { return gone[index++]; });
}

void remove_item_files(const HistoryStore& store, const Item& item) {
    if (item.kind != ItemKind::Image || !is_safe_item_id(item.id)) return;
    remove_file_only(path_from_utf8(image_path(store.data_dir, item.id)));
    remove_file_only(path_from_utf8(thumb_path(store.data_dir, item.id)));
}

std::optional<std::size_t> next_missing_image(const HistoryStore& store, std::size_t from) {
    for (std::size_t i = from; i < store.items.size(); ++i)
        if (picture_missing(store, store.items[i])) return i;
    return std::nullopt;
}

std::size_t pinned_count(const HistoryStore& store) {
    return static_cast<std::size_t>(
        std::count_if(store.items.begin(), store.items.end(), [](const Item& item) { return item.pinned; }));
}

}  // namespace tavrin
