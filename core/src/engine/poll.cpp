#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "engine/engine_internal.hpp"
#include "history/rules.hpp"

namespace tavrin {

namespace {

struct PollFlags {
    bool paused = false;
    bool skip_concealed = false;
};

PollFlags read_poll_flags(EngineShared& shared) {
    std::lock_guard lock(shared.history_mutex);
    return {shared.history.settings.paused, shared.history.settings.skip_concealed};
}

// A change whose content could not be had is read again at the next steps, which come soon
// (another program usually holds the clipboard only briefly); after this many failed reads it is
// given up: what the last read did get is recorded (a format that can't be had counts as absent),
// and a change of which nothing could be had is reported as unreadable.
constexpr int max_reads_of_a_change = 20;
constexpr std::chrono::milliseconds read_again_after{50};

enum class ChangeRead { Done, ReadAgain, GivenUp };

struct NewChange {
    PasteboardRead read = PasteboardEmpty{};
    ChangeRead outcome = ChangeRead::Done;
    std::uint64_t change = unseen_change_count;  // the count of the change read
};

// The content of a foreign clipboard change, if there is a new one. Runs under the write gate
// so that a "history.copy" write can neither slip between the change-count check and the read
// nor be seen before its count is in `own_write`; the gate also keeps the steps one at a time.
// A change counts as seen only once its content was had.
NewChange read_new_change(EngineShared& shared, const PollFlags& flags) {
    std::lock_guard gate(shared.write_gate);
    const std::uint64_t count = shared.pasteboard->change_count();
    if (shared.last_seen.load() == count) return {};
    // The engine's own write, and a change made while paused (it stays consumed), are not read.
    if (count == shared.own_write.load() || flags.paused) {
        shared.last_seen.store(count);
        return {};
    }
    PasteboardCapture capture = shared.pasteboard->read(flags.skip_concealed);
    PasteboardRead& read = capture.read;
    // Another program may have changed the clipboard after the look at the count: what was read is
    // then that later change, and it is the one seen.
    const std::uint64_t read_count = capture.change_count.value_or(count);
    if (const auto* unavailable = std::get_if<PasteboardUnavailable>(&read)) {
        if (shared.unread_change != read_count) {
            shared.unread_change = read_count;
            shared.unread_attempts = 0;
        }
        if (++shared.unread_attempts < max_reads_of_a_change) return {PasteboardEmpty{}, ChangeRead::ReadAgain};
        shared.last_seen.store(read_count);
        if (!unavailable->partial) return {PasteboardEmpty{}, ChangeRead::GivenUp};
        const MarkKey own_mark = shared.pasteboard->mark_key();
        PasteboardRead had = read_pasteboard_item(*unavailable->partial, flags.skip_concealed, &own_mark);
        if (std::holds_alternative<PasteboardEmpty>(had)) return {PasteboardEmpty{}, ChangeRead::GivenUp};
        return {std::move(had), ChangeRead::Done, read_count};
    }
    shared.last_seen.store(read_count);
    return {std::move(read), ChangeRead::Done, read_count};
}

bool record_content(EngineShared& shared, const ClipContent& content, std::uint64_t change) {
    const std::string source = shared.pasteboard->source_app();
    std::uint64_t count = 0;
    AddOutcome outcome;
    // A picture that wouldn't decode is the copy's fault; a file that couldn't be written, or no room
    // left in memory for the pictures not saved yet, is ours: said once while the saves fail.
    const std::string_view not_recorded = "A copy couldn't be recorded";
    bool say_not_recorded = false;
    {
        ChangeLock lock(shared, problem_kind::save, std::string(unsaved_copy_text));
        outcome = record_copy(shared.history, content, source, now_ms());
        if (outcome.recorded) note_recorded_copy(shared, change);
        count = shared.history.items.size();
        say_not_recorded = !outcome.recorded && outcome.error && outcome.error->code == error_code::io &&
                           !told_while_it_lasts(shared, problem_kind::save, not_recorded);
    }
    if (!outcome.recorded) {
        // A file that couldn't be written is told by the problem event; a copy that wouldn't decode here.
        json::Value detail = json::Value::object();
        if (outcome.error && outcome.error->code != error_code::io)
            detail.set("message", "A copy was left out. " + outcome.error->message);
        emit_skipped(shared, "unreadable", std::move(detail));
        if (say_not_recorded) emit_problem(shared, problem_kind::save, std::string(not_recorded) + ": " + outcome.error->message);
        return false;
    }
    // The item is in the list (and the GUI's) even when its save failed: say so, not "skipped".
    emit_history_changed(shared, count, "copied");
    if (outcome.error) {
        emit_problem(shared, problem_kind::save, std::string(unsaved_copy_text) + ": " + outcome.error->message);
    }
    return true;
}

// What a copy left out for its size was, and the limit it was over.
json::Value too_large_detail(SkipReason reason) {
    json::Value detail = json::Value::object();
    if (reason == SkipReason::TextTooLarge) {
        detail.set("what", "text");
        detail.set("limit", max_text_bytes);
    } else if (reason == SkipReason::PictureTooLarge) {
        detail.set("what", "picture");
        detail.set("limit", max_picture_bytes);
    }
    return detail;
}

struct PollStep {
    bool added = false;
    bool read_again = false;  // the change could not be read and waits for the next step
};

// The engine ends while a change waits for its read to be tried again (another program held the
// clipboard): said in the log, as every wait the end cuts short is.
void report_read_dropped(EngineShared& shared) {
    int reads = 0;
    {
        std::lock_guard gate(shared.write_gate);
        reads = shared.unread_attempts;
    }
    try {
        emit_log(shared, fmt::format("A copy was dropped as the history closed: another program still held the "
                                     "clipboard after {} {} of it",
                                     reads, reads == 1 ? "read" : "reads"));
    } catch (...) {
    }
}

PollStep poll_step(EngineShared& shared) {
    // Read before the gate is taken, so that the gate and the history lock are never held together.
    const PollFlags flags = read_poll_flags(shared);
    const NewChange change = read_new_change(shared, flags);
    if (change.outcome == ChangeRead::ReadAgain) return {false, true};
    if (change.outcome == ChangeRead::GivenUp) {
        json::Value detail = json::Value::object();
        detail.set("message", "A copy was left out: another program kept the clipboard from being read");
        emit_skipped(shared, "unreadable", std::move(detail));
        return {};
    }
    if (const auto* skipped = std::get_if<PasteboardSkipped>(&change.read)) {
        emit_skipped(shared, skip_reason_word(skipped->reason), too_large_detail(skipped->reason));
        return {};
    }
    if (const auto* content = std::get_if<PasteboardContent>(&change.read))
        return {record_content(shared, content->content, change.change), false};
    return {};
}

}  // namespace

void report_unread_retry(const EngineShared& shared, const UnreadRetry& retry, std::uint64_t count) {
    for (const std::string& line : retry.log) emit_log(shared, line);
    // The settings first: they say whether anything is recorded.
    for (const std::string& note : retry.settings_notes) emit_problem(shared, problem_kind::settings, note);
    for (const std::string& note : retry.notes) emit_problem(shared, problem_kind::open, note);
    if (retry.items_changed) emit_history_changed(shared, count, "loaded");
}

void retry_unread_files_when_due(EngineShared& shared) {
    UnreadRetry retry;
    std::uint64_t count = 0;
    {
        ChangeLock lock(shared, problem_kind::save, "The history couldn't be saved");
        if (!has_unread_files(shared.history)) return;
        const auto now = std::chrono::steady_clock::now();
        if (now < shared.next_file_retry) return;
        shared.next_file_retry = now + unread_file_retry_interval;
        // Reads without waiting for a hold, so the lock is held no longer than a read of the file.
        retry = retry_unread_files(shared.history);
        count = shared.history.items.size();
    }
    report_unread_retry(shared, retry, count);
}

bool poll_once(EngineShared& shared) {
    const bool added = poll_step(shared).added;
    retry_unread_files_when_due(shared);
    return added;
}

// How long the poll thread waits for the next change. A pasteboard that wakes it at each change is
// looked at without one only now and then (the longest interval), or when the files opening couldn't
// read are due to be tried again.
std::chrono::milliseconds next_wait(EngineShared& shared, std::chrono::milliseconds interval, bool read_again) {
    if (read_again) return std::min(interval, read_again_after);
    if (!shared.pasteboard->wakes_on_change()) return interval;
    std::lock_guard lock(shared.history_mutex);
    if (has_unread_files(shared.history)) return std::min(std::chrono::milliseconds(max_poll_ms), unread_file_retry_interval);
    return std::max(interval, std::chrono::milliseconds(max_poll_ms));
}

void clip_watcher_thread_main(std::weak_ptr<EngineShared> weak, std::chrono::milliseconds interval) {
    bool read_again = false;
    for (;;) {
        std::shared_ptr<Pasteboard> pasteboard;
        std::chrono::milliseconds wait = interval;
        {
            std::shared_ptr<EngineShared> shared = weak.lock();
            if (!shared) return;
            if (shared->stop.load()) {
                if (read_again) report_read_dropped(*shared);
                return;
            }
            read_again = false;
            try {
                read_again = poll_step(*shared).read_again;
                retry_unread_files_when_due(*shared);
            } catch (...) {
                // One failed step (memory ran out) must not end the process with the history in it.
                try {
                    emit_problem(*shared, problem_kind::watch,
                                 "A look at the clipboard failed: " + current_exception_text());
                } catch (...) {
                }
            }
            pasteboard = shared->pasteboard;
            // A change that could not be read is not followed by another notice: come back soon for it.
            wait = next_wait(*shared, interval, read_again);
        }
        pasteboard->wait(wait);
    }
}

}  // namespace tavrin
