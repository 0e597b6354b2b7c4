// Saving the history: what the files are behind, written from a copy taken under the history lock.
#include "history/save.hpp"

#include <filesystem>
#include <system_error>

#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "history/files.hpp"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

// The item files of one save, written in an order that keeps every moving item in one of them.
class ItemFilesWrite {
public:
    ItemFilesWrite(const SaveJob& job, SaveOutcome& out) : job_(job), out_(out) {
        written_pictures_.insert(out.pictures_written.begin(), out.pictures_written.end());
    }

    void run() {
        if (!(job_.write_pinned && job_.write_history)) {
            if (job_.write_pinned) out_.pinned_written = write(true, false);
            if (job_.write_history) out_.history_written = write(false, false);
            return;
        }
        // The file whose leaving items the other one doesn't hold yet is written after the other;
        // when both have such items, pinned.json first keeps its leaving ones for one more write.
        if (!has_moving_items(true)) {
            out_.pinned_written = write(true, false);
            out_.history_written = out_.pinned_written && write(false, false);
        } else if (!has_moving_items(false)) {
            out_.history_written = write(false, false);
            out_.pinned_written = out_.history_written && write(true, false);
        } else if (write(true, true)) {
            out_.history_written = write(false, false);
            out_.pinned_written = out_.history_written && write(true, false);
        }
    }

private:
    std::unordered_set<std::string>& on_disk(bool pinned_file) {
        return pinned_file ? out_.pinned_on_disk : out_.history_on_disk;
    }
    bool writes(bool pinned_file) const { return pinned_file ? job_.write_pinned : job_.write_history; }

    // An item whose picture isn't on disk is named by no file before it is; one a file names already
    // (its picture was lost and copied again) stays named.
    bool nameable(const Item& item) {
        return !job_.unwritten.contains(item.id) || written_pictures_.contains(item.id) ||
               out_.pinned_on_disk.contains(item.id) || out_.history_on_disk.contains(item.id);
    }

    // An item on its way out of this file to the other one, which doesn't hold it yet.
    bool moving_out(const Item& item, bool pinned_file) {
        return item.pinned != pinned_file && writes(!pinned_file) && on_disk(pinned_file).contains(item.id) &&
               !on_disk(!pinned_file).contains(item.id);
    }

    bool has_moving_items(bool pinned_file) {
        for (const Item& item : job_.items)
            if (moving_out(item, pinned_file)) return true;
        return false;
    }

    // Writes one file with its items, and with the items moving out of it when `keep_moving`.
    bool write(bool pinned_file, bool keep_moving) {
        std::unordered_set<std::string> ids;
        const std::string text = item_file_text_where(job_.items, pinned_file, [&](const Item& item) {
            const bool in = (item.pinned == pinned_file && nameable(item)) || (keep_moving && moving_out(item, pinned_file));
            if (in) ids.insert(item.id);
            return in;
        });
        const std::string path = pinned_file ? pinned_file_path(job_.data_dir) : history_file_path(job_.data_dir);
        auto written = write_file_atomic(path, text);
        if (!written) {
            if (!out_.error) out_.error = std::move(written).error();
            return false;
        }
        on_disk(pinned_file) = std::move(ids);
        return true;
    }

    const SaveJob& job_;
    SaveOutcome& out_;
    std::unordered_set<std::string> written_pictures_;
};

void write_pictures(const SaveJob& job, SaveOutcome& out) {
    if (job.pictures.empty()) return;
    // The folder may have been deleted while the program ran.
    const fs::path images = path_from_utf8(images_dir_path(job.data_dir));
    std::error_code ec;
    fs::create_directories(images, ec);
    if (ec && !out.error) out.error = history_io_error(FileUse::write, path_to_utf8(images / "x"), ec);
    for (const auto& [id, picture] : job.pictures) {
        auto written = write_file_atomic(image_path(job.data_dir, id), *picture.png);
        if (written) written = write_file_atomic(thumb_path(job.data_dir, id), *picture.thumb);
        if (written) {
            out.pictures_written.push_back(id);
        } else if (!out.error) {
            out.error = std::move(written).error();
        }
    }
}

bool picture_files_there(const HistoryStore& store, const std::string& id) {
    return entry_kind(path_from_utf8(image_path(store.data_dir, id))) == EntryKind::file &&
           entry_kind(path_from_utf8(thumb_path(store.data_dir, id))) == EntryKind::file;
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
        store.pinned_on_disk.clear();
        store.history_on_disk.clear();
    }
    if (!writes_settings_file(store)) return std::nullopt;
    // Small, and written under the lock like every other write of settings.json.
    auto written = write_file_atomic(settings_file_path(store.data_dir), settings_file_text(store.settings));
    if (!written) return std::move(written).error();
    store.settings_unsaved = false;
    return std::nullopt;
}

}  // namespace

