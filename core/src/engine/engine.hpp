// The clipboard engine's outer frame: opening, the request envelope, events and the poll loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <future>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/engine_error.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "history/store.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/test_pasteboard.hpp"

namespace tavrin {

// Called with one compact JSON event text, from whichever thread caused the change; may be
// entered by several threads at once.
using EventCallback = std::function<void(std::string_view event_json)>;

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

// Milliseconds since 1970 UTC from the precise wall clock; 0 before 1970.
std::int64_t now_ms();

struct EngineShared {
    std::chrono::milliseconds poll_interval{250};
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<const EventCallback> on_event;

    std::mutex history_mutex;
    HistoryStore history;  // guarded by history_mutex
    // When the poll step next tries the files opening couldn't read; guarded by history_mutex.
    std::chrono::steady_clock::time_point next_file_retry{};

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

// The application's handle. Destroying it stops the poll thread and releases the shared state.
class Engine {
public:
    explicit Engine(std::shared_ptr<EngineShared> shared) : shared_(std::move(shared)) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    EngineShared& shared() const { return *shared_; }

    // Starts "clip-watcher" unless it runs; a failure to start is not reported (a later call retries).
    void start_watching();
    // Sets `stop` and waits for the poll thread, if one runs. Not from the poll thread itself.
    void stop_watching();
    bool is_watching();

    // The program quits: the poll step in progress finishes (its read and its save), no step
    // follows, and no request runs after this returns. False when that took longer than `limit`
    // (a poll step or a request still runs); the engine is closed for requests either way unless a
    // request held on past the limit. Not from the poll thread or inside a request.
    bool close(std::chrono::milliseconds limit);

private:
    std::shared_ptr<EngineShared> shared_;
    std::mutex watching_mutex_;
    std::optional<std::thread> watching_;  // guarded by watching_mutex_
    std::optional<std::future<void>> watching_ended_;  // ready once the poll thread's body returned
};

// What a request to a closed engine answers.
EngineError engine_closed_error();

// Opens the store in the data folder and the pasteboard. On failure the callback is released
// without being called.
Result<std::unique_ptr<Engine>, EngineError> open_engine(std::string_view config_json, EventCallback on_event);

// {"ok":V} or {"error":{"code":C,"message":M}}, compact, keys in ascending byte order at every depth.
std::string handle_request(Engine& engine, std::string_view method, std::string_view params_json);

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

// Reports what a retry of the unread files did (problem events, a history change).
void report_unread_retry(const EngineShared& shared, const UnreadRetry& retry, std::uint64_t count);

// Content the user removed from the history while the clipboard held it (a deleted password)
// stays out at the next start, as long as the clipboard holds it still: at opening, the change
// kept in clipboard.json counts as seen when it belongs to this clipboard session.
void pass_over_removed_change(EngineShared& shared);
// With history_mutex held: a poll step recorded the change `change` as the front item.
void note_recorded_copy(EngineShared& shared, std::uint64_t change);
// With history_mutex held, after a delete or clear took the item the clipboard holds: its change is
// written to clipboard.json, unless the clipboard changed since. A line for the log when that failed.
std::optional<std::string> keep_removed_change(EngineShared& shared);

// Body of "clip-watcher"; never keeps the shared state alive across its wait.
void poll_thread_main(std::weak_ptr<EngineShared> shared, std::chrono::milliseconds interval);

// Events: written like replies and handed to `on_event` on the calling thread.
void emit_event(const EngineShared& shared, const json::Value& event);
void emit_history_changed(const EngineShared& shared, std::uint64_t count, std::string_view reason);
void emit_skipped(const EngineShared& shared, std::string_view why);
// What a problem event is about, so that the application can tell the user once per kind.
namespace problem_kind {
inline constexpr std::string_view save = "save";    // a copy that couldn't be recorded or saved
// A change the user asked for (pin, unpin, paste, delete, clear, settings), in force but not saved.
inline constexpr std::string_view change = "change";
inline constexpr std::string_view open = "open";    // a file opening passed over, kept aside or cleaned up
inline constexpr std::string_view watch = "watch";  // a poll step that failed
// A request whose history files failed, or that threw; its caller has the error reply too.
inline constexpr std::string_view request = "request";
}  // namespace problem_kind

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
