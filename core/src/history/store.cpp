// Opening the data folder, saving, applying settings and pruning.
//
// Index of this file:
//  [SECTION] File names and damaged files
//  [SECTION] settings.json
//  [SECTION] pinned.json and history.json
//  [SECTION] Saves that never finished
//  [SECTION] The folder "images"
//  [SECTION] Opening
//  [SECTION] Files unread at opening, read again
//  [SECTION] Folders in the way of a save
//  [SECTION] Saving, applying settings and pruning
#include "history/store.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"
#include "history/files.hpp"
#include "history/save.hpp"

namespace tavrin {

//--------------------------------------------------------------------------------------------------
// [SECTION] File names and damaged files
//--------------------------------------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

std::string data_file(std::string_view data_dir, std::string_view name) {
    return path_to_utf8(path_from_utf8(data_dir) / path_from_utf8(name));
}

constexpr std::string_view kSettingsName = "settings.json";
constexpr std::string_view kPinnedName = "pinned.json";
constexpr std::string_view kHistoryName = "history.json";
constexpr std::string_view kClipboardName = "clipboard.json";

// A file opening could not use: kept aside under a name that says so, so that no save replaces it.
// The error is the system's text when it can't be moved.
Result<std::string, std::string> set_damaged_file_aside(const std::string& path,
                                                        std::chrono::milliseconds hold_wait = kFileHoldWait) {
    auto aside = keep_file_aside(path_from_utf8(path), hold_wait);
    if (!aside) return err(std::move(aside).error());
    return path_to_utf8(aside->filename());
}

// A folder that stood where a file of the data folder belongs, moved aside with everything it holds
// (never deleted): "history.json" becomes "history.folder.json". The error is the system's text.
Result<std::string, std::string> set_folder_aside(const std::string& path, std::chrono::milliseconds hold_wait) {
    auto aside = keep_file_aside(path_from_utf8(path), hold_wait, AsideMark::folder);
    if (!aside) return err(std::move(aside).error());
    return path_to_utf8(aside->filename());
}

// A file an earlier opening kept aside ("pinned.damaged.json", "settings.damaged-2.json"), or with
// AsideMark::folder a folder that was in a file's way ("settings.folder.json").
bool is_kept_aside(std::string_view name, std::string_view stem, AsideMark mark = AsideMark::damaged) {
    return name.starts_with(fmt::format("{}.{}", stem, mark == AsideMark::folder ? "folder" : "damaged")) &&
           name.ends_with(".json");
}

bool kept_aside_there(std::string_view data_dir, std::string_view stem, AsideMark mark) {
    auto entries = list_folder(path_from_utf8(data_dir));
    if (!entries) return false;
    const EntryKind kind = mark == AsideMark::folder ? EntryKind::folder : EntryKind::file;
    return std::any_of(entries->begin(), entries->end(), [&](const FolderEntry& entry) {
        return entry.kind == kind && is_kept_aside(entry.name, stem, mark);
    });
}

// Which items an item file holds, as the user knows them.
std::string_view items_word(std::string_view file_name) { return file_name == kPinnedName ? "pinned" : "recent"; }

// What the history does with an item file's folder out of the way, or while it stays.
std::string saved_as_before(std::string_view file_name) {
    return fmt::format(", and the history saves its {} items as before.", items_word(file_name));
}
std::string saved_once_moved(std::string_view file_name) {
    return fmt::format("; the history saves its {} items once it is moved away.", items_word(file_name));
}


//--------------------------------------------------------------------------------------------------
// [SECTION] settings.json
//--------------------------------------------------------------------------------------------------

// What stands in for the user's history settings while theirs can't be used (stand_in_settings).
constexpr std::string_view kStandIns = "stand-in settings keep all your items and skip passwords";
constexpr std::string_view kUntilResumed = "you choose Resume Recording on the history list";

// A note of the stand-ins that pause the history: the pause and what ends it first (a balloon may
// show no more than the first sentence), then what happened to settings.json and what stands in.
std::string stand_in_note(std::string_view until, std::string_view what_happened) {
    return fmt::format("Nothing is recorded until {}. {}; meanwhile {}.", until, what_happened, kStandIns);
}

void use_stand_in_settings(HistoryStore& store) {
    store.settings = stand_in_settings(entry_kind(path_from_utf8(history_file_path(store.data_dir))).has_value());
    store.settings_stand_in = true;
}

// A folder in place of settings.json held no settings: which ones the user had is unknown, so the
// stand-ins keep every item, but recording goes on, since nothing read there asked for a pause.
void use_stand_ins_recording(HistoryStore& store) {
    use_stand_in_settings(store);
    store.settings.paused = false;
}

// The stand-ins of a folder in settings.json's place, which don't pause the history.
std::string recording_stand_in_note(std::string_view what_happened) {
    return fmt::format("{}. Until you choose Keep These Settings in the History section of Settings, {}.",
                       what_happened, kStandIns);
}

// settings.json is a folder: set aside when it can be, or left and moved later (retry_unread_files).
void take_settings_folder(HistoryStore& store, std::chrono::milliseconds hold_wait, std::vector<std::string>& notes) {
    use_stand_ins_recording(store);
    auto aside = set_folder_aside(settings_file_path(store.data_dir), hold_wait);
    if (aside) {
        store.settings_file = LeftFile::none;
        notes.push_back(recording_stand_in_note(folder_moved_text(kSettingsName, *aside, store.data_dir)));
        return;
    }
    store.settings_file = LeftFile::folder;
    notes.push_back(recording_stand_in_note(
        fmt::format("{}; the history settings are saved once it is moved away",
                    folder_stays_text(kSettingsName, store.data_dir, aside.error()))));
}

// Settings from the file's bytes (none: no file). A damaged file goes aside; stand-ins are used until
// settings are saved again, also at later openings while the file kept aside is the only one there.
void take_settings_file(HistoryStore& store, Result<std::optional<std::string>, std::string> bytes,
                        std::chrono::milliseconds hold_wait, std::vector<std::string>& notes,
                        std::vector<std::string>& log) {
    const std::string path = settings_file_path(store.data_dir);
    const std::string name = file_in_folder(kSettingsName, store.data_dir);
    if (!bytes && folder_in_place_of_file(path_from_utf8(path))) {
        take_settings_folder(store, hold_wait, notes);
        return;
    }
    if (!bytes) {
        store.settings_file = LeftFile::unread;
        use_stand_in_settings(store);
        notes.push_back(stand_in_note(fmt::format("{} can be read", kSettingsName),
                                      fmt::format("{} couldn't be read: {}. It is left as it is and not saved over",
                                                  name, os_error_phrase(bytes.error()))));
        return;
    }
    store.settings_file = LeftFile::none;
    if (!*bytes) {
        if (kept_aside_there(store.data_dir, "settings", AsideMark::damaged)) {
            // Said at every start while it lasts: nothing is recorded meanwhile.
            use_stand_in_settings(store);
            notes.push_back(
                stand_in_note(kUntilResumed, fmt::format("{} is missing since a damaged one was kept aside", name)));
        } else if (kept_aside_there(store.data_dir, "settings", AsideMark::folder)) {
            // Told when the folder was moved; recording goes on meanwhile.
            use_stand_ins_recording(store);
        } else {
            store.settings = Settings{};
            store.settings_stand_in = false;
            // history.json is written only while the history is kept on disk: without the settings
            // (reset by hand, or one file restored) it says so still, and is read, never deleted.
            if (entry_kind(path_from_utf8(history_file_path(store.data_dir))) == EntryKind::file) {
                store.settings.keep_all = true;
                notes.push_back(fmt::format("{} is missing, and {} beside it shows the history was kept on disk: it "
                                            "is read, and the history stays on disk until that is turned off in "
                                            "Settings.",
                                            name, kHistoryName));
            }
        }
        return;
    }
    auto settings = parse_settings_text(**bytes);
    if (settings) {
        store.settings = std::move(settings).value();
        store.settings.max_items = clamp_max_items(store.settings.max_items);
        store.settings_stand_in = false;
        return;
    }
    use_stand_in_settings(store);
    log.push_back(damaged_log_line(kSettingsName, store.data_dir, settings.error()));
    auto aside = set_damaged_file_aside(path, hold_wait);
    if (aside) {
        notes.push_back(stand_in_note(kUntilResumed, kept_aside_text(kSettingsName, *aside, store.data_dir)));
        return;
    }
    store.settings_file = LeftFile::damaged;
    notes.push_back(stand_in_note(fmt::format("{} can be moved aside and {}", kSettingsName, kUntilResumed),
                                  fmt::format("{} is damaged and couldn't be kept aside ({}), so it is left as it is "
                                              "and not saved over",
                                              name, os_error_words(aside.error()))));
}

//--------------------------------------------------------------------------------------------------
// [SECTION] pinned.json and history.json
//--------------------------------------------------------------------------------------------------

// One item file as opening meets it: its items, or why it was passed over.
struct ItemFileRead {
    std::vector<Item> items;  // of a damaged file: those whole before the damage
    LeftFile left = LeftFile::none;
    bool set_aside = false;     // damaged, and kept aside
    bool folder_moved = false;  // a folder was in its place, and is kept aside
    std::optional<std::string> note;
    std::optional<std::string> log;  // how it is damaged
};

// A folder in the item file's place: moved aside (the history then saves a new file there), or left
// where it is, never saved over, and moved later.
void take_item_folder(const std::string& path, std::string_view file_name, std::string_view data_dir,
                      std::chrono::milliseconds hold_wait, ItemFileRead& out) {
    auto aside = set_folder_aside(path, hold_wait);
    if (aside) {
        out.folder_moved = true;
        out.note = folder_moved_text(file_name, *aside, data_dir) + saved_as_before(file_name);
        return;
    }
    out.left = LeftFile::folder;
    out.note = folder_stays_text(file_name, data_dir, aside.error()) + saved_once_moved(file_name);
}

// "The history opened without its pinned items: ..." or, when the items before the damage came back,
// "The history opened with the 3 pinned items that came before the damage: ...".
std::string damaged_items_note(std::string_view file_name, std::size_t came_back, std::string_view what_happened) {
    const std::string_view which = items_word(file_name);
    if (came_back == 0) return fmt::format("The history opened without its {} items: {}.", which, what_happened);
    return fmt::format("The history opened with the {} {} {} that came before the damage: {}.", came_back, which,
                       came_back == 1 ? "item" : "items", what_happened);
}

ItemFileRead take_item_file(const std::string& path, std::string_view file_name, std::string_view data_dir,
                            Result<std::optional<std::string>, std::string> bytes, std::string_view lost_items,
                            std::chrono::milliseconds hold_wait) {
    ItemFileRead out;
    const std::string name = file_in_folder(file_name, data_dir);
    if (!bytes && folder_in_place_of_file(path_from_utf8(path))) {
        take_item_folder(path, file_name, data_dir, hold_wait, out);
        return out;
    }
    if (!bytes) {
        out.left = LeftFile::unread;
        out.note = fmt::format("{} couldn't be read: {}. It is left as it is and not saved over; {} come back once it "
                               "can be read",
                               name, os_error_phrase(bytes.error()), lost_items);
        return out;
    }
    if (!*bytes) return out;
    auto file = parse_item_file_text(**bytes);
    if (file) {
        out.items = std::move(file->items);
        return out;
    }
    out.log = damaged_log_line(file_name, data_dir, file.error());
    // The items whole before the damage, from the bytes read: the file itself is moved byte for byte.
    // Only those of the file's own kind count, as when the file is whole.
    out.items = items_before_damage(**bytes);
    const bool pinned_file = file_name == kPinnedName;
    std::erase_if(out.items, [&](const Item& item) { return item.pinned != pinned_file; });
    if (auto aside = set_damaged_file_aside(path, hold_wait)) {
        out.set_aside = true;
        out.note = damaged_items_note(file_name, out.items.size(), kept_aside_text(file_name, *aside, data_dir));
    } else {
        out.left = LeftFile::damaged;
        out.note = damaged_items_note(file_name, out.items.size(),
                                      fmt::format("{} is damaged and couldn't be moved aside ({}), so it is left as it "
                                                  "is and not saved over",
                                                  name, os_error_words(aside.error())));
    }
    return out;
}

bool picture_file_missing(const HistoryStore& store, const Item& item) {
    if (item.kind != ItemKind::Image) return false;
    std::error_code ec;
    const fs::file_type type = fs::status(path_from_utf8(image_path(store.data_dir, item.id)), ec).type();
    return type == fs::file_type::not_found || type == fs::file_type::directory;
}

// Image items whose picture file is gone. An unpinned one is dropped (its thumbnail goes with the
// clean-up of "images"); a pinned one stays, since a pin is the user's and is never removed
// without a word: it can be unpinned or deleted, and a copy of the picture brings the file back.
// An id that isn't a plain file name can't name a picture in "images" at all and is dropped.
struct MissingPictures {
    std::size_t pinned_kept = 0;
    std::size_t pinned_dropped = 0;
    std::size_t unpinned_dropped = 0;
};

MissingPictures sort_out_missing_pictures(const HistoryStore& store, std::vector<Item>& items) {
    MissingPictures out;
    std::erase_if(items, [&](const Item& item) {
        if (item.kind != ItemKind::Image) return false;
        const bool unusable_id = !is_safe_item_id(item.id);
        if (!unusable_id && !picture_file_missing(store, item)) return false;
        if (item.pinned && !unusable_id) {
            ++out.pinned_kept;
            return false;
        }
        ++(item.pinned ? out.pinned_dropped : out.unpinned_dropped);
        return true;
    });
    return out;
}

void note_missing_pictures(const HistoryStore& store, const MissingPictures& missing, std::vector<std::string>& notes) {
    const std::string images = images_dir_path(store.data_dir);
    if (missing.pinned_kept > 0) {
        notes.push_back(fmt::format("The picture file of {} is missing from {}. {} pinned: unpin or delete {} if the "
                                    "picture is gone for good, or copy the picture again to bring the file back",
                                    plural(missing.pinned_kept, "pinned item", "pinned items"), images,
                                    missing.pinned_kept == 1 ? "It stays" : "They stay",
                                    missing.pinned_kept == 1 ? "it" : "them"));
    }
    if (missing.pinned_dropped > 0) {
        notes.push_back(fmt::format("{} of {} named no usable picture file and {} left out",
                                    plural(missing.pinned_dropped, "pinned item", "pinned items"),
                                    file_in_folder(kPinnedName, store.data_dir),
                                    missing.pinned_dropped == 1 ? "was" : "were"));
    }
}

// Adds the items of one file that the store does not hold yet (pinned ones from pinned.json,
// unpinned ones from history.json; the first of an id named twice wins). An item of pinned.json
// that the store holds unpinned (copied again while the file was unread) becomes pinned again.
std::size_t merge_items(HistoryStore& store, std::vector<Item>& incoming, bool want_pinned) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < store.items.size(); ++i) index.emplace(store.items[i].id, i);
    std::size_t taken = 0;
    for (Item& item : incoming) {
        if (item.pinned != want_pinned) continue;
        auto known = index.find(item.id);
        if (known != index.end()) {
            Item& held = store.items[known->second];
            if (want_pinned && !held.pinned) {
                held.pinned = true;
                held.pinned_at = item.pinned_at;
                held.first_copied = std::min(held.first_copied, item.first_copied);
                ++taken;
            }
            continue;
        }
        index.emplace(item.id, store.items.size());
        count_text(item);
        store.items.push_back(std::move(item));
        ++taken;
    }
    return taken;
}

