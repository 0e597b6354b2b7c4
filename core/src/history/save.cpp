// Saving the history: what the files are behind, written with the history lock held only briefly.
#include "history/save.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/fnv.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "history/clipboard_file.hpp"
#include "history/files.hpp"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

using IdSet = std::unordered_set<std::string>;

bool holds(const OnDisk& on_disk, std::string_view id) {
    return on_disk && std::binary_search(on_disk->begin(), on_disk->end(), fnv1a64(id));
}

bool writes_settings_file(const HistoryStore& store) {
    return store.settings_unsaved && !store.settings_stand_in && store.settings_file == LeftFile::none;
}

bool writes_pinned_file(const HistoryStore& store) {
    return store.pinned_unsaved && store.pinned_file == LeftFile::none;
}

bool writes_history_file(const HistoryStore& store) {
    return store.history_unsaved && store.settings.keep_all && store.history_file == LeftFile::none;
}

bool deletes_history_file(const HistoryStore& store) {
    return store.history_delete && !store.settings.keep_all && store.history_file == LeftFile::none;
}

// A data folder deleted while the program ran is made again with everything the list needs: the
// settings (the history's own, not stand-ins) and both item files, or the next start would open it
// with the defaults and without the pins.
std::optional<EngineError> remake_data_folder(HistoryStore& store) {
    const fs::path folder = path_from_utf8(store.data_dir);
    if (!entry_kind(folder)) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return history_io_error(FileUse::write, path_to_utf8(folder / "x"), ec);
        store.pinned_unsaved = true;
        store.history_unsaved = true;
        store.settings_unsaved = true;
        store.pinned_on_disk.reset();
        store.history_on_disk.reset();
    }
    if (!writes_settings_file(store)) return std::nullopt;
    // Small, and written under the lock like every other write of settings.json.
    auto written = write_data_file(settings_file_path(store.data_dir), settings_file_text(store.settings));
    if (!written) return std::move(written).error();
    store.settings_unsaved = false;
    store.pause_unsaved = false;  // the settings written hold it
    return std::nullopt;
}

bool picture_files_there(const HistoryStore& store, const std::string& id) {
    return entry_kind(path_from_utf8(image_path(store.data_dir, id))) == EntryKind::file &&
           entry_kind(path_from_utf8(thumb_path(store.data_dir, id))) == EntryKind::file;
}

// The writes of the item files, in an order that keeps every moving item in one of them: the file
// whose leaving items the other one doesn't hold yet is written after the other; when both have such
// items, pinned.json first keeps its leaving ones for one more write.
class ItemFilesPlan {
public:
    ItemFilesPlan(const std::vector<Item>& items, bool write_pinned, bool write_history, const OnDisk& pinned_on_disk,
                  const OnDisk& history_on_disk, const IdSet& unwritten)
        : items_(items), write_pinned_(write_pinned), write_history_(write_history), unwritten_(unwritten) {
        on_disk_[0] = history_on_disk;
        on_disk_[1] = pinned_on_disk;
    }

    std::vector<ItemFileWrite> writes() {
        std::vector<ItemFileWrite> out;
        if (!(write_pinned_ && write_history_)) {
            if (write_pinned_) out.push_back(write(true, false));
            if (write_history_) out.push_back(write(false, false));
        } else if (!has_moving_items(true)) {
            out.push_back(write(true, false));
            out.push_back(write(false, false));
        } else if (!has_moving_items(false)) {
            out.push_back(write(false, false));
            out.push_back(write(true, false));
        } else {
            out.push_back(write(true, true));
            out.push_back(write(false, false));
            out.push_back(write(true, false));
        }
        return out;
    }

private:
    bool on_disk(bool pinned_file, const Item& item) const { return holds(on_disk_[pinned_file ? 1 : 0], item.id); }
    bool writes_file(bool pinned_file) const { return pinned_file ? write_pinned_ : write_history_; }

