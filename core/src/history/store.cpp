// Opening the data folder, saving, applying settings and pruning.
#include "history/store.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "history/file_read.hpp"
#include "history/file_remove.hpp"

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

// Pinned items of pinned.json, then (with keep_all) unpinned items of history.json not yet listed.
Status<EngineError> load_items(HistoryStore& store) {
    auto pinned = read_item_file(pinned_file_path(store.data_dir));
    if (!pinned) return err(std::move(pinned).error());
    std::unordered_set<std::string> ids;
    // An id named twice would break every rule that finds items by id: the first one stays.
    auto take = [&](Item& item, bool want_pinned) {
        if (item.pinned != want_pinned || !ids.insert(item.id).second) return;
        store.items.push_back(std::move(item));
    };
    if (*pinned)
        for (Item& item : (*pinned)->items) take(item, true);

    const std::string history = history_file_path(store.data_dir);
    if (!store.settings.keep_all) {
        remove_file_only(path_from_utf8(history));
        return ok_unit;
    }
    auto unpinned = read_item_file(history);  // unreadable or damaged: passed over, rewritten at the next save
    if (unpinned && *unpinned)
        for (Item& item : (*unpinned)->items) take(item, false);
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

// Deletes entries of "images" that belong to no item: leftovers of dropped items and failed writes.
void clean_images(const HistoryStore& store) {
    std::unordered_set<std::string_view> ids;
    for (const Item& item : store.items) ids.insert(item.id);
    std::error_code ec;
    fs::directory_iterator it(path_from_utf8(images_dir_path(store.data_dir)), ec);
    if (ec) return;
    std::vector<fs::path> strays;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = path_to_utf8(it->path().filename());
        const std::string_view stem = std::string_view(name).substr(0, name.find('.'));
        if (!ids.contains(stem)) strays.push_back(it->path());
    }
    for (const fs::path& stray : strays) remove_file_only(stray);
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

    std::error_code ec;
    fs::create_directories(path_from_utf8(images_dir_path(data_dir)), ec);
    if (ec) return err(history_io_error(ec));

    auto settings = read_settings_file(data_dir);
    if (!settings) return err(std::move(settings).error());
    store.settings = std::move(settings).value();

    if (auto loaded = load_items(store); !loaded) return err(std::move(loaded).error());
    std::stable_sort(store.items.begin(), store.items.end(),
                     [](const Item& a, const Item& b) { return a.copied > b.copied; });
    if (auto dropped = drop_missing_pictures(store); !dropped) return err(std::move(dropped).error());
    prune_history(store);
    clean_images(store);
    return store;
}

Status<EngineError> save_history(const HistoryStore& store, bool pins_changed) {
    if (pins_changed) {
        auto written = write_file_atomic(pinned_file_path(store.data_dir), item_file_text_of(store.items, true));
        if (!written) return written;
    }
    if (store.settings.keep_all)
        return write_file_atomic(history_file_path(store.data_dir), item_file_text_of(store.items, false));
    return ok_unit;
}

Status<EngineError> apply_settings(HistoryStore& store, Settings& settings) {
    settings.max_items = clamp_max_items(settings.max_items);
    auto written = write_file_atomic(settings_file_path(store.data_dir), settings_file_text(settings));
    if (!written) return written;
    const bool was_keep_all = store.settings.keep_all;
    store.settings = settings;
    prune_history(store);
    if (was_keep_all && !store.settings.keep_all) remove_file_only(path_from_utf8(history_file_path(store.data_dir)));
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