bool has_unsaved(const HistoryStore& store) {
    return writes_settings_file(store) || writes_pinned_file(store) || writes_history_file(store) ||
           deletes_history_file(store) || !store.pending_pictures.empty();
}

std::optional<SaveJob> take_save(HistoryStore& store) {
    if (!has_unsaved(store)) return std::nullopt;
    SaveJob job;
    job.data_dir = store.data_dir;
    job.requests = store.save_requests;
    if (std::optional<EngineError> failed = remake_data_folder(store)) {
        // Nothing more is written before the folder and its settings are there: all stays asked for.
        job.folder_error = std::move(failed);
        return job;
    }
    for (const auto& [id, picture] : store.pending_pictures) {
        job.pictures.emplace_back(id, picture);
        job.unwritten.insert(id);
    }
    // The file of an item whose picture is written now names it from now on.
    for (const Item& item : store.items) {
        if (!job.unwritten.contains(item.id)) continue;
        (item.pinned ? store.pinned_unsaved : store.history_unsaved) = true;
    }
    job.write_pinned = writes_pinned_file(store);
    job.write_history = writes_history_file(store);
    job.delete_history = deletes_history_file(store);
    if (job.write_pinned) store.pinned_unsaved = false;
    if (job.write_history) store.history_unsaved = false;
    store.history_delete = false;
    for (const Item& item : store.items)
        if (item.pinned ? job.write_pinned : job.write_history) job.items.push_back(item);
    job.pinned_on_disk = store.pinned_on_disk;
    job.history_on_disk = store.history_on_disk;
    return job;
}

SaveOutcome write_save(const SaveJob& job) {
    SaveOutcome out;
    out.pinned_on_disk = job.pinned_on_disk;
    out.history_on_disk = job.history_on_disk;
    if (job.folder_error) {
        out.error = job.folder_error;
        return out;
    }
    write_pictures(job, out);
    if (job.delete_history) {
        remove_file_only(path_from_utf8(history_file_path(job.data_dir)));
        out.history_deleted = true;
        out.history_on_disk.clear();
    }
    ItemFilesWrite(job, out).run();
    return out;
}

void finish_save(HistoryStore& store, const SaveJob& job, const SaveOutcome& out) {
    for (const std::string& id : out.pictures_written) {
        auto pending = store.pending_pictures.find(id);
        const bool listed = std::any_of(store.items.begin(), store.items.end(),
                                        [&](const Item& item) { return item.id == id; });
        if (!listed) {
            // Its item went while the files were written.
            if (pending == store.pending_pictures.end()) {
                remove_file_only(path_from_utf8(image_path(store.data_dir, id)));
                remove_file_only(path_from_utf8(thumb_path(store.data_dir, id)));
            }
            continue;
        }
        // Deleted and copied again meanwhile, its files may have gone in between: kept until they're there.
        if (pending != store.pending_pictures.end() && picture_files_there(store, id)) store.pending_pictures.erase(pending);
    }
    store.pinned_on_disk = out.pinned_on_disk;
    store.history_on_disk = out.history_on_disk;
    if (job.write_pinned && !out.pinned_written) store.pinned_unsaved = true;
    if (job.write_history && !out.history_written) store.history_unsaved = true;
    if (job.delete_history && !out.history_deleted) store.history_delete = true;
}

Status<EngineError> save_now(HistoryStore& store) {
    std::optional<SaveJob> job = take_save(store);
    if (!job) return ok_unit;
    const SaveOutcome out = write_save(*job);
    finish_save(store, *job, out);
    if (out.error) return err(*out.error);
    return ok_unit;
}

Status<EngineError> save_history(HistoryStore& store, bool pins_changed) {
    if (pins_changed) store.pinned_unsaved = true;
    if (store.settings.keep_all) store.history_unsaved = true;
    ++store.save_requests;
    if (store.saves_deferred) return ok_unit;
    return save_now(store);
}

std::uint64_t pending_picture_bytes(const HistoryStore& store) {
    std::uint64_t bytes = 0;
    for (const auto& [id, picture] : store.pending_pictures) bytes += picture.png->size() + picture.thumb->size();
    return bytes;
}

void note_files_on_disk(HistoryStore& store) {
    store.pinned_on_disk.clear();
    store.history_on_disk.clear();
    for (const Item& item : store.items) {
        if (item.pinned && store.pinned_file == LeftFile::none) store.pinned_on_disk.insert(item.id);
        if (!item.pinned && store.settings.keep_all && store.history_file == LeftFile::none)
            store.history_on_disk.insert(item.id);
    }
}

}  // namespace tavrin
