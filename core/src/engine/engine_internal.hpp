// The clipboard engine's inside: the state its threads and requests share, the thread bodies, the
// poll step, the saver's notes and how events are written. Only the engine's own files and its
// tests include it; everyone else goes through engine.hpp.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/engine_error.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "engine/engine.hpp"
#include "history/save.hpp"
#include "history/store.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/test_pasteboard.hpp"

namespace tavrin {

struct Config {
    std::string data_dir;
    bool fixture = false;
    std::uint64_t poll_ms = 250;

    friend bool operator==(const Config&, const Config&) = default;
};

inline constexpr std::uint64_t min_poll_ms = 50;
inline constexpr std::uint64_t max_poll_ms = 5000;
// No pasteboard produces this change count, so the first poll step always sees a change.
inline constexpr std::uint64_t unseen_change_count = std::uint64_t{1} << 63;

// Reads the configuration text (an object, or an array in the order data_dir, fixture, poll_ms).
// The error is the reader's description with its position.
Result<Config, std::string> parse_config(std::string_view text);

std::chrono::milliseconds clamp_poll_interval(std::uint64_t poll_ms);

// "bad_request", "The request isn't valid: " + the reader's description.
EngineError request_parse_error(std::string_view description);

// {"code":C,"message":M}
json::Value error_to_json(const EngineError& error);

// How long the saver waits before it tries a failed save again, the first time and at most.
inline constexpr std::chrono::milliseconds first_save_retry{1000};
inline constexpr std::chrono::milliseconds last_save_retry{30000};

// A change not on disk yet, with what the user is told should its save fail; kept until what it
// asked for is on disk, or no longer to be written (needs_state).
struct UnsavedNote {
    SaveNeeds needs;
    std::string_view kind;  // problem_kind
    std::string message;    // followed by ": " and the save's error
    // Changes of one sort in a row that asked for the same files, noted as one (a burst of copies
    // while the disk is full): `needs` holds the last one's save, `first_request` the first one's,
    // so that a save that failed the first is told as soon as it is over.
    std::uint64_t count = 1;
    std::uint64_t first_request = 0;
    bool told = false;
};

// A kind of problem told and not over: the sentences told of it (each is said once while it lasts,
// not once per change), and what became of the changes it was about.
struct ToldKind {
    std::string_view kind;
    std::vector<std::string> sentences;
    bool saved = false;  // some are on disk now
    bool left = false;   // some left the list before they could be saved (a picture deleted meanwhile)
};

// The sentence of a copy in the history that couldn't be saved.
inline constexpr std::string_view unsaved_copy_text = "A copy is in the history but couldn't be saved";
// The sentence of a removed item whose mark in clipboard.json couldn't be saved.
inline constexpr std::string_view unsaved_removed_change_text =
    "A removed item may come back at the next start while it is on the clipboard";

// The saver thread ("clip-saver"): it writes what the files are behind, so that neither the poll
// step nor a request waits for a write. Guarded by `mutex`.
struct SaverState {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;  // the thread runs: changes wake it
    bool asked = false;    // a change asked for a save since the last one began
    bool busy = false;     // a save is under way
    bool ending = false;   // the engine ends: one last save, then the thread ends
    bool ended = false;
    // A retry is due: something is left that a save could write. Without one the thread waits for a
    // change, however the last round went.
    bool retry_due = false;
    std::uint64_t rounds = 0;  // saves tried, written or not
    // The wait before a failed save is tried again, doubled after each failed retry up to
    // last_save_retry; a new change tries at once, and the wait after it starts again from this.
    std::chrono::milliseconds first_retry = first_save_retry;
    std::uint64_t failed_saves = 0;
    // Tests: runs in each round just before the item files are written; one that throws stands for
    // memory running out while their texts are made. Set under `mutex` while no round runs.
    std::function<void()> before_write;
};

struct EngineShared {
    std::chrono::milliseconds poll_interval{250};
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<const EventCallback> on_event;

    std::mutex history_mutex;
    HistoryStore history;  // guarded by history_mutex
    // When the poll step next tries the files opening couldn't read; guarded by history_mutex.
    std::chrono::steady_clock::time_point next_file_retry{};

    // Changes not saved yet, with what the user is told should their save fail, the kinds of problem
    // told and not over, and the last failed save's error while something is left unsaved; guarded by
    // history_mutex.
    std::vector<UnsavedNote> unsaved_notes;
    std::vector<ToldKind> unsaved_told;
    std::optional<EngineError> last_save_error;

    SaverState saver;

    std::shared_ptr<FixturePasteboard> fixture;  // the same object as `pasteboard`, test engine only

    // The item the clipboard holds as far as the history knows (a poll step recorded it, or
    // "history.copy" put it there) and the change count it came with; guarded by history_mutex.
    struct ClipboardItem {
        std::uint64_t change = unseen_change_count;
        std::string id;
    };
    ClipboardItem clipboard_item;

    std::atomic<std::uint64_t> last_seen{unseen_change_count};
    std::atomic<std::uint64_t> own_write{unseen_change_count};
    std::atomic<bool> stop{false};

    // Held by "history.copy" from before its write until `own_write` holds the write's count,
    // and by the poll step from its change-count check through its read: a poll step therefore
    // sees the engine's own write only as `own_write`, never as a foreign copy, and never reads
    // the engine's content for an earlier foreign change. Never held together with
    // `history_mutex` or the thread-handle lock.
    std::mutex write_gate;
    // The change whose content could not be read yet, and how many reads of it failed; guarded
    // by write_gate.
    std::uint64_t unread_change = unseen_change_count;
    int unread_attempts = 0;

