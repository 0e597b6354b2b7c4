// The saver thread: the history files are written here, never by the poll step or a request, so that
// a copy is taken as soon as it comes and no request waits for a write. Each change not yet on disk has
// a note of what it asked for; a round's result is told for the changes whose files it failed, once
// per sentence while the problem lasts, and the end of a problem as soon as nothing it was about is
// left unsaved.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/engine_internal.hpp"
#include "history/save.hpp"

namespace tavrin {

namespace {

std::string resolved_text(const ToldKind& told) {
    if (told.kind == problem_kind::change)
        return "The history is saved again, with the changes that couldn't be saved before.";
    if (!told.left) return "The history is saved again, with the copies that couldn't be saved before.";
    if (!told.saved)
        return "The history is saved again; the copies that couldn't be saved were removed from it before they "
               "could be.";
    return "The history is saved again, with the copies that couldn't be saved before but those removed from it "
           "meanwhile.";
}

// What a round's two parts failed with.
struct RoundErrors {
    std::optional<EngineError> pictures;
    std::optional<EngineError> files;  // the item files, clipboard.json, or the data folder
};

struct SaveRound {
    std::optional<EngineError> error;  // the first failure
    bool unsaved = false;              // something is left that a save could write
};

struct RoundEvents {
    std::vector<std::pair<std::string_view, std::string>> problems;
    std::vector<std::pair<std::string_view, std::string>> resolved;
    std::vector<std::string> moved_aside;  // folders in the way of a file, moved aside
    bool pictures_written = false;
    std::uint64_t count = 0;
};

ToldKind& told_kind(EngineShared& s, std::string_view kind) {
    for (ToldKind& told : s.unsaved_told)
        if (told.kind == kind) return told;
    return s.unsaved_told.emplace_back(ToldKind{kind, {}, false, false});
}

// The error a note is told with: its picture's when that is what failed, else the files'.
const EngineError& error_for(const EngineShared& s, const UnsavedNote& note, const RoundErrors& errors) {
    const bool picture_unwritten = std::any_of(note.needs.pictures.begin(), note.needs.pictures.end(),
                                               [&](const std::string& id) { return s.history.pending_pictures.contains(id); });
    if (errors.pictures && (picture_unwritten || !errors.files)) return *errors.pictures;
    return *errors.files;
}

// A note the round failed: told, unless a note of its sentence was told since its kind last ended.
void tell(EngineShared& s, UnsavedNote& note, const EngineError& error, RoundEvents& events) {
    note.told = true;
    (void)told_kind(s, note.kind);
    if (told_while_it_lasts(s, note.kind, note.message)) return;
    events.problems.emplace_back(note.kind, note.message + ": " + error.message);
}

// Under the history lock, once a round is over (`covered`: the saves asked for when it began, which
// it tried): a note whose files the round failed is told (a note of several changes once the round
// covered the first); a note whose files are on disk (or no longer to be written) goes; a kind told
// whose notes have all gone is over.
void settle_notes(EngineShared& s, std::uint64_t covered, const RoundErrors& errors, RoundEvents& events) {
    std::vector<UnsavedNote>& notes = s.unsaved_notes;
    for (auto note = notes.begin(); note != notes.end();) {
        if (note->first_request > covered) {
            ++note;
            continue;
        }
        const NeedsState state = needs_state(s.history, note->needs);
        if (state == NeedsState::unsaved) {
            if (!note->told && (errors.pictures || errors.files)) tell(s, *note, error_for(s, *note, errors), events);
            ++note;
            continue;
        }
        if (note->told) (state == NeedsState::left ? told_kind(s, note->kind).left : told_kind(s, note->kind).saved) = true;
        note = notes.erase(note);
    }
    std::erase_if(s.unsaved_told, [&](const ToldKind& told) {
        const bool lasts = std::any_of(notes.begin(), notes.end(),
                                       [&](const UnsavedNote& note) { return note.told && note.kind == told.kind; });
        if (!lasts) events.resolved.emplace_back(told.kind, resolved_text(told));
        return !lasts;
    });
    if (errors.files) s.last_save_error = errors.files;
    else if (errors.pictures) s.last_save_error = errors.pictures;
    if (!has_unsaved(s.history)) s.last_save_error.reset();
}

void emit_round_events(const EngineShared& s, const RoundEvents& events) {
    for (const std::string& note : events.moved_aside) emit_problem(s, problem_kind::open, note);
    for (const auto& [kind, message] : events.problems) emit_problem(s, kind, message);
    for (const auto& [kind, message] : events.resolved) emit_resolved(s, kind, message);
    // The list shows the thumbnails now on disk.
    if (events.pictures_written) emit_history_changed(s, events.count, "saved");
}

SaveRound save_round(EngineShared& s) {
    SaveRound round;
    RoundEvents events;
    RoundErrors errors;
    std::optional<PicturesJob> pictures;
    std::uint64_t covered = 0;  // the saves asked for that this round covers
    {
        std::lock_guard lock(s.history_mutex);
        covered = s.history.save_requests;
        note_files_gone(s.history);
        pictures = take_pictures(s.history);
    }
    if (pictures) {
        const PicturesOutcome out = write_pictures(*pictures);
        {
            std::lock_guard lock(s.history_mutex);
            finish_pictures(s.history, out);
        }
        errors.pictures = out.error;
        events.pictures_written = !out.written.empty();
    }
    std::optional<SaveJob> job;
    {
        std::lock_guard lock(s.history_mutex);
        // A folder made where a file belongs would fail every save.
        events.moved_aside = set_aside_folders_in_the_way(s.history);
        job = take_save(s.history);
    }
    if (job) {
        if (s.saver.before_write) s.saver.before_write();
        const SaveOutcome out = write_save(*job);
        std::lock_guard lock(s.history_mutex);
        finish_save(s.history, *job, out);
        errors.files = out.error;
    }
    {
        std::lock_guard lock(s.history_mutex);
        settle_notes(s, covered, errors, events);
        events.count = s.history.items.size();
        round.unsaved = has_unsaved(s.history);
    }
    round.error = errors.pictures ? errors.pictures : errors.files;
    emit_round_events(s, events);
    return round;
}

// The last round couldn't write everything: the log says what is lost, when any of it would have
// outlasted the program.
void tell_lost(EngineShared& s, const std::optional<EngineError>& error) {
    std::optional<UnsavedSummary> summary;
    {
        std::lock_guard lock(s.history_mutex);
        summary = unsaved_summary(s);
    }
    if (!summary) return;
    if (summary->error.empty() && error) summary->error = error->message;
    const UnsavedWords words = describe_unsaved(*summary);
    emit_problem(s, problem_kind::save,
                 fmt::format("The history couldn't be saved as it closed, so {} {} lost: {}", words.what,
                             words.plural ? "are" : "is", summary->error));
}

}  // namespace

void add_unsaved_note(EngineShared& s, UnsavedNote note) {
    note.first_request = note.needs.request;
    std::vector<UnsavedNote>& notes = s.unsaved_notes;
    if (!notes.empty() && note.needs.pictures.empty()) {
        UnsavedNote& last = notes.back();
        if (last.kind == note.kind && last.message == note.message && last.needs.same_files(note.needs)) {
            last.needs.request = note.needs.request;
            last.count += note.count;
            return;
        }
    }
    notes.push_back(std::move(note));
}

bool told_while_it_lasts(EngineShared& s, std::string_view kind, std::string_view sentence) {
    for (ToldKind& told : s.unsaved_told) {
        if (told.kind != kind) continue;
        if (std::find(told.sentences.begin(), told.sentences.end(), sentence) != told.sentences.end()) return true;
        told.sentences.emplace_back(sentence);
        return false;
    }
    return false;  // nothing of the kind lasts: said each time
}

std::optional<UnsavedSummary> unsaved_summary(const EngineShared& s) {
    if (!has_unsaved_to_keep(s.history)) return std::nullopt;
    UnsavedSummary summary;
    for (const UnsavedNote& note : s.unsaved_notes) {
        if (!unsaved_to_keep(s.history, note.needs)) continue;
        if (note.needs.removed_change) {
            summary.removed_change = true;
        } else if (note.message == unsaved_copy_text) {
            (note.needs.pictures.empty() ? summary.texts : summary.pictures) += note.count;
        } else {
            summary.changes += note.count;
        }
    }
    if (s.last_save_error) summary.error = s.last_save_error->message;
    return summary;
}

UnsavedWords describe_unsaved(const UnsavedSummary& summary) {
    std::vector<std::string> parts;
    if (summary.texts > 0) parts.push_back(plural(summary.texts, "copied text", "copied texts"));
    if (summary.pictures > 0) parts.push_back(plural(summary.pictures, "copied picture", "copied pictures"));
    if (summary.changes > 0)
        parts.push_back(plural(summary.changes, "change to the history", "changes to the history"));
    if (summary.removed_change) parts.emplace_back("the mark that keeps a removed item out of the history");
    if (parts.empty()) return {"what changed since the history was last saved", false};
    const bool one = parts.size() == 1 && summary.texts + summary.pictures + summary.changes <= 1;
    return {joined_with_and(parts), !one};
}

void clip_saver_thread_main(EngineShared& s) {
    using Clock = std::chrono::steady_clock;
    SaverState& saver = s.saver;
    Clock::time_point retry_at{};  // when saver.retry_due
    std::unique_lock lock(saver.mutex);
    std::chrono::milliseconds wait{0};  // the last wait before a retry
    for (;;) {
        const auto asked = [&] { return saver.asked || saver.ending; };
        if (!saver.retry_due) {
            saver.changed.wait(lock, asked);
        } else if (!saver.changed.wait_until(lock, retry_at, asked) && Clock::now() < retry_at) {
            continue;
        }
        const bool ending = saver.ending;
        const bool retrying = !saver.asked;  // no change since the last try: the wait grows
        saver.asked = false;
        saver.busy = true;
        lock.unlock();
        SaveRound round;
        try {
            round = save_round(s);
        } catch (...) {
            // Memory ran out while copying the list: tried again like a failed write (the marks of
            // what is behind are cleared only by a write that succeeded).
            round = {engine_error(error_code::internal, current_exception_text()), true};
        }
        if (ending && round.unsaved) {
            try {
                tell_lost(s, round.error);
            } catch (...) {
            }
        }
        lock.lock();
        saver.busy = false;
        ++saver.rounds;
        if (round.error) ++saver.failed_saves;
        if (round.unsaved) {
            // Tried again after a wait that grows while nothing changes, never at once: a round that
            // can't write must not run again and again.
            wait = retrying && round.error && wait.count() > 0
                       ? std::min(wait * 2, std::max(last_save_retry, saver.first_retry))
                       : std::max(saver.first_retry, std::chrono::milliseconds(1));
            retry_at = Clock::now() + wait;
        } else {
            // Nothing is left that a save could write: the next round waits for a change.
            wait = std::chrono::milliseconds(0);
        }
        saver.retry_due = round.unsaved;
        saver.changed.notify_all();
        if (ending && !saver.asked) break;
    }
    saver.ended = true;
    saver.changed.notify_all();
}

}  // namespace tavrin