    // An item whose picture isn't on disk is named by no file before it is; one a file names already
    // (its picture was lost and copied again) stays named.
    bool nameable(const Item& item) const {
        return unwritten_.empty() || !unwritten_.contains(item.id) || on_disk(true, item) || on_disk(false, item);
    }

    // An item on its way out of this file to the other one, which doesn't hold it yet.
    bool moving_out(const Item& item, bool pinned_file) const {
        return item.pinned != pinned_file && writes_file(!pinned_file) && on_disk(pinned_file, item) &&
               !on_disk(!pinned_file, item);
    }

    bool has_moving_items(bool pinned_file) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Item& item) { return moving_out(item, pinned_file); });
    }

    // One file with its items, and with the items moving out of it when `keep_moving`; what it holds
    // once written is what the writes after it go by.
    ItemFileWrite write(bool pinned_file, bool keep_moving) {
        std::vector<std::string_view> ids;
        std::vector<bool> in(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            in[i] = (item.pinned == pinned_file && nameable(item)) || (keep_moving && moving_out(item, pinned_file));
            if (in[i]) ids.push_back(item.id);
        }
        ItemFileWrite out;
        out.pinned_file = pinned_file;
        out.text = item_file_text_where(items_, pinned_file,
                                        [&](const Item& item) { return in[static_cast<std::size_t>(&item - items_.data())]; });
        out.ids = on_disk_of(ids);
        on_disk_[pinned_file ? 1 : 0] = out.ids;
        return out;
    }

    const std::vector<Item>& items_;
    bool write_pinned_;
    bool write_history_;
    const IdSet& unwritten_;
    OnDisk on_disk_[2];
};

IdSet unwritten_pictures(const HistoryStore& store) {
    IdSet out;
    for (const auto& [id, picture] : store.pending_pictures) out.insert(id);
    return out;
}

std::size_t text_bytes(const Item& item) {
    return item.text.size() + (item.rtf ? item.rtf->size() : 0) + (item.html ? item.html->size() : 0) +
           item.source.size();
}

// A save would write the settings or an item file, delete the history file or carry out a removal.
bool unsaved_files(const HistoryStore& store) {
    return writes_settings_file(store) || writes_pinned_file(store) || writes_history_file(store) ||
           deletes_history_file(store) || store.removed_change.has_value();
}

}  // namespace

bool has_unsaved(const HistoryStore& store) { return unsaved_files(store) || !store.pending_pictures.empty(); }

namespace {

// The item is named by a file that a save writes: its picture outlasts the program once written.
bool kept_after_the_end(const HistoryStore& store, const Item& item) {
    if (item.pinned) return store.pinned_file == LeftFile::none;
    return store.settings.keep_all && store.history_file == LeftFile::none;
}

const Item* listed_item(const HistoryStore& store, std::string_view id) {
    const auto item =
        std::find_if(store.items.begin(), store.items.end(), [&](const Item& listed) { return listed.id == id; });
    return item == store.items.end() ? nullptr : &*item;
}

}  // namespace

bool has_unsaved_to_keep(const HistoryStore& store) {
    if (unsaved_files(store)) return true;
    return std::any_of(store.pending_pictures.begin(), store.pending_pictures.end(), [&](const auto& pending) {
        const Item* item = listed_item(store, pending.first);
        return item != nullptr && kept_after_the_end(store, *item);
    });
}

