// The saver thread: the history files are written here, never by the poll step or a request, so that
// a copy is taken as soon as it comes and no request waits for a write.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "history/save.hpp"

namespace tavrin {

namespace {

std::string resolved_text(std::string_view kind) {
    return kind == problem_kind::change ? "The history is saved again, with the changes that couldn't be saved before."
                                        : "The history is saved again, with the copies that couldn't be saved before.";
}

struct SaveRound {
    bool tried = false;
    std::optional<EngineError> error;
};

struct RoundEvents {
    std::vector<std::pair<std::string_view, std::string>> problems;
    std::vector<std::string_view> resolved;
    std::vector<std::string> moved_aside;  // folders in the way of a file, moved aside
    bool pictures_written = false;
    std::uint64_t count = 0;
};

// Under the history lock, once a save is over (`requests`: the saves it covers): a failure is told
// for each change it left unsaved that wasn't told yet; a success ends the problems told, since it
// covers every change they were about.
void settle_notes(EngineShared& s, std::uint64_t requests, const std::optional<EngineError>& error,
                  RoundEvents& events) {
    if (error) {
        for (UnsavedNote& note : s.unsaved_notes) {
            if (note.told || note.request > requests) continue;
            note.told = true;
            events.problems.emplace_back(note.kind, note.message + ": " + error->message);
            if (std::find(s.unsaved_told.begin(), s.unsaved_told.end(), note.kind) == s.unsaved_told.end())
                s.unsaved_told.push_back(note.kind);
        }
        return;
    }
    std::erase_if(s.unsaved_notes, [&](const UnsavedNote& note) { return note.request <= requests; });
    events.resolved = std::exchange(s.unsaved_told, {});
}

void emit_round_events(const EngineShared& s, const RoundEvents& events) {
    for (const std::string& note : events.moved_aside) emit_problem(s, problem_kind::open, note);
    for (const auto& [kind, message] : events.problems) emit_problem(s, kind, message);
    for (std::string_view kind : events.resolved) emit_resolved(s, kind, resolved_text(kind));
    // The list shows the thumbnails now on disk.
    if (events.pictures_written) emit_history_changed(s, events.count, "saved");
}

SaveRound save_round(EngineShared& s) {
    SaveRound round;
    RoundEvents events;
    std::optional<PicturesJob> pictures;
    {
        std::lock_guard lock(s.history_mutex);
        pictures = take_pictures(s.history);
    }
    if (pictures) {
        round.tried = true;
        const PicturesOutcome out = write_pictures(*pictures);
        {
            std::lock_guard lock(s.history_mutex);
            finish_pictures(s.history, out);
        }
        round.error = out.error;
        events.pictures_written = !out.written.empty();
    }
    std::optional<SaveJob> job;
    std::uint64_t covered = 0;  // the saves asked for that this round covers
    {
        std::lock_guard lock(s.history_mutex);
        // A folder made where an item file or settings.json belongs would fail every save.
        events.moved_aside = set_aside_folders_in_the_way(s.history);
        covered = s.history.save_requests;
        job = take_save(s.history);
    }
    if (job) {
        round.tried = true;
        covered = job->requests;
        const SaveOutcome out = write_save(*job);
        std::lock_guard lock(s.history_mutex);
        finish_save(s.history, *job, out);
        if (!round.error) round.error = out.error;
    }
    {
        std::lock_guard lock(s.history_mutex);
        settle_notes(s, covered, round.error, events);
        events.count = s.history.items.size();
    }
    emit_round_events(s, events);
    return round;
}

}  // namespace

void saver_thread_main(EngineShared& s) {
    using Clock = std::chrono::steady_clock;
    SaverState& saver = s.saver;
    std::optional<Clock::time_point> retry_at;
    std::unique_lock lock(saver.mutex);
    std::chrono::milliseconds wait{0};  // the last wait before a retry
    for (;;) {
        const auto asked = [&] { return saver.asked || saver.ending; };
        if (!retry_at) {
            saver.changed.wait(lock, asked);
        } else if (!saver.changed.wait_until(lock, *retry_at, asked) && Clock::now() < *retry_at) {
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
            // Memory ran out while copying the list: tried again like a failed write.
            round = {true, engine_error(error_code::internal, current_exception_text())};
        }
        if (ending && round.error) {
            try {
                emit_problem(s, problem_kind::save,
                             "The history couldn't be saved as it closed, so what changed since its last save is "
                             "lost: " + round.error->message);
            } catch (...) {
            }
        }
        lock.lock();
        saver.busy = false;
        if (round.error) {
            ++saver.failed_saves;
            wait = retrying && wait.count() > 0 ? std::min(wait * 2, std::max(last_save_retry, saver.first_retry))
                                                : saver.first_retry;
            retry_at = Clock::now() + wait;
        } else if (round.tried) {
            retry_at.reset();
            wait = std::chrono::milliseconds(0);
        }
        saver.changed.notify_all();
        if (ending && !saver.asked) break;
    }
    saver.ended = true;
    saver.changed.notify_all();
}

}  // namespace tavrin
