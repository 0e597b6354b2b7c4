#include "engine/engine.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/start_thread.hpp"
#include "engine/engine_internal.hpp"
#include "history/mark_file.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/system.hpp"

namespace tavrin {

EngineError request_parse_error(std::string_view description) {
    return engine_error(error_code::bad_request, "The request isn't valid: " + std::string(description));
}

json::Value error_to_json(const EngineError& error) {
    json::Value v = json::Value::object();
    v.set("code", error.code);
    v.set("message", error.message);
    return v;
}

std::int64_t now_ms() {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return since_epoch < 0 ? 0 : static_cast<std::int64_t>(since_epoch);
}

void emit_event(const EngineShared& shared, const json::Value& event) {
    if (!shared.on_event || !*shared.on_event) return;
    const std::string text = json::write_compact(event);
    (*shared.on_event)(text);
}

void emit_history_changed(const EngineShared& shared, std::uint64_t count, std::string_view reason) {
    json::Value event = json::Value::object();
    event.set("count", count);
    event.set("reason", reason);
    event.set("type", "history_changed");
    emit_event(shared, event);
}

void emit_skipped(const EngineShared& shared, std::string_view why, json::Value detail) {
    json::Value event = detail.is_object() ? std::move(detail) : json::Value::object();
    event.set("type", "skipped");
    event.set("why", why);
    emit_event(shared, event);
}

namespace {

void emit_kind_event(const EngineShared& shared, std::string_view type, std::string_view kind,
                     std::string_view message) {
    json::Value event = json::Value::object();
    event.set("kind", kind);
    event.set("message", message);
    event.set("type", type);
    emit_event(shared, event);
}

}  // namespace

void emit_problem(const EngineShared& shared, std::string_view kind, std::string_view message) {
    emit_kind_event(shared, "problem", kind, message);
}

void emit_resolved(const EngineShared& shared, std::string_view kind, std::string_view message) {
    emit_kind_event(shared, "resolved", kind, message);
}

void emit_log(const EngineShared& shared, std::string_view message) {
    json::Value event = json::Value::object();
    event.set("message", message);
    event.set("type", "log");
    emit_event(shared, event);
}

std::string current_exception_text() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

Result<std::unique_ptr<Engine>, EngineError> open_engine(std::string_view config_json, EventCallback on_event) {
    Result<Config, std::string> config = parse_config(config_json);
    if (!config) return err(request_parse_error(config.error()));

    Result<HistoryStore, EngineError> store = open_history(config->data_dir);
    if (!store) return err(std::move(store.error()));

    auto shared = std::make_shared<EngineShared>();
    if (config->fixture) {
        shared->fixture = std::make_shared<FixturePasteboard>();
        shared->pasteboard = shared->fixture;
    } else {
        Result<std::shared_ptr<Pasteboard>, EngineError> system = start_windows_pasteboard();
        if (!system) return err(std::move(system.error()));
        shared->pasteboard = std::move(system).value();
    }
    // The engine's writes of earlier runs carry the mark of this folder's key.
    FolderMarkKey mark = data_folder_mark_key(config->data_dir);
    shared->pasteboard->set_mark_key(mark.key);
    if (mark.log) store->open_log.push_back(std::move(*mark.log));
    if (mark.note) store->open_notes.push_back(std::move(*mark.note));
    shared->poll_interval = clamp_poll_interval(config->poll_ms);
    shared->history = std::move(store).value();
    shared->on_event = std::make_shared<const EventCallback>(std::move(on_event));
    pass_over_removed_change(*shared);
    // What opening passed over or cleaned up goes to the application's log, and to its user.
    UnreadRetry opened;
    opened.notes = std::exchange(shared->history.open_notes, {});
    opened.settings_notes = std::exchange(shared->history.settings_notes, {});
    opened.log = std::exchange(shared->history.open_log, {});
    report_unread_retry(*shared, opened, 0);
    return std::make_unique<Engine>(std::move(shared));
}

Engine::Engine(std::shared_ptr<EngineShared> shared) : shared_(std::move(shared)) {
    EngineShared& s = *shared_;
    {
        std::lock_guard lock(s.saver.mutex);
        s.saver.running = true;
        s.saver.asked = true;  // what opening couldn't save is tried at once
    }
    auto thread = start_thread("clip-saver", [shared = shared_] { clip_saver_thread_main(*shared); });
    if (!thread) {
        std::lock_guard lock(s.saver.mutex);
        s.saver.running = false;
        s.saver.asked = false;
        return;
    }
    saver_.emplace(std::move(thread).value());
    std::lock_guard lock(s.history_mutex);
    s.history.saves_deferred = true;
}

Engine::~Engine() {
    stop_watching();
    end_saver(std::chrono::steady_clock::time_point::max());
}

bool Engine::end_saver(std::chrono::steady_clock::time_point deadline) {
    SaverState& saver = shared_->saver;
    std::lock_guard thread_lock(saver_mutex_);
    if (!saver_) return true;
    {
        std::unique_lock lock(saver.mutex);
        saver.ending = true;
        saver.changed.notify_all();
        if (saver_->get_id() == std::this_thread::get_id()) {
            // Dropped from an event of the saver: it ends after this save, and its own reference
            // keeps the shared state alive until then.
            lock.unlock();
            saver_->detach();
            saver_.reset();
            return false;
        }
        const auto ended = [&] { return saver.ended; };
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            saver.changed.wait(lock, ended);
        } else if (!saver.changed.wait_until(lock, deadline, ended)) {
            return false;  // left writing: it ends with the process
        }
    }
    saver_->join();
    saver_.reset();
    return true;
}

