// Saving the history in three steps, so that the history lock is held only while the list is copied:
// take_save (under the lock) copies what the files are behind, write_save (without it) writes the
// pictures not yet written, then the item files, and finish_save (under the lock again) takes back
// what was written. Saves asked for while one writes are written together by the next.
//
// The item files' order: an item moving from one file to the other stays in the file it leaves until
// the other one holds it, so that it is in at least one of them at every moment, whatever set of
// moves a save carries and wherever it stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/engine_error.hpp"
#include "history/item.hpp"
#include "history/store.hpp"

namespace tavrin {

struct SaveJob {
    std::string data_dir;
    std::uint64_t requests = 0;  // the store's save_requests when taken
    // The data folder, gone, couldn't be made again (or its settings written into it): nothing is.
    std::optional<EngineError> folder_error;
    std::vector<std::pair<std::string, PendingPicture>> pictures;
    bool write_pinned = false;
    bool write_history = false;
    bool delete_history = false;
    // The items of the files written (the pinned ones when pinned.json is, the others when
    // history.json is), in list order.
    std::vector<Item> items;
    // Items whose picture files aren't on disk: no file names them before they are.
    std::unordered_set<std::string> unwritten;
    std::unordered_set<std::string> pinned_on_disk;
    std::unordered_set<std::string> history_on_disk;
};

struct SaveOutcome {
    std::optional<EngineError> error;  // the first failure
    std::vector<std::string> pictures_written;
    bool pinned_written = false;   // pinned.json holds the pinned items of the job
    bool history_written = false;  // history.json holds the unpinned items of the job
    bool history_deleted = false;
    std::unordered_set<std::string> pinned_on_disk;
    std::unordered_set<std::string> history_on_disk;
};

// Whether the files are behind the list in a way a save can mend now (a file left at opening isn't
// written, so what only it lacks doesn't count).
bool has_unsaved(const HistoryStore& store);

// Under the history lock: what to write, or none when nothing is behind. A data folder that went
// away is made again here, and every file the list needs is written into it (settings.json at once).
std::optional<SaveJob> take_save(HistoryStore& store);

// Without the lock: makes the picture folder when it is missing, writes the pictures, then the item
// files. A picture that fails doesn't stop the item files (they leave it out); a failed item file
// stops the ones after it.
SaveOutcome write_save(const SaveJob& job);

// Under the history lock: what was written is no longer behind; what failed is asked for again. The
// files of a picture whose item went meanwhile are deleted.
void finish_save(HistoryStore& store, const SaveJob& job, const SaveOutcome& outcome);

// The three at once, on the calling thread (a store whose saves aren't deferred).
Status<EngineError> save_now(HistoryStore& store);

// How many bytes the pictures not yet written hold in memory.
std::uint64_t pending_picture_bytes(const HistoryStore& store);

// At opening: the item files hold what the list holds of them.
void note_files_on_disk(HistoryStore& store);

}  // namespace tavrin