void note_files_gone(HistoryStore& store) {
    if (!entry_kind(path_from_utf8(store.data_dir))) {
        // take_save makes it again with everything in it.
        store.pinned_unsaved = true;
        store.history_unsaved = true;
        store.settings_unsaved = true;
        return;
    }
    const auto gone = [](const std::string& path) { return !entry_kind(path_from_utf8(path)); };
    const auto held_items = [](const OnDisk& on_disk) { return on_disk && !on_disk->empty(); };
    if (store.pinned_file == LeftFile::none && held_items(store.pinned_on_disk) && gone(pinned_file_path(store.data_dir))) {
        store.pinned_unsaved = true;
        store.pinned_on_disk = on_disk_of({});
    }
    if (store.settings.keep_all && store.history_file == LeftFile::none && held_items(store.history_on_disk) &&
        gone(history_file_path(store.data_dir))) {
        store.history_unsaved = true;
        store.history_on_disk = on_disk_of({});
    }
    // Without the file the next start would use the defaults.
    if (!store.settings_stand_in && store.settings_file == LeftFile::none && !(store.settings == Settings{}) &&
        gone(settings_file_path(store.data_dir)))
        store.settings_unsaved = true;
}

SaveNeeds needs_of_change(HistoryStore& store, std::uint64_t requests_before) {
    SaveNeeds needs;
    needs.request = store.save_requests;
    needs.pinned_file = store.pinned_asked > requests_before;
    needs.history_file = store.history_asked > requests_before && store.settings.keep_all;
    for (auto& [id, picture] : store.pending_pictures) {
        if (picture.noted) continue;
        picture.noted = true;
        needs.pictures.push_back(id);
    }
    return needs;
}

namespace {

// The item files a save of `since` or later wrote: the file isn't behind, or was written since.
bool pinned_file_saved(const HistoryStore& store, std::uint64_t since) {
    return !writes_pinned_file(store) || store.pinned_saved >= since;
}
bool history_file_saved(const HistoryStore& store, std::uint64_t since) {
    return !writes_history_file(store) || store.history_saved >= since;
}

// A picture's item once its files are written: named by the item file it belongs in (when that is
// kept on disk and can be written).
bool picture_item_named(const HistoryStore& store, const Item& item) {
    if (item.pinned) return !writes_pinned_file(store) || holds(store.pinned_on_disk, item.id);
    return !store.settings.keep_all || !writes_history_file(store) || holds(store.history_on_disk, item.id);
}

}  // namespace

NeedsState needs_state(const HistoryStore& store, const SaveNeeds& needs) {
    if (needs.pinned_file && !pinned_file_saved(store, needs.request)) return NeedsState::unsaved;
    if (needs.history_file && !history_file_saved(store, needs.request)) return NeedsState::unsaved;
    if (needs.removed_change && store.removed_change) return NeedsState::unsaved;
    bool left = false;
    for (const std::string& id : needs.pictures) {
        if (store.pending_pictures.contains(id)) return NeedsState::unsaved;
        const Item* item = listed_item(store, id);
        if (item == nullptr) {
            left = true;
        } else if (!picture_item_named(store, *item)) {
            return NeedsState::unsaved;
        }
    }
    return left ? NeedsState::left : NeedsState::saved;
}

bool unsaved_to_keep(const HistoryStore& store, const SaveNeeds& needs) {
    // As needs_state tells it, of the pictures only those a save keeps after the end.
    SaveNeeds kept = needs;
    std::erase_if(kept.pictures, [&](const std::string& id) {
        const Item* item = listed_item(store, id);
        return item == nullptr || !kept_after_the_end(store, *item);
    });
    return needs_state(store, kept) == NeedsState::unsaved;
}

std::optional<PicturesJob> take_pictures(HistoryStore& store) {
    if (store.pending_pictures.empty()) return std::nullopt;
    // A failure here comes again, and is told, with the item files.
    if (remake_data_folder(store)) return std::nullopt;
    PicturesJob job;
    job.data_dir = store.data_dir;
    job.pictures.assign(store.pending_pictures.begin(), store.pending_pictures.end());
    return job;
}

