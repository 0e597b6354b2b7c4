// The engine's history in memory and its data folder: opening, saving, settings, pruning.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "history/engine_error.hpp"
#include "history/files.hpp"
#include "history/item.hpp"
#include "history/picture_scratch.hpp"

namespace tavrin {

struct HistoryStore {
    std::string data_dir;     // UTF-8, as configured
    std::vector<Item> items;  // newest first, pinned and unpinned mixed
    Settings settings;        // max_items always within 5..1000 here
    // history.json was there but could not be read or kept aside at opening: it is never written
    // over (its items would be lost), so unpinned items are not kept on disk while this store lives.
    bool history_file_unread = false;
    // What opening found and did about it (a damaged file kept aside, leftovers of saves that never
    // finished), one sentence each, for the application's log.
    std::vector<std::string> open_notes;
    // Working memory of the picture path, kept for the next copied picture.
    PictureScratch pictures;
};

inline constexpr std::uint64_t min_max_items = 5;
inline constexpr std::uint64_t max_max_items = 1000;

// Clamps to 5..1000.
std::uint64_t clamp_max_items(std::uint64_t max_items);

// Paths (UTF-8) of the data folder's files.
std::string settings_file_path(std::string_view data_dir);
std::string pinned_file_path(std::string_view data_dir);
std::string history_file_path(std::string_view data_dir);
std::string images_dir_path(std::string_view data_dir);

Result<HistoryStore, EngineError> open_history(std::string_view data_dir);

// Which item file a save writes first when it writes both: the one that gains items, so that an item
// moving between them is in at least one of them at every moment.
enum class WriteFirst { pinned, history };

// Writes pinned.json when pins_changed and history.json while keep_all is on (unless it was not
// read at opening), in the order `first` asks; the first failure stops the save.
Status<EngineError> save_history(const HistoryStore& store, bool pins_changed,
                                 WriteFirst first = WriteFirst::pinned);

// Clamps settings.max_items in place, writes settings.json, prunes, saves.
Status<EngineError> apply_settings(HistoryStore& store, Settings& settings);

// Drops unpinned items beyond max_items (with their files); never saves.
void prune_history(HistoryStore& store);

// Deletes an image item's picture and thumbnail; failures are ignored.
void remove_item_files(const HistoryStore& store, const Item& item);

// Index of the first image item at or after `from` whose picture file is missing.
std::optional<std::size_t> next_missing_image(const HistoryStore& store, std::size_t from);

// Number of pinned items.
std::size_t pinned_count(const HistoryStore& store);

}  // namespace tavrin