void sort_newest_first(HistoryStore& store) {
    std::stable_sort(store.items.begin(), store.items.end(),
                     [](const Item& a, const Item& b) { return a.copied > b.copied; });
}

// Pinned items of pinned.json, then (with keep_all) unpinned items of history.json not yet listed.
// A damaged file is kept aside and the store opens with its items that came before the damage; a
// folder in a file's place is moved aside; a file that can't be read (or set aside) is left as it is,
// never saved over, and read again later.
// Answers whether items came back from a damaged file: they are then in no file until saved.
// `cut` tells which file was found damaged (cut short), whatever came back of it.
struct CutFiles {
    bool pinned = false;
    bool history = false;
};

bool load_items(HistoryStore& store, std::vector<std::string>& notes, std::vector<std::string>& log,
                MissingPictures& missing, CutFiles& cut) {
    std::vector<Item> incoming;
    const std::string pinned_path = pinned_file_path(store.data_dir);
    ItemFileRead pinned = take_item_file(pinned_path, kPinnedName, store.data_dir, read_data_file(pinned_path),
                                         "its pinned items", kFileHoldWait);
    store.pinned_file = pinned.left;
    if (pinned.log) log.push_back(std::move(*pinned.log));
    if (pinned.note) notes.push_back(std::move(*pinned.note));
    cut.pinned = pinned.set_aside || pinned.left == LeftFile::damaged;
    const bool pins_came_back = cut.pinned && !pinned.items.empty();
    // Written at the first save that may write it (not while the damaged file stays in its place).
    if (pins_came_back) store.pinned_unsaved = true;
    for (Item& item : pinned.items)
        if (item.pinned) incoming.push_back(std::move(item));
    bool recent_came_back = false;

    const std::string history_path = history_file_path(store.data_dir);
    if (!store.settings.keep_all) {
        // Stand-in settings never delete it: the user's own settings may keep the history on disk.
        if (!store.settings_stand_in) remove_file_only(path_from_utf8(history_path));
    } else {
        ItemFileRead unpinned = take_item_file(history_path, kHistoryName, store.data_dir,
                                               read_data_file(history_path), "its recent items", kFileHoldWait);
        store.history_file = unpinned.left;
        if (unpinned.log) log.push_back(std::move(*unpinned.log));
        if (unpinned.note) notes.push_back(std::move(*unpinned.note));
        cut.history = unpinned.set_aside || unpinned.left == LeftFile::damaged;
        recent_came_back = cut.history && !unpinned.items.empty();
        for (Item& item : unpinned.items)
            if (!item.pinned) incoming.push_back(std::move(item));
    }
    missing = sort_out_missing_pictures(store, incoming);
    merge_items(store, incoming, true);
    merge_items(store, incoming, false);
    sort_newest_first(store);
    return pins_came_back || recent_came_back;
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Saves that never finished
//--------------------------------------------------------------------------------------------------

// Removes the temporary files of saves that never finished from the data folder; answers how many
// went, and adds the item files kept aside by earlier openings to `kept_aside`.
std::size_t remove_unfinished_saves(const HistoryStore& store, std::vector<fs::path>& kept_aside) {
    auto entries = list_folder(path_from_utf8(store.data_dir));
    if (!entries) return 0;
    std::size_t removed = 0;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::file) continue;
        if (is_kept_aside(entry.name, "pinned") || is_kept_aside(entry.name, "history"))
            kept_aside.push_back(path_from_utf8(data_file(store.data_dir, entry.name)));
        const std::optional<std::string_view> of = unfinished_save_of(entry.name);
        const bool ours =
            of && (*of == "pinned" || *of == "history" || *of == "settings" || *of == "clipboard" || *of == "mark");
        if (ours && remove_file_only(path_from_utf8(data_file(store.data_dir, entry.name)))) ++removed;
    }
    return removed;
}

