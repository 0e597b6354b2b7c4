// Saving the history so that the history lock is held only for a short part of it. A save has two
// parts, each taken under the lock, written without it, and taken back under it again: the pictures
// not yet written (take_pictures, write_pictures, finish_pictures), then the item files (take_save,
// write_save, finish_save). The item files' texts are made under the lock while they are small (a
// history of a thousand usual items); a larger history is copied and its texts made without the lock.
// Saves asked for while one writes are written together by the next. A file's mark ("behind") is
// cleared only once a write of it succeeded and covered every change that asked for it.
//
// The item files' order: an item moving from one file to the other stays in the file it leaves until
// the other one holds it, so that it is in at least one of them at every moment, whatever set of
// moves a save carries and wherever it stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/engine_error.hpp"
#include "history/clipboard_file.hpp"
#include "history/item.hpp"
#include "history/store.hpp"

namespace tavrin {

// Above this many bytes of text in the items to write, the texts are made without the lock.
inline constexpr std::size_t item_texts_under_lock_bytes = std::size_t{4} * 1024 * 1024;

struct PicturesJob {
    std::string data_dir;
    std::vector<std::pair<std::string, PendingPicture>> pictures;
};

struct PicturesOutcome {
    std::vector<std::string> written;
    std::optional<EngineError> error;  // the first failure
};

// One write of an item file, and the ids it holds once written.
struct ItemFileWrite {
    bool pinned_file = false;
    std::string text;
    OnDisk ids;
};

struct SaveJob {
    std::string data_dir;
    std::uint64_t requests = 0;  // the store's save_requests when taken
    // The data folder, gone, couldn't be made again (or its settings written into it): nothing is.
    std::optional<EngineError> folder_error;
    bool write_pinned = false;
    bool write_history = false;
    bool delete_history = false;
    // The writes in their order; empty with `items` when the texts are made without the lock.
    std::vector<ItemFileWrite> writes;
    // A large history: the items of the files written (the pinned ones when pinned.json is, the
    // others when history.json is), in list order, with what the texts are made from.
    std::vector<Item> items;
    std::unordered_set<std::string> unwritten;  // items whose pictures aren't on disk
    OnDisk pinned_on_disk;
    OnDisk history_on_disk;
    std::optional<RemovedChange> removed_change;  // clipboard.json, written after the item files
};

struct SaveOutcome {
    std::optional<EngineError> error;  // the first failure; the writes after it were not made
    bool pinned_written = false;       // pinned.json holds what the job asked of it
    bool history_written = false;      // so does history.json
    bool history_deleted = false;
    bool removed_change_written = false;  // tried even when an item file failed
    OnDisk pinned_on_disk;
    OnDisk history_on_disk;
};

// Whether the files are behind the list in a way a save can mend now (a file left at opening isn't
// written, so what only it lacks doesn't count).
bool has_unsaved(const HistoryStore& store);

// Whether a save would write now something that outlasts the program: what has_unsaved counts but
// the pictures of items no file names (unpinned ones while the history isn't kept on disk), which
// are written for this run's list alone and are gone after it whatever the disk holds.
bool has_unsaved_to_keep(const HistoryStore& store);

// Under the history lock, before a save: files a save had written that went since (the data folder
// or a file in it deleted while the program runs) are marked to be written again, so that this save
// writes them without waiting for a change that asks for them.
void note_files_gone(HistoryStore& store);

// What one change asked of the files, so that the engine can tell when it is on disk.
struct SaveNeeds {
    std::uint64_t request = 0;  // the store's save_requests once the change asked for its save
    bool pinned_file = false;
    bool history_file = false;
    bool removed_change = false;        // clipboard.json
    std::vector<std::string> pictures;  // the copied pictures whose files it brought

    bool any() const { return pinned_file || history_file || removed_change || !pictures.empty(); }
    // The same files asked for (the save each asked in aside).
    bool same_files(const SaveNeeds& other) const {
        return pinned_file == other.pinned_file && history_file == other.history_file &&
               removed_change == other.removed_change && pictures == other.pictures;
    }
};

// Under the history lock, once a change is made that began when the store's save_requests was
// `requests_before`: the item files it asked for and the pictures it brought (clipboard.json is
// the engine's to add). Nothing when it asked for nothing that goes on disk (a text copied while
// the history isn't kept on disk).
SaveNeeds needs_of_change(HistoryStore& store, std::uint64_t requests_before);

// Where what a change asked for stands: on disk; no longer to be written, since the item whose
// picture was to be written left the list first; or still waiting for a save. What no save can
// mend now (a file left at opening, the history no longer kept on disk) doesn't wait.
enum class NeedsState : std::uint8_t { saved, left, unsaved };
NeedsState needs_state(const HistoryStore& store, const SaveNeeds& needs);

// Whether what a change asked for and a save hasn't written yet holds something that outlasts the
// program (as has_unsaved_to_keep): a change unsaved only for a picture no file names doesn't.
bool unsaved_to_keep(const HistoryStore& store, const SaveNeeds& needs);

// Under the history lock: the pictures to write, or none. A data folder that went away is made
// again first (see take_save).
std::optional<PicturesJob> take_pictures(HistoryStore& store);
// Without the lock: makes the picture folder when it is missing and writes each picture and its
// thumbnail; one that fails doesn't stop the others.
PicturesOutcome write_pictures(const PicturesJob& job);
// Under the lock: the pictures written are no longer kept in memory; the files of one whose item went
// meanwhile are deleted.
void finish_pictures(HistoryStore& store, const PicturesOutcome& outcome);

// Under the history lock: the item files (and clipboard.json) to write, or none when they aren't
// behind. A data folder that went away is made again here, with settings.json (written at once), and
// every file the list needs is written into it. The marks stay until finish_save.
std::optional<SaveJob> take_save(HistoryStore& store);
// Without the lock: the texts (when they weren't made under it), then the writes in order; a failed
// write stops the item files' after it; clipboard.json is written either way.
SaveOutcome write_save(SaveJob& job);
// Under the history lock: what was written, and asked for by no change since the job was taken, is
// no longer behind; anything else stays behind.
void finish_save(HistoryStore& store, const SaveJob& job, const SaveOutcome& outcome);

// Both parts at once, on the calling thread (a store whose saves aren't deferred). The error is
// the first failure.
Status<EngineError> save_now(HistoryStore& store);

// How many bytes the pictures not yet written hold in memory.
std::uint64_t pending_picture_bytes(const HistoryStore& store);

// At opening: the item files hold what the list holds of them.
void note_files_on_disk(HistoryStore& store);

// What a file holding these ids holds.
OnDisk on_disk_of(const std::vector<std::string_view>& ids);

}  // namespace tavrin