PicturesOutcome write_pictures(const PicturesJob& job) {
    PicturesOutcome out;
    // The folder may have been deleted while the program ran.
    const fs::path images = path_from_utf8(images_dir_path(job.data_dir));
    std::error_code ec;
    fs::create_directories(images, ec);
    if (ec) out.error = history_io_error(FileUse::write, path_to_utf8(images / "x"), ec);
    for (const auto& [id, picture] : job.pictures) {
        auto written = write_data_file(image_path(job.data_dir, id), *picture.png);
        if (written) written = write_data_file(thumb_path(job.data_dir, id), *picture.thumb);
        if (written) {
            out.written.push_back(id);
        } else if (!out.error) {
            out.error = std::move(written).error();
        }
    }
    return out;
}

void finish_pictures(HistoryStore& store, const PicturesOutcome& out) {
    for (const std::string& id : out.written) {
        auto pending = store.pending_pictures.find(id);
        const auto item = std::find_if(store.items.begin(), store.items.end(),
                                       [&](const Item& listed) { return listed.id == id; });
        if (item == store.items.end()) {
            // Its item went while the files were written.
            if (pending == store.pending_pictures.end()) {
                remove_file_only(path_from_utf8(image_path(store.data_dir, id)));
                remove_file_only(path_from_utf8(thumb_path(store.data_dir, id)));
            }
            continue;
        }
        // Deleted and copied again meanwhile, its files may have gone in between: kept until they're there.
        if (pending == store.pending_pictures.end() || !picture_files_there(store, id)) continue;
        store.pending_pictures.erase(pending);
        // Its item file names it from now on.
        (item->pinned ? store.pinned_unsaved : store.history_unsaved) = true;
    }
}

std::optional<SaveJob> take_save(HistoryStore& store) {
    if (!has_unsaved(store)) return std::nullopt;
    // An item whose picture isn't on disk yet is named by no file before it is.
    const IdSet unwritten = unwritten_pictures(store);
    SaveJob job;
    job.data_dir = store.data_dir;
    job.requests = store.save_requests;
    if (std::optional<EngineError> failed = remake_data_folder(store)) {
        // Nothing more is written before the folder and its settings are there: all stays asked for.
        job.folder_error = std::move(failed);
        return job;
    }
    job.write_pinned = writes_pinned_file(store);
    job.write_history = writes_history_file(store);
    job.delete_history = deletes_history_file(store);
    job.removed_change = store.removed_change;
    if (!job.write_pinned && !job.write_history && !job.delete_history && !job.removed_change) return std::nullopt;
    std::size_t bytes = 0;
    for (const Item& item : store.items)
        if (item.pinned ? job.write_pinned : job.write_history) bytes += text_bytes(item);
    if (bytes <= item_texts_under_lock_bytes) {
        job.writes = ItemFilesPlan(store.items, job.write_pinned, job.write_history, store.pinned_on_disk,
                                   store.history_on_disk, unwritten)
                         .writes();
        return job;
    }
    for (const Item& item : store.items)
        if (item.pinned ? job.write_pinned : job.write_history) job.items.push_back(item);
    job.unwritten = unwritten;
    job.pinned_on_disk = store.pinned_on_disk;
    job.history_on_disk = store.history_on_disk;
    return job;
}

SaveOutcome write_save(SaveJob& job) {
    SaveOutcome out;
    if (job.folder_error) {
        out.error = job.folder_error;
        return out;
    }
    if (!job.items.empty() && job.writes.empty()) {
        job.writes = ItemFilesPlan(job.items, job.write_pinned, job.write_history, job.pinned_on_disk,
                                   job.history_on_disk, job.unwritten)
                         .writes();
        job.items = {};
    }
    if (job.delete_history) {
        remove_file_only(path_from_utf8(history_file_path(job.data_dir)));
        out.history_deleted = true;
        out.history_on_disk = on_disk_of({});
    }
    for (std::size_t i = 0; i < job.writes.size(); ++i) {
        const ItemFileWrite& write = job.writes[i];
        const std::string path = write.pinned_file ? pinned_file_path(job.data_dir) : history_file_path(job.data_dir);
        auto written = write_data_file(path, write.text);
        if (!written) {
            out.error = std::move(written).error();
            break;
        }
        (write.pinned_file ? out.pinned_on_disk : out.history_on_disk) = write.ids;
        // Written as asked once its last write in the order is.
        const bool last = std::none_of(job.writes.begin() + static_cast<std::ptrdiff_t>(i) + 1, job.writes.end(),
                                       [&](const ItemFileWrite& later) { return later.pinned_file == write.pinned_file; });
        if (last) (write.pinned_file ? out.pinned_written : out.history_written) = true;
    }
    if (job.removed_change) {
        auto written = write_removed_change(job.data_dir, *job.removed_change);
        out.removed_change_written = written.ok();
        if (!written && !out.error) out.error = std::move(written).error();
    }
    return out;
}