//--------------------------------------------------------------------------------------------------
// [SECTION] The folder "images"
//--------------------------------------------------------------------------------------------------

constexpr std::size_t kIdLength = 16;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// An id as the history makes them (content_id): 16 lower-case hexadecimal digits.
bool has_id_shape(std::string_view text) {
    return text.size() == kIdLength && std::all_of(text.begin(), text.end(), is_lower_hex);
}

// A name the history itself gives files in "images": "<id>.png", "<id>.thumb.png", and the
// temporary files of their saves, "<id>.tmp-<digits>" and "<id>.thumb.tmp-<digits>".
struct PictureFileName {
    std::string id;
    bool temporary = false;
};

std::optional<PictureFileName> own_picture_file_name(std::string_view name) {
    if (name.size() <= kIdLength || name[kIdLength] != '.') return std::nullopt;
    const std::string_view id = name.substr(0, kIdLength);
    if (!has_id_shape(id)) return std::nullopt;
    const std::string_view rest = name.substr(kIdLength);
    if (rest == ".png" || rest == ".thumb.png") return PictureFileName{std::string(id), false};
    // Made from "<id>.png" or "<id>.thumb.png" (the name begins with the id).
    const std::optional<std::string_view> of = unfinished_save_of(name);
    const bool picture_save = of && (of->size() == kIdLength || (of->size() == kIdLength + 6 && of->ends_with(".thumb")));
    if (!picture_save) return std::nullopt;
    return PictureFileName{std::string(id), true};
}

