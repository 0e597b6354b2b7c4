// The engine's history in memory and its data folder: opening, saving, settings, pruning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/engine_error.hpp"
#include "base/picture_scratch.hpp"
#include "base/result.hpp"
#include "history/clipboard_file.hpp"
#include "history/files.hpp"
#include "history/item.hpp"

namespace tavrin {

// A file that opening found but could not use, left where it is: it is never written over, since
// what it holds would be lost. `unread`: another program held it; it is read again later.
// `damaged`: its content is broken and it could not be kept aside; only the move aside is tried
// again. `folder`: a folder stands in its place and could not be moved aside; so is it.
enum class LeftFile : std::uint8_t { none, unread, damaged, folder };

// The ids an item file holds on disk, as the sorted FNV-1a hashes of the ids (a set of strings would
// cost a thousand allocations a save); null holds none. Shared, so that a save takes it without a copy.
using OnDisk = std::shared_ptr<const std::vector<std::uint64_t>>;

// A copied picture whose files (the picture and its thumbnail) aren't written yet: kept in memory, so
// that it can be pasted and shown meanwhile, until a save writes them.
struct PendingPicture {
    std::shared_ptr<const std::string> png;
    std::shared_ptr<const std::string> thumb;
    bool noted = false;  // a change that needs it written was noted (needs_of_change)
};

struct HistoryStore {
    std::string data_dir;     // UTF-8, as configured
    std::vector<Item> items;  // newest first, pinned and unpinned mixed
    Settings settings;        // max_items always within 5..1000 here
    LeftFile pinned_file = LeftFile::none;
    LeftFile history_file = LeftFile::none;
    LeftFile settings_file = LeftFile::none;
    // settings.json was damaged or could not be read: the settings in force are stand-ins that drop
    // nothing and record nothing (stand_in_settings) until settings are applied or the file can be
    // read again.
    bool settings_stand_in = false;
    // A pause was asked for while settings.json couldn't be written: it is in force in memory, and
    // stays when the user's settings can be read again, until settings are applied.
    bool pause_unsaved = false;
    // Clear History ran while an item file was left unread: its items are not brought back when it
    // can be read, since the user asked for them to go.
    bool unpinned_cleared_while_unread = false;
    bool pinned_cleared_while_unread = false;
    // What the files on disk are behind (see save.hpp). The pins changed since pinned.json was last
    // written (its save failed, or the file was left at opening): every save writes it until one
    // succeeds, so that a later change that touches no pin (a new copy) doesn't leave the old pins on
    // disk for the next start.
    bool pinned_unsaved = false;
    bool history_unsaved = false;  // history.json, written while keep_all is on
    bool history_delete = false;   // keep_all was turned off: history.json goes
    // settings.json is behind the settings in force: it went with the data folder, or a pause was
    // asked for while it couldn't be written.
    bool settings_unsaved = false;
    // The save that last asked for each item file (save_requests then), and the one its last write
    // covered: a mark is cleared only by a write that covers every change that asked for the file, so
    // that neither a failed write nor one that a change overtook leaves a change off disk.
    std::uint64_t pinned_asked = 0;
    std::uint64_t history_asked = 0;
    std::uint64_t pinned_saved = 0;
    std::uint64_t history_saved = 0;
    // clipboard.json to write: the change whose content the user removed while the clipboard held it
    // (history/clipboard_file.hpp); written by the saver with the other files, and tried again with them.
    std::optional<RemovedChange> removed_change;
    // Copied pictures whose files aren't written yet, by item id, and the most they keep in memory.
    std::unordered_map<std::string, PendingPicture> pending_pictures;
    std::uint64_t pending_picture_limit = std::uint64_t{256} * 1024 * 1024;
    // The ids each item file holds as last written (or read at opening): an item moving from one
    // file to the other stays in the one it leaves until the other holds it.
    OnDisk pinned_on_disk;
    OnDisk history_on_disk;
    // Counts the saves asked for (request_save), so that the engine sees a change to save.
    std::uint64_t save_requests = 0;
    // Saves are written later by the engine's saver (take_save, write_save, finish_save); otherwise
    // request_save writes at once (save_now).
    bool saves_deferred = false;
    // What opening found and did about it (a damaged file kept aside, a file that could not be read,
    // leftovers of saves that never finished), one sentence each, for the user and the log.
    std::vector<std::string> open_notes;
    // The same of settings.json, apart: why the history settings in force are not the user's own
    // and what ends that. Its own notice, since it says that nothing is recorded.
    std::vector<std::string> settings_notes;
    // What only the log needs (how a damaged file is damaged, as the reader found it), one line each.
    std::vector<std::string> open_log;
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

// "settings.json in <data folder>": how the messages name a file, so that the user can find it.
std::string file_in_folder(std::string_view name, std::string_view data_dir);
// What became of a file or folder of the data folder that couldn't be used, in the words of the
// notes and the log: "A folder named <name> was in the way in <folder>: it is kept, with everything
// in it, as <aside>"; "A folder named <name> is in the way in <folder> and couldn't be moved aside
// (<reason>)"; "<name> was damaged and is kept as <aside> in <folder>"; "<name> in <folder> is
// damaged: <fault>".
std::string folder_moved_text(std::string_view name, std::string_view aside, std::string_view data_dir);
std::string folder_stays_text(std::string_view name, std::string_view data_dir, std::string_view system_text);
std::string kept_aside_text(std::string_view name, std::string_view aside, std::string_view data_dir);
std::string damaged_log_line(std::string_view name, std::string_view data_dir, std::string_view fault);

// Why a change that would have to write a file left at opening is refused: "<file> in <folder>
// couldn't be read, so it isn't saved over; <what> once ...".
EngineError left_file_error(std::string_view name, std::string_view data_dir, LeftFile how, std::string_view what);

// The settings in force while settings.json can't be used: nothing is dropped that any setting
// would keep (the largest history, kept on disk when history.json is there), and nothing is
// recorded, nor would content marked as concealed be, since the user may have asked for that.
Settings stand_in_settings(bool history_file_there);

// What a change of the settings starts from: the settings in force, except the stand-ins' pause,
// which is not the user's: saving settings ends it (unless a pause was asked for meanwhile).
Settings settings_for_change(const HistoryStore& store);

// A change the store took. It is in force in memory whatever became of the save after it:
// `unsaved` holds the save's error when the save failed.
struct ListChange {
    std::optional<EngineError> unsaved;
};

// Fails only when the picture folder can't be made or is a link; a settings or item file that
// can't be used is kept aside or left alone, and said so in open_notes (settings_notes for settings.json).
Result<HistoryStore, EngineError> open_history(std::string_view data_dir);

// What a retry of the unread files did.
struct UnreadRetry {
    bool items_changed = false;               // items came back (or the settings pruned some)
    std::vector<std::string> notes;           // one sentence for each file that could be read or set aside
    std::vector<std::string> settings_notes;  // the same of settings.json, as HistoryStore's
    std::vector<std::string> log;             // lines for the log only, as open_log
};

// Tries once more, without waiting, each file opening couldn't read; takes in what it holds
// (items the user has not cleared, the settings), sets a damaged one aside, and saves.
UnreadRetry retry_unread_files(HistoryStore& store);

// Whether a file is waiting to be read again.
bool has_unread_files(const HistoryStore& store);

// Folders made where settings.json, pinned.json, history.json or clipboard.json belong while the
// program runs (a save over one fails with folder_in_the_way_error): each is moved aside with everything in it,
// "history.json" to "history.folder.json", so that the next save can write the file; the pins are
// then saved with it, and settings.json is written again with the settings in force (unless they are
// stand-ins). One sentence each for the user. A folder that can't be moved stays, unsaid: the next
// failed save says it is in the way. Files left at opening are retry_unread_files's.
std::vector<std::string> set_aside_folders_in_the_way(HistoryStore& store);

// Asks for pinned.json to be written when pins_changed (or an earlier save of it failed) and
// history.json while keep_all is on, with the pictures not yet written; writes them at once (save_now) unless
// the store's saves are deferred (then the answer is always success: the saver reports). A file left at
// opening is not written (retry_unread_files saves what it holds and what changed once it can be read).
Status<EngineError> request_save(HistoryStore& store, bool pins_changed);

// Clamps settings.max_items in place, writes settings.json, prunes, saves. The error: settings.json
// couldn't be written (one that couldn't be read is never written over, and the error says so);
// the settings in force stay, but a pause asked for applies at once, in memory.
Result<ListChange, EngineError> apply_settings(HistoryStore& store, Settings& settings);

// Before settings are changed: a settings.json that couldn't be read is tried again (waiting out a
// brief hold), so that the change applies to the user's settings, not the stand-ins. Notes as above.
UnreadRetry refresh_unread_settings(HistoryStore& store);

// Drops unpinned items beyond max_items (with their files); never saves.
void prune_history(HistoryStore& store);

// Deletes an image item's picture and thumbnail, or lets go of them when they weren't written yet;
// failures are ignored.
void remove_item_files(HistoryStore& store, const Item& item);

// Number of pinned items.
std::size_t pinned_count(const HistoryStore& store);

}  // namespace tavrin