void finish_save(HistoryStore& store, const SaveJob& job, const SaveOutcome& out) {
    if (out.pinned_on_disk) store.pinned_on_disk = out.pinned_on_disk;
    if (out.history_on_disk) store.history_on_disk = out.history_on_disk;
    // A change that asked for the file after the job was taken isn't in what was written.
    if (job.write_pinned && out.pinned_written) {
        store.pinned_saved = job.requests;
        if (store.pinned_asked <= job.requests) store.pinned_unsaved = false;
    }
    if (job.write_history && out.history_written) {
        store.history_saved = job.requests;
        if (store.history_asked <= job.requests) store.history_unsaved = false;
    }
    if (job.delete_history && out.history_deleted && store.history_asked <= job.requests) store.history_delete = false;
    if (out.removed_change_written && store.removed_change == job.removed_change) store.removed_change.reset();
}

Status<EngineError> save_now(HistoryStore& store) {
    note_files_gone(store);
    std::optional<EngineError> error;
    if (std::optional<PicturesJob> pictures = take_pictures(store)) {
        const PicturesOutcome out = write_pictures(*pictures);
        finish_pictures(store, out);
        error = out.error;
    }
    if (std::optional<SaveJob> job = take_save(store)) {
        const SaveOutcome out = write_save(*job);
        finish_save(store, *job, out);
        if (!error) error = out.error;
    }
    if (error) return err(std::move(*error));
    return ok_unit;
}

Status<EngineError> request_save(HistoryStore& store, bool pins_changed) {
    if (pins_changed) store.pinned_unsaved = true;
    if (store.settings.keep_all) store.history_unsaved = true;
    ++store.save_requests;
    if (pins_changed) store.pinned_asked = store.save_requests;
    // Also a deletion marked just before (keep_all turned off), so that no write under way clears it.
    if (store.settings.keep_all || store.history_delete) store.history_asked = store.save_requests;
    if (store.saves_deferred) return ok_unit;
    return save_now(store);
}

std::uint64_t pending_picture_bytes(const HistoryStore& store) {
    std::uint64_t bytes = 0;
    for (const auto& [id, picture] : store.pending_pictures) bytes += picture.png->size() + picture.thumb->size();
    return bytes;
}

void note_files_on_disk(HistoryStore& store) {
    std::vector<std::string_view> pinned;
    std::vector<std::string_view> history;
    for (const Item& item : store.items) {
        if (item.pinned && store.pinned_file == LeftFile::none) pinned.push_back(item.id);
        if (!item.pinned && store.settings.keep_all && store.history_file == LeftFile::none) history.push_back(item.id);
    }
    store.pinned_on_disk = on_disk_of(pinned);
    store.history_on_disk = on_disk_of(history);
}

OnDisk on_disk_of(const std::vector<std::string_view>& ids) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(ids.size());
    for (std::string_view id : ids) hashes.push_back(fnv1a64(id));
    std::sort(hashes.begin(), hashes.end());
    return std::make_shared<const std::vector<std::uint64_t>>(std::move(hashes));
}

}  // namespace tavrin