// Takes out of `ids` every id that appears in `bytes`. A file that could not be read as a history
// file is not parsed again: any run of 16 hexadecimal digits in it counts, upper-case ones too,
// so that what it may name is never taken for unnamed.
void strike_named_ids(std::string_view bytes, std::unordered_set<std::string>& ids) {
    std::size_t run = 0;  // hexadecimal digits before position i
    std::string window(kIdLength, '\0');
    for (std::size_t i = 0; i < bytes.size() && !ids.empty(); ++i) {
        const char c = bytes[i];
        const bool hex = is_lower_hex(c) || (c >= 'A' && c <= 'F');
        run = hex ? run + 1 : 0;
        if (run < kIdLength) continue;
        for (std::size_t k = 0; k < kIdLength; ++k) {
            const char d = bytes[i + 1 - kIdLength + k];
            window[k] = d >= 'A' && d <= 'F' ? static_cast<char>(d - 'A' + 'a') : d;
        }
        ids.erase(window);
    }
}

// The files whose items may come back (kept aside, or left in place damaged): the pictures they
// may name stay.
struct PictureKeepers {
    std::vector<fs::path> files;
    // A file could not be read at all: what it names is unknown, so no picture goes.
    bool unknown = false;
};

// Deletes the files of "images" that the history made and no longer needs: pictures and
// thumbnails of items that are gone, and temporary files of saves that never finished. A name of
// any other shape is not the history's (the data folder may be one the user keeps other files in)
// and stays, and so do links and folders. Pictures that a file of `keepers` names stay too.
// Answers how many unfinished saves went.
std::size_t clean_images(const HistoryStore& store, const PictureKeepers& keepers) {
    std::unordered_set<std::string> in_use;
    for (const Item& item : store.items)
        if (item.kind == ItemKind::Image) in_use.insert(item.id);
    const fs::path folder = path_from_utf8(images_dir_path(store.data_dir));
    auto entries = list_folder(folder);
    if (!entries) return 0;
    std::size_t unfinished = 0;
    std::vector<PictureFileName> unused;
    std::vector<std::string> unused_names;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::file) continue;
        std::optional<PictureFileName> own = own_picture_file_name(entry.name);
        if (!own) continue;
        if (own->temporary) {
            if (remove_file_only(folder / path_from_utf8(entry.name))) ++unfinished;
        } else if (!in_use.contains(own->id)) {
            unused.push_back(std::move(*own));
            unused_names.push_back(entry.name);
        }
    }
    if (unused.empty() || keepers.unknown) return unfinished;
    std::unordered_set<std::string> unnamed;
    for (const PictureFileName& name : unused) unnamed.insert(name.id);
    for (const fs::path& file : keepers.files) {
        if (unnamed.empty()) break;
        auto bytes = read_file_if_exists(file);
        if (!bytes) return unfinished;  // can't tell what it names
        if (*bytes) strike_named_ids(**bytes, unnamed);
    }
    for (std::size_t i = 0; i < unused.size(); ++i) {
        if (unnamed.contains(unused[i].id)) remove_file_only(folder / path_from_utf8(unused_names[i]));
    }
    return unfinished;
}

