// The clipboard engine's public face: opening it, its requests and events, and what the program's end
// asks of it. Any thread but where a call says otherwise. The engine's inside (its shared state, its
// threads and how events are written) is engine_internal.hpp's, for the engine's own files and tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/engine_error.hpp"
#include "base/result.hpp"

namespace tavrin {

// Called with one compact JSON event text, from whichever thread caused the change; may be
// entered by several threads at once. Its "type" is history_changed, skipped, problem, resolved or
// log (engine_internal.hpp's emit_* say what each carries).
using EventCallback = std::function<void(std::string_view event_json)>;

// Milliseconds since 1970 UTC from the precise wall clock; 0 before 1970.
std::int64_t now_ms();

// What the files still lack that a save could write and that would outlast the program, as the user
// is told before it is lost (a picture of an item no file names, an unpinned one while the history
// isn't kept on disk, is gone after the end whatever is written: it isn't counted).
struct UnsavedSummary {
    std::uint64_t texts = 0;     // copies of texts
    std::uint64_t pictures = 0;  // copies of pictures
    std::uint64_t changes = 0;   // pins, deletes, pastes, clears, settings
    bool removed_change = false;  // the mark that keeps a removed item out (clipboard.json)
    std::string error;            // the last failed save's, when one failed

    friend bool operator==(const UnsavedSummary&, const UnsavedSummary&) = default;
};

// "3 copied texts, 1 copied picture and 2 changes to the history" (or "what changed since the
// history was last saved" when no change is known), and whether it takes a plural verb.
struct UnsavedWords {
    std::string what;
    bool plural = false;
};
UnsavedWords describe_unsaved(const UnsavedSummary& summary);

// The state the engine's threads and requests share (engine_internal.hpp).
struct EngineShared;

// The application's handle. Destroying it stops the poll thread, lets the saver write what isn't
// saved yet, and releases the shared state.
class Engine {
public:
    // Starts the saver; without it (a thread that can't start) every change is saved when it's made.
    explicit Engine(std::shared_ptr<EngineShared> shared);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // The inside: for the engine's own files and its tests, which include engine_internal.hpp.
    EngineShared& shared() const { return *shared_; }

    // Starts "clip-watcher" unless it runs; a failure to start is not reported (a later call retries).
    void start_watching();
    // Sets `stop` and waits for the poll thread, if one runs. Not from the poll thread itself.
    void stop_watching();

    // The program quits: the poll step in progress finishes, no step follows, no request runs after
    // this returns, and the saver writes once more what isn't saved (a save that failed is tried
    // again at once). False when that took longer than `limit` (a poll step, a request or a write
    // still runs); the engine is closed for requests either way unless a request held on past the
    // limit. Not from the poll thread or inside a request.
    bool close(std::chrono::milliseconds limit);

    // Waits until every change made so far had its save tried (written, or failed and waiting for
    // its next try); false when the limit came first.
    bool wait_for_saves(std::chrono::milliseconds limit);

    // The program is about to end: the poll step in progress finishes, no step follows and no request
    // runs after this (as in close), and the saver tries once more at once what isn't saved; waits for
    // that try within `limit`. What a save could still write then that would be kept, or none.
    std::optional<UnsavedSummary> stop_changes_and_save(std::chrono::milliseconds limit);
    // What a save could still write that would be kept after the end, or none (everything is saved,
    // or nothing more can be, or nothing left unwritten would outlast the program).
    std::optional<UnsavedSummary> unsaved();
    // Tries at once what isn't saved (the saver's next try is not waited for).
    void save_again();

private:
    // Stops the poll thread and closes the engine for requests; true when both were over by the deadline.
    bool close_for_requests(std::chrono::steady_clock::time_point deadline);
    // Asks the saver for its last save and waits for its end until `deadline`; true when it ended.
    bool end_saver(std::chrono::steady_clock::time_point deadline);

    std::shared_ptr<EngineShared> shared_;
    std::mutex watching_mutex_;
    std::optional<std::thread> watching_;  // guarded by watching_mutex_
    std::optional<std::future<void>> watching_ended_;  // ready once the poll thread's body returned
    std::mutex saver_mutex_;
    std::optional<std::thread> saver_;  // guarded by saver_mutex_
};

// Opens the store in the data folder and the pasteboard. On failure the callback is released
// without being called.
Result<std::unique_ptr<Engine>, EngineError> open_engine(std::string_view config_json, EventCallback on_event);

// {"ok":V} or {"error":{"code":C,"message":M}}, compact, keys in ascending byte order at every depth.
std::string handle_request(Engine& engine, std::string_view method, std::string_view params_json);

}  // namespace tavrin