    // Held shared by each request for its whole run, and whole by Engine::close: once the engine is
    // closed no request runs, and those that come later answer an error, so nothing writes the
    // history files while the process ends.
    std::shared_timed_mutex requests;
    bool closed = false;  // guarded by `requests`
};

// The history lock of a section that may change the list. A change that asked for a save is noted
// with what the user is told should that save fail (a "problem" event of `kind` with the message, ": "
// and the error), and wakes the saver once the lock is let go.
class ChangeLock {
public:
    ChangeLock(EngineShared& shared, std::string_view kind, std::string message);
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    ~ChangeLock();

private:
    EngineShared& shared_;
    std::unique_lock<std::mutex> lock_;
    std::uint64_t requests_before_;
    std::string_view kind_;
    std::string message_;
};

// Wakes the saver: a change asked for a save. False when no saver runs.
bool wake_saver(EngineShared& shared);

// Body of "clip-saver": saves when a change asks for it, tries a failed save again after a wait that
// grows (saying when the history is saved again), and ends after one last save when the engine does.
void clip_saver_thread_main(EngineShared& shared);

// What a request to a closed engine answers.
EngineError engine_closed_error();

// The method table; `params` is the parsed parameters text. The result is the compact JSON text
// of the reply's "ok" value (keys in ascending byte order at every depth).
Result<std::string, EngineError> dispatch_method(Engine& engine, std::string_view method, json::Value params);

// How often the poll step tries again the files opening couldn't read (another program held them).
inline constexpr std::chrono::milliseconds unread_file_retry_interval{2000};

// One poll step: true when an item was recorded (new or moved to the front). It also tries again,
// every unread_file_retry_interval, the files opening couldn't read.
bool poll_once(EngineShared& shared);

// Tries the files opening couldn't read when that is due; what it took in is reported as a
// history change with reason "loaded", and what it found as problem events.
void retry_unread_files_when_due(EngineShared& shared);

// Reports what opening, or a retry of the unread files, did (log lines, problem events, a history change).
void report_unread_retry(const EngineShared& shared, const UnreadRetry& retry, std::uint64_t count);

// Content the user removed from the history while the clipboard held it (a deleted password)
// stays out at the next start, as long as the clipboard holds it still: at opening, the change
// kept in clipboard.json counts as seen when it belongs to this clipboard session.
void pass_over_removed_change(EngineShared& shared);
// With history_mutex held: a poll step recorded the change `change` as the front item.
void note_recorded_copy(EngineShared& shared, std::uint64_t change);
// With history_mutex held, after a delete or clear took the item the clipboard holds: its change is
// to be written to clipboard.json by the saver (or at once without one), unless the clipboard changed
// since. Without a saver, the problem's sentence when the write failed.
std::optional<std::string> keep_removed_change(EngineShared& shared);

// With history_mutex held: notes a change not saved yet (one like the last is counted with it).
void add_unsaved_note(EngineShared& shared, UnsavedNote note);
// With history_mutex held: whether `sentence` was told of `kind` since the kind's problems last ended
// (told now, it counts from here on while they last).
bool told_while_it_lasts(EngineShared& shared, std::string_view kind, std::string_view sentence);
// With history_mutex held: what a save could still write that outlasts the program, or none.
std::optional<UnsavedSummary> unsaved_summary(const EngineShared& shared);

// Body of "clip-watcher"; never keeps the shared state alive across its wait.
void clip_watcher_thread_main(std::weak_ptr<EngineShared> shared, std::chrono::milliseconds interval);

// Events: written like replies and handed to `on_event` on the calling thread.
void emit_event(const EngineShared& shared, const json::Value& event);
void emit_history_changed(const EngineShared& shared, std::uint64_t count, std::string_view reason);
// {"type":"skipped","why":W} with the members of `detail`: for "too_large" what was left out ("what":
// "text" or "picture") and the limit it was over in bytes ("limit"); for "unreadable" the sentence
// that says why ("message"), unless a problem event tells it.
void emit_skipped(const EngineShared& shared, std::string_view why, json::Value detail = json::Value::object());
// What a problem event is about, so that the application can tell the user once per kind.
namespace problem_kind {
inline constexpr std::string_view save = "save";    // a copy that couldn't be recorded or saved
// A change the user asked for (pin, unpin, paste, delete, clear, settings), in force but not saved.
inline constexpr std::string_view change = "change";
inline constexpr std::string_view open = "open";    // a file opening passed over, kept aside or cleaned up
// settings.json couldn't be used (or can be again): why the history settings in force stand in for
// the user's, and what ends that.
inline constexpr std::string_view settings = "settings";
inline constexpr std::string_view watch = "watch";  // a poll step that failed
// A request whose history files failed, or that threw; its caller has the error reply too.
inline constexpr std::string_view request = "request";
}  // namespace problem_kind

// {"kind":K,"message":M,"type":"resolved"}: the problems of kind K told so far are over (a copy or a
// change that couldn't be saved is saved now); K is problem_kind::save or problem_kind::change.
void emit_resolved(const EngineShared& shared, std::string_view kind, std::string_view message);

// {"kind":K,"message":M,"type":"problem"}: a failure no reply carries (a copy or a change kept in
// memory whose save failed, a file the opening kept aside or couldn't read and what became of it
// later, a failed request or poll step), one sentence for the application's log and its user; K is
// one of problem_kind.
void emit_problem(const EngineShared& shared, std::string_view kind, std::string_view message);
// {"message":M,"type":"log"}: a line for the application's log only, the detail behind a problem
// that the user needn't read (how a damaged file is damaged).
void emit_log(const EngineShared& shared, std::string_view message);

// The text of the exception being handled ("out of memory" for an allocation failure). Only
// inside a catch block.
std::string current_exception_text();

}  // namespace tavrin