// In a start that found an item file cut short (set aside, or left damaged in its place), the
// pictures that no item names may be those of the items after the cut: none of them is deleted, and
// each whole picture of the history's own ("<id>.png" holding the content of that id) comes back as
// an item, pinned when pinned.json was the cut one (a pin is never lost; one too many can be
// unpinned), dated when its file was last written. Answers how many came back and how many stay in
// "images" unnamed.
struct PicturesBack {
    std::size_t items = 0;
    std::size_t left = 0;
};

std::int64_t last_write_ms(const fs::path& file) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    if (ec) return 0;
    const auto since_1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_1970).count();
}

PicturesBack bring_back_pictures(HistoryStore& store, bool pinned) {
    PicturesBack back;
    std::unordered_set<std::string> in_use;
    for (const Item& item : store.items)
        if (item.kind == ItemKind::Image) in_use.insert(item.id);
    const fs::path folder = path_from_utf8(images_dir_path(store.data_dir));
    auto entries = list_folder(folder);
    if (!entries) return back;
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::file) continue;
        std::optional<PictureFileName> own = own_picture_file_name(entry.name);
        if (!own || own->temporary || entry.name != own->id + ".png" || in_use.contains(own->id)) continue;
        const fs::path file = folder / path_from_utf8(entry.name);
        auto bytes = read_file_if_exists(file);
        std::optional<Picture> picture;
        if (bytes && *bytes && content_id(ItemKind::Image, **bytes) == own->id) {
            if (auto decoded = decode_png(**bytes)) picture = std::move(decoded).value();
        }
        if (!picture) {
            ++back.left;
            continue;
        }
        Item item;
        item.id = own->id;
        item.kind = ItemKind::Image;
        item.width = picture->width;
        item.height = picture->height;
        item.bytes = (**bytes).size();
        item.copied = item.first_copied = last_write_ms(file);
        item.pinned = pinned;
        item.pinned_at = pinned ? item.copied : 0;
        in_use.insert(item.id);
        store.items.push_back(std::move(item));
        ++back.items;
    }
    if (back.items > 0) sort_newest_first(store);
    return back;
}

void note_pictures_back(const HistoryStore& store, const PicturesBack& back, bool pinned,
                        std::vector<std::string>& notes) {
    const std::string images = images_dir_path(store.data_dir);
    if (back.items > 0) {
        notes.push_back(fmt::format("{} in {} that the damaged file no longer named {} back as {}{}",
                                    plural(back.items, "picture", "pictures"), images,
                                    "came", back.items == 1 ? "an item" : "items",
                                    pinned ? ", pinned: unpin what wasn't pinned" : ""));
    }
    if (back.left > 0) {
        notes.push_back(fmt::format("{} in {} that the damaged file may have named couldn't be read as pictures and "
                                    "{} kept there",
                                    plural(back.left, "file", "files"), images, back.left == 1 ? "is" : "are"));
    }
}

}  // namespace

// "A folder named pinned.json was in the way in <folder>: it is kept, with everything in it, as
// pinned.folder.json": a folder is not a file another program holds for a moment, and waiting
// would never end it.
std::string folder_moved_text(std::string_view name, std::string_view aside, std::string_view data_dir) {
    return fmt::format("A folder named {} was in the way in {}: it is kept, with everything in it, as {}", name,
                       data_dir, aside);
}