bool Engine::wait_for_saves(std::chrono::milliseconds limit) {
    SaverState& saver = shared_->saver;
    std::unique_lock lock(saver.mutex);
    return saver.changed.wait_for(lock, limit, [&] { return !saver.running || (!saver.asked && !saver.busy); });
}

std::optional<UnsavedSummary> Engine::stop_changes_and_save(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    (void)close_for_requests(deadline);
    save_again();
    (void)wait_for_saves(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
    return unsaved();
}

std::optional<UnsavedSummary> Engine::unsaved() {
    std::lock_guard lock(shared_->history_mutex);
    return unsaved_summary(*shared_);
}

void Engine::save_again() {
    EngineShared& s = *shared_;
    if (wake_saver(s)) return;
    // Without a saver every save is written when asked for: here, on the caller's thread.
    std::lock_guard lock(s.history_mutex);
    (void)save_now(s.history);
}

bool wake_saver(EngineShared& shared) {
    std::lock_guard lock(shared.saver.mutex);
    if (!shared.saver.running) return false;
    shared.saver.asked = true;
    shared.saver.changed.notify_all();
    return true;
}

ChangeLock::ChangeLock(EngineShared& shared, std::string_view kind, std::string message)
    : shared_(shared), lock_(shared.history_mutex), requests_before_(shared.history.save_requests), kind_(kind),
      message_(std::move(message)) {}

ChangeLock::~ChangeLock() {
    const bool asked = shared_.history.save_requests != requests_before_;
    if (asked && shared_.history.saves_deferred) {
        try {
            SaveNeeds needs = needs_of_change(shared_.history, requests_before_);
            if (needs.any()) add_unsaved_note(shared_, {std::move(needs), kind_, std::move(message_)});
        } catch (...) {
            // Without its note the change is still saved, but a failure isn't told for it.
        }
    }
    lock_.unlock();
    if (asked) wake_saver(shared_);
}

void Engine::start_watching() {
    std::lock_guard lock(watching_mutex_);
    if (watching_) return;
    std::weak_ptr<EngineShared> weak = shared_;
    const std::chrono::milliseconds interval = shared_->poll_interval;
    std::promise<void> ended;
    std::future<void> ended_future = ended.get_future();
    auto thread = start_thread("clip-watcher", [weak = std::move(weak), interval, ended = std::move(ended)]() mutable {
        clip_watcher_thread_main(weak, interval);
        ended.set_value();
    });
    // Nothing kept: the next "watch.start" tries again.
    if (!thread) return;
    watching_.emplace(std::move(thread).value());
    watching_ended_.emplace(std::move(ended_future));
}

void Engine::stop_watching() {
    shared_->stop.store(true);
    // The poll thread may wait for the next change: it is to end now.
    shared_->pasteboard->wake();
    std::lock_guard lock(watching_mutex_);
    if (!watching_) return;
    if (watching_->get_id() == std::this_thread::get_id()) {
        // Dropped from an event of the poll loop: the thread cannot wait for itself; it ends at
        // its next pass, and its own reference keeps the shared state alive until then.
        watching_->detach();
    } else {
        watching_->join();
    }
    watching_.reset();
    watching_ended_.reset();
}

EngineError engine_closed_error() {
    return engine_error(error_code::internal, "The history is closed: the program is quitting");
}

bool Engine::close(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const bool saved = close_for_requests(deadline);
    // Whatever ran late, what is in memory is written once more.
    return end_saver(deadline) && saved;
}

bool Engine::close_for_requests(std::chrono::steady_clock::time_point deadline) {
    shared_->stop.store(true);
    shared_->pasteboard->wake();
    bool in_time = true;
    {
        std::lock_guard lock(watching_mutex_);
        if (watching_) {
            // The thread notices `stop` when its step and its wait are over; a step that reads and
            // decodes a large picture may take seconds, and the program's end waits that long at most.
            if (watching_ended_->wait_until(deadline) == std::future_status::ready) {
                watching_->join();
                watching_.reset();
                watching_ended_.reset();
            } else {
                in_time = false;  // left running: it ends with the process
            }
        }
    }
    std::unique_lock requests(shared_->requests, std::defer_lock);
    if (!requests.try_lock_until(deadline)) return false;
    shared_->closed = true;
    return in_time;
}

namespace {

Result<std::string, EngineError> run_request(Engine& engine, std::string_view method, std::string_view params_json) {
    const std::string_view text = trim_white_space(params_json).empty() ? std::string_view("{}") : params_json;
    Result<json::Value, json::Error> params = json::parse(text);
    if (!params) return err(request_parse_error(params.error().describe()));
    json::keep_last_duplicates(*params);
    return dispatch_method(engine, method, std::move(params).value());
}

std::string envelope_text(const Result<std::string, EngineError>& result) {
    // One member, so the envelope itself needs no sorting; the values inside come sorted.
    if (result) {
        std::string reply;
        reply.reserve(result->size() + 7);
        reply += "{\"ok\":";
        reply += *result;
        reply.push_back('}');
        return reply;
    }
    std::string reply = "{\"error\":";
    json::append_compact(reply, error_to_json(result.error()));
    reply.push_back('}');
    return reply;
}

// A request that threw (an allocation that failed, a bug): the caller gets an error reply and the
// process, with the history not yet saved, goes on.
std::string failed_request_reply(const EngineShared& shared, std::string_view method, const std::string& what) {
    try {
        emit_problem(shared, problem_kind::request, fmt::format("{} failed: {}", utf8_lossy(method), what));
        return envelope_text(err(engine_error(error_code::internal,
                                             fmt::format("The history couldn't finish that: {}", what))));
    } catch (...) {
        return R"({"error":{"code":"internal","message":"The history couldn't finish that"}})";
    }
}

}  // namespace

std::string handle_request(Engine& engine, std::string_view method, std::string_view params_json) {
    std::string what;
    std::shared_lock running(engine.shared().requests);
    if (engine.shared().closed) return envelope_text(err(engine_closed_error()));
    try {
        const Result<std::string, EngineError> result = run_request(engine, method, params_json);
        // A history file that couldn't be read or written is worth a line in the log, whoever asked
        // (a test pasteboard's picture file is not one).
        if (!result && result.error().code == error_code::io && !method.starts_with("fixture."))
            emit_problem(engine.shared(), problem_kind::request,
                         fmt::format("{} failed: {}", utf8_lossy(method), result.error().message));
        return envelope_text(result);
    } catch (...) {
        try {
            what = current_exception_text();
        } catch (...) {
        }
    }
    return failed_request_reply(engine.shared(), method, what);
}

}  // namespace tavrin
