// What the user removed from the history stays out of it at the next start while the clipboard
// still holds it: the first look after a start would otherwise take it for a new copy.
#include "engine/engine_internal.hpp"
#include "history/clipboard_file.hpp"

namespace tavrin {

void pass_over_removed_change(EngineShared& shared) {
    const std::optional<RemovedChange> removed = read_removed_change(shared.history.data_dir);
    if (!removed || !same_pasteboard_session(removed->session, shared.pasteboard->session())) return;
    // A change count of another session could name any content: only one of this session is passed over.
    shared.last_seen.store(removed->change);
}

void note_recorded_copy(EngineShared& shared, std::uint64_t change) {
    if (shared.history.items.empty()) return;
    shared.clipboard_item = {change, shared.history.items.front().id};
}

std::optional<std::string> keep_removed_change(EngineShared& shared) {
    const RemovedChange removed{shared.clipboard_item.change, shared.pasteboard->session()};
    shared.clipboard_item = {};
    // Another copy since: that is what the next start looks at, and it was not removed.
    if (removed.session.logon.empty() || shared.pasteboard->change_count() != removed.change) return std::nullopt;
    HistoryStore& store = shared.history;
    store.removed_change = removed;
    if (store.saves_deferred) {
        // Written by the saver with the other files, and tried again with them while it can't be.
        SaveNeeds needs;
        needs.request = store.save_requests;
        needs.removed_change = true;
        add_unsaved_note(shared, {std::move(needs), problem_kind::change, std::string(unsaved_removed_change_text)});
        return std::nullopt;
    }
    Status<EngineError> written = write_removed_change(store.data_dir, removed);
    if (written) {
        store.removed_change.reset();
        return std::nullopt;
    }
    // The next save tries it again.
    return std::string(unsaved_removed_change_text) + ": " + written.error().message;
}

}  // namespace tavrin