std::string folder_stays_text(std::string_view name, std::string_view data_dir, std::string_view system_text) {
    return fmt::format("A folder named {} is in the way in {} and couldn't be moved aside ({})", name, data_dir,
                       os_error_phrase(system_text));
}

// "pinned.json was damaged and is kept as pinned.damaged.json in <folder>": what became of a damaged
// file, for the user. How it is damaged (the reader's words, with line and column) is for the log.
std::string kept_aside_text(std::string_view name, std::string_view aside, std::string_view data_dir) {
    return fmt::format("{} was damaged and is kept as {} in {}", name, aside, data_dir);
}

std::string damaged_log_line(std::string_view name, std::string_view data_dir, std::string_view fault) {
    return fmt::format("{} is damaged: {}", file_in_folder(name, data_dir), fault);
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Opening
//--------------------------------------------------------------------------------------------------

std::uint64_t clamp_max_items(std::uint64_t max_items) {
    return std::clamp(max_items, min_max_items, max_max_items);
}

std::string settings_file_path(std::string_view data_dir) { return data_file(data_dir, kSettingsName); }
std::string pinned_file_path(std::string_view data_dir) { return data_file(data_dir, kPinnedName); }
std::string history_file_path(std::string_view data_dir) { return data_file(data_dir, kHistoryName); }
std::string images_dir_path(std::string_view data_dir) { return data_file(data_dir, "images"); }

std::string file_in_folder(std::string_view name, std::string_view data_dir) {
    return fmt::format("{} in {}", name, data_dir);
}

EngineError left_file_error(std::string_view name, std::string_view data_dir, LeftFile how, std::string_view what) {
    const std::string file = file_in_folder(name, data_dir);
    if (how == LeftFile::folder) {
        return engine_error(error_code::io,
                            fmt::format("A folder named {} is in the way in {}; {} once it is moved away", name,
                                        data_dir, what));
    }
    return engine_error(error_code::io,
                        how == LeftFile::damaged
                            ? fmt::format("{} is damaged and couldn't be kept aside, so it isn't saved over; {} once "
                                          "it can be moved",
                                          file, what)
                            : fmt::format("{} couldn't be read, so it isn't saved over; {} once another program lets "
                                          "go of it",
                                          file, what));
}

Settings stand_in_settings(bool history_file_there) {
    Settings settings;
    settings.max_items = max_max_items;
    settings.skip_concealed = true;
    settings.paused = true;
    settings.keep_all = history_file_there;
    return settings;
}

Settings settings_for_change(const HistoryStore& store) {
    Settings settings = store.settings;
    // Nothing in Settings shows the pause: carried into the file, it would never end.
    if (store.settings_stand_in && !store.pause_unsaved) settings.paused = false;
    return settings;
}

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
    if (ec) {
        return err(engine_error(error_code::io,
                                fmt::format("The history's picture folder {} can't be made: {}", path_to_utf8(images),
                                            os_error_words(error_code_text(ec)))));
    }

    take_settings_file(store, read_data_file(settings_file_path(data_dir)), kFileHoldWait, store.settings_notes,
                       store.open_log);
    std::vector<std::string>& notes = store.open_notes;
    MissingPictures missing;
    CutFiles cut_files;
    bool came_back = load_items(store, notes, store.open_log, missing, cut_files);
    note_missing_pictures(store, missing, notes);
    // pinned.json or history.json was found cut short: what it no longer names may be its items'.
    const bool pins_cut = cut_files.pinned;
    const bool cut = pins_cut || cut_files.history;
    if (cut) {
        const PicturesBack back = bring_back_pictures(store, pins_cut);
        note_pictures_back(store, back, pins_cut, notes);
        if (back.items > 0) {
            came_back = true;
            if (pins_cut) store.pinned_unsaved = true;
        }
    }
    note_files_on_disk(store);
    if (missing.pinned_dropped + missing.unpinned_dropped > 0 || came_back) {
        // The files no longer name what is gone, and what came back from a damaged file is in none;
        // a failure here is put right by the next save.
        if (auto saved = request_save(store, missing.pinned_dropped > 0); !saved)
            notes.push_back(fmt::format("The history couldn't be saved after opening: {}", saved.error().message));
    }
    prune_history(store);
    PictureKeepers keepers;
    std::size_t unfinished = remove_unfinished_saves(store, keepers.files);
    // While an item file lies aside or damaged in its place, the pictures it names stay: its items
    // may come back. One that couldn't be read may name any of them.
    if (cut || store.pinned_file == LeftFile::unread || store.history_file == LeftFile::unread) keepers.unknown = true;
    if (store.pinned_file == LeftFile::damaged) keepers.files.push_back(path_from_utf8(pinned_file_path(data_dir)));
    if (store.history_file == LeftFile::damaged) keepers.files.push_back(path_from_utf8(history_file_path(data_dir)));
    unfinished += clean_images(store, keepers);
    if (unfinished > 0) {
        notes.push_back(fmt::format("{} of saves that never finished (the program was ended while saving) {} removed",
                                    plural(unfinished, "temporary file", "temporary files"),
                                    unfinished == 1 ? "was" : "were"));
    }
    return store;
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Files unread at opening, read again
//--------------------------------------------------------------------------------------------------

bool has_unread_files(const HistoryStore& store) {
    return store.pinned_file != LeftFile::none || store.history_file != LeftFile::none ||
           store.settings_file != LeftFile::none;
}

namespace {

// The store's settings after settings.json could be read (or set aside) again: the user's settings
// apply from now on as they would have at opening, pruning and the history file included.
void adopt_settings(HistoryStore& store, const Settings& before, UnreadRetry& out) {
    if (store.settings == before) return;
    if (!store.settings.keep_all && before.keep_all && store.history_file == LeftFile::none)
        store.history_delete = true;
    const std::size_t count = store.items.size();
    prune_history(store);
    out.items_changed = out.items_changed || store.items.size() != count;
    if (auto saved = request_save(store, false); !saved)
        out.notes.push_back(fmt::format("The history couldn't be saved: {}", saved.error().message));
}

void retry_settings_file(HistoryStore& store, std::chrono::milliseconds hold_wait, UnreadRetry& out) {
    const std::string path = settings_file_path(store.data_dir);
    const std::string name = file_in_folder(kSettingsName, store.data_dir);
    const Settings before = store.settings;
    if (store.settings_file == LeftFile::damaged || store.settings_file == LeftFile::folder) {
        // Nothing more can be read from it: only the move aside is worth another try.
        const bool folder = store.settings_file == LeftFile::folder;
        auto aside = folder ? set_folder_aside(path, hold_wait) : set_damaged_file_aside(path, hold_wait);
        if (!aside) return;
        store.settings_file = LeftFile::none;
        out.settings_notes.push_back(fmt::format("{}; the history settings are saved anew when they are next changed.",
                                                 folder ? folder_moved_text(kSettingsName, *aside, store.data_dir)
                                                        : fmt::format("{} was kept as {}", name, *aside)));
        return;
    }
    auto bytes = read_file_if_exists(path_from_utf8(path), hold_wait);
    if (!bytes && folder_in_place_of_file(path_from_utf8(path))) {
        // A folder now: the stand-ins go on recording, unless a pause was asked for meanwhile.
        take_settings_folder(store, hold_wait, out.settings_notes);
        if (store.pause_unsaved) store.settings.paused = true;
        return;
    }
    if (!bytes) return;  // still held: said at opening already
    if (!*bytes) {
        // Gone meanwhile: the stand-ins stay until settings are saved.
        store.settings_file = LeftFile::none;
        out.settings_notes.push_back(
            fmt::format("{} is gone; the history settings are saved anew when they are next changed.", name));
        return;
    }
    std::vector<std::string> notes;
    take_settings_file(store, std::move(bytes), hold_wait, notes, out.log);
    if (store.settings_stand_in) {
        // Damaged after all: set aside (or left), and the stand-ins in force stay as they were.
        store.settings = before;
        for (std::string& note : notes) out.settings_notes.push_back(std::move(note));
        return;
    }
    out.settings_notes.push_back(fmt::format("{} could be read again; its settings are in force.", name));
    if (store.pause_unsaved) store.settings.paused = true;  // asked for meanwhile
    adopt_settings(store, before, out);
}

// The items of an item file that could not be read at opening, once it can be: taken in (unless the
// history was cleared meanwhile), then the file is saved with what the store holds.
void take_in_items(HistoryStore& store, bool pinned_file, std::vector<Item>& items, UnreadRetry& out,
                   bool damaged) {
    const std::string name = file_in_folder(pinned_file ? kPinnedName : kHistoryName, store.data_dir);
    if (pinned_file ? store.pinned_cleared_while_unread : store.unpinned_cleared_while_unread) {
        out.notes.push_back(fmt::format("{} could be read again; its items were not brought back, since the history "
                                        "was cleared meanwhile",
                                        name));
        return;
    }
    MissingPictures missing = sort_out_missing_pictures(store, items);
    note_missing_pictures(store, missing, out.notes);
    const std::size_t taken = merge_items(store, items, pinned_file);
    sort_newest_first(store);
    prune_history(store);
    out.items_changed = out.items_changed || taken > 0;
    // Of a damaged file, the note of the damage says how many came back.
    if (damaged) return;
    out.notes.push_back(fmt::format("{} could be read again; {} {} back in the history", name,
                                    plural(taken, "item", "items"), taken == 1 ? "is" : "are"));
}

void retry_item_file(HistoryStore& store, bool pinned_file, UnreadRetry& out) {
    LeftFile& left = pinned_file ? store.pinned_file : store.history_file;
    const std::string_view file_name = pinned_file ? kPinnedName : kHistoryName;
    const std::string path = pinned_file ? pinned_file_path(store.data_dir) : history_file_path(store.data_dir);
    const std::string name = file_in_folder(file_name, store.data_dir);
    if (left == LeftFile::damaged || left == LeftFile::folder) {
        // Nothing more can be read from it: only the move aside is worth another try.
        const bool folder = left == LeftFile::folder;
        auto aside = folder ? set_folder_aside(path, 0ms) : set_damaged_file_aside(path, 0ms);
        if (!aside) return;
        left = LeftFile::none;
        out.notes.push_back(folder ? folder_moved_text(file_name, *aside, store.data_dir) + saved_as_before(file_name)
                                   : fmt::format("{} was kept as {}; it is saved anew from now on", name, *aside));
    } else {
        ItemFileRead read = take_item_file(path, file_name, store.data_dir, read_data_file_now(path),
                                           pinned_file ? "its pinned items" : "its recent items", 0ms);
        if (read.left == LeftFile::unread) return;  // still held: said at opening already
        left = read.left;
        if (read.log) out.log.push_back(std::move(*read.log));
        if (read.note) out.notes.push_back(std::move(*read.note));
        if (read.left == LeftFile::folder) return;  // a folder now, which stays in the way
        const bool damaged = read.set_aside || read.left == LeftFile::damaged;
        if (!pinned_file && !store.settings.keep_all) {
            // Keeping the history on disk was turned off meanwhile: what opening would have done.
            if (damaged || read.folder_moved) return;
            remove_file_only(path_from_utf8(path));
            out.notes.push_back(fmt::format("{} could be read again and was deleted, since the history is no longer "
                                            "kept on disk",
                                            name));
            return;
        }
        // What the file holds now, for the order of later saves (all it held, should it still be there).
        std::vector<std::string_view> ids;
        for (const Item& item : read.items)
            if (item.pinned == pinned_file) ids.push_back(item.id);
        (pinned_file ? store.pinned_on_disk : store.history_on_disk) = on_disk_of(ids);
        if (!read.folder_moved) take_in_items(store, pinned_file, read.items, out, damaged);
        if (read.left != LeftFile::none) return;  // damaged and still in place: saved once it can be moved
    }
    if (auto saved = request_save(store, pinned_file); !saved)
        out.notes.push_back(fmt::format("The history couldn't be saved: {}", saved.error().message));
}

}  // namespace

UnreadRetry retry_unread_files(HistoryStore& store) {
    UnreadRetry out;
    if (store.settings_file != LeftFile::none) retry_settings_file(store, 0ms, out);
    if (store.pinned_file != LeftFile::none) retry_item_file(store, true, out);
    if (store.history_file != LeftFile::none) retry_item_file(store, false, out);
    return out;
}

UnreadRetry refresh_unread_settings(HistoryStore& store) {
    UnreadRetry out;
    if (store.settings_file != LeftFile::none) retry_settings_file(store, kFileHoldWait, out);
    return out;
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Folders in the way of a save
//--------------------------------------------------------------------------------------------------

std::vector<std::string> set_aside_folders_in_the_way(HistoryStore& store) {
    std::vector<std::string> notes;
    const auto set_aside = [&](LeftFile left, std::string_view file_name, const std::string& path) -> bool {
        if (left != LeftFile::none || !folder_in_place_of_file(path_from_utf8(path))) return false;
        auto aside = set_folder_aside(path, 0ms);
        if (!aside) return false;
        const bool item_file = file_name == kPinnedName || file_name == kHistoryName;
        notes.push_back(folder_moved_text(file_name, *aside, store.data_dir) +
                        (item_file ? saved_as_before(file_name) : "."));
        return true;
    };
    // What the pinned file held is in memory: it is written again at the next save.
    if (set_aside(store.pinned_file, kPinnedName, pinned_file_path(store.data_dir)) && !store.pinned_unsaved)
        store.pinned_unsaved = true;
    set_aside(store.history_file, kHistoryName, history_file_path(store.data_dir));
    set_aside(LeftFile::none, kClipboardName, clipboard_file_path(store.data_dir));
    if (set_aside(store.settings_file, kSettingsName, settings_file_path(store.data_dir)) && !store.settings_stand_in) {
        // The settings in force are the user's: written again, so that the next start reads them.
        auto written = write_data_file(settings_file_path(store.data_dir), settings_file_text(store.settings));
        if (written) {
            store.pause_unsaved = false;
            store.settings_unsaved = false;
        } else {
            notes.push_back(fmt::format("The history settings couldn't be saved: {}", written.error().message));
        }
    }
    return notes;
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Saving, applying settings and pruning
//--------------------------------------------------------------------------------------------------

Result<ListChange, EngineError> apply_settings(HistoryStore& store, Settings& settings) {
    // A pause that can't be saved is the user's all the same: nothing more is recorded meanwhile.
    const auto not_written = [&](EngineError error) -> Result<ListChange, EngineError> {
        if (settings.paused) {
            store.settings.paused = true;
            store.pause_unsaved = true;
            // Written by a later save, like any change that couldn't be, unless the file is one not to
            // be written over.
            if (store.settings_file == LeftFile::none && !store.settings_stand_in) {
                store.settings_unsaved = true;
                ++store.save_requests;
            }
        }
        return err(std::move(error));
    };
    if (store.settings_file != LeftFile::none) {
        return not_written(left_file_error(kSettingsName, store.data_dir, store.settings_file,
                                           "the history settings can be changed"));
    }
    settings.max_items = clamp_max_items(settings.max_items);
    auto written = write_data_file(settings_file_path(store.data_dir), settings_file_text(settings));
    if (!written) return not_written(std::move(written).error());
    const bool was_keep_all = store.settings.keep_all;
    store.settings = settings;
    store.settings_stand_in = false;
    store.pause_unsaved = false;
    store.settings_unsaved = false;
    prune_history(store);
    // Deleted by the save, which alone writes the item files: a write of it under way can't bring it back.
    if (was_keep_all && !store.settings.keep_all && store.history_file == LeftFile::none) store.history_delete = true;
    auto saved = request_save(store, false);
    if (!saved) return ListChange{std::move(saved).error()};
    return ListChange{};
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

void remove_item_files(HistoryStore& store, const Item& item) {
    if (item.kind != ItemKind::Image || !is_safe_item_id(item.id)) return;
    store.pending_pictures.erase(item.id);
    remove_file_only(path_from_utf8(image_path(store.data_dir, item.id)));
    remove_file_only(path_from_utf8(thumb_path(store.data_dir, item.id)));
}

std::size_t pinned_count(const HistoryStore& store) {
    return static_cast<std::size_t>(
        std::count_if(store.items.begin(), store.items.end(), [](const Item& item) { return item.pinned; }));
}

}  // namespace tavrin
