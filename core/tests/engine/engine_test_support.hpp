// An event recorder and engine builders for the engine tests, over the shared scratch folders,
// file helpers and seeded items.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "engine/engine_internal.hpp"
#include "history/mark_file.hpp"
#include "support/files.hpp"
#include "support/history_items.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {

// A JSON string literal of `text` (quoted and escaped).
inline std::string json_quoted(std::string_view text) { return json::write_compact(json::Value(text)); }

// Every event text, in arrival order, from whichever thread sent it.
class EventLog {
public:
    EventCallback callback() {
        return [this](std::string_view text) {
            {
                std::lock_guard lock(mutex_);
                events_.emplace_back(text);
            }
            cv_.notify_all();
        };
    }

    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

    // Waits until an event equal to `text` arrived; true when it did.
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] {
            for (const std::string& e : events_)
                if (e == text) return true;
            return false;
        });
    }

    // Waits until the events not yet taken satisfy `enough` (asked with them each time one arrives);
    // true when they did.
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& enough,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return enough(events_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

inline std::string changed_event(std::uint64_t count, std::string_view reason) {
    return "{\"count\":" + std::to_string(count) + ",\"reason\":\"" + std::string(reason) +
           "\",\"type\":\"history_changed\"}";
}
inline std::string skipped_event(std::string_view why) {
    return "{\"type\":\"skipped\",\"why\":\"" + std::string(why) + "\"}";
}
// A copy left out for its size: what it was ("text", "picture") and the limit it was over.
inline std::string too_large_event(std::string_view what, std::uint64_t limit) {
    return "{\"limit\":" + std::to_string(limit) + ",\"type\":\"skipped\",\"what\":\"" + std::string(what) +
           "\",\"why\":\"too_large\"}";
}
// A copy left out as unreadable, with the sentence that says why.
inline std::string unreadable_event(std::string_view message) {
    json::Value event = json::Value::object();
    event.set("message", message);
    event.set("type", "skipped");
    event.set("why", "unreadable");
    return json::write_compact(event);
}
inline const std::string given_up_event =
    unreadable_event("A copy was left out: another program kept the clipboard from being read");

// What a write of the engine adds after the content's entries: its mark of the content.
inline PasteboardEntry engine_mark(const Pasteboard& board, const ClipContent& content) {
    return {"com.tavrin.clip-engine.item", mark_for(board.mark_key(), content)};
}

// A test engine on its own data folder, driven through requests like the application.
class TestEngine {
public:
    explicit TestEngine(const ScratchDir& dir, std::uint64_t poll_ms = 250) : dir_(dir.utf8()) {
        const std::string config =
            "{\"data_dir\":" + json_quoted(dir_) + ",\"fixture\":true,\"poll_ms\":" + std::to_string(poll_ms) + "}";
        Result<std::unique_ptr<Engine>, EngineError> opened = open_engine(config, events.callback());
        if (!opened) {
            ADD_FAILURE() << "open_engine failed: " << opened.error().code << ": " << opened.error().message;
            return;
        }
        engine = std::move(opened).value();
    }

    // The saver's first wait before a failed save is tried again.
    void set_first_save_retry(std::chrono::milliseconds wait) {
        SaverState& saver = engine->shared().saver;
        std::lock_guard lock(saver.mutex);
        saver.first_retry = wait;
    }

    std::string request(std::string_view method, std::string_view params = "") {
        return handle_request(*engine, method, params);
    }

    // The "ok" value of a request; fails the test on an error reply.
    json::Value ok(std::string_view method, std::string_view params = "") {
        const std::string reply = request(method, params);
        Result<json::Value, json::Error> parsed = json::parse(reply);
        EXPECT_TRUE(parsed.ok()) << reply;
        if (!parsed) return {};
        const json::Value* value = parsed->find("ok");
        EXPECT_NE(value, nullptr) << method << " " << params << " -> " << reply;
        return value != nullptr ? *value : json::Value();
    }

    // Puts a foreign text on the test pasteboard and records it with one poll step.
    void copy_text(std::string_view text, std::string_view app = "") {
        EXPECT_EQ(request("fixture.copy", "{\"text\":" + json_quoted(text) + ",\"app\":" + json_quoted(app) + "}"),
                  "{\"ok\":{}}");
        EXPECT_EQ(request("watch.poll"), "{\"ok\":{\"added\":true}}") << text;
    }

    // Waits until the saver tried every change made so far (the files on disk are then as it left them).
    void saved() { EXPECT_TRUE(engine->wait_for_saves(std::chrono::seconds(30))); }

    // Ids of the history in list order.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        const json::Value list = ok("history.list");
        if (const json::Value* items = list.find("items"))
            for (const json::Value& item : items->as_array()) out.push_back(item.find("id")->as_string());
        return out;
    }

    FixturePasteboard& fixture() { return *engine->shared().fixture; }

    const std::string& data_dir() const { return dir_; }

    EventLog events;
    std::unique_ptr<Engine> engine;

private:
    std::string dir_;
};

// Builds an engine around any pasteboard, for cases a fixture engine cannot show.
inline std::unique_ptr<Engine> engine_with_pasteboard(const ScratchDir& dir, std::shared_ptr<Pasteboard> pasteboard,
                                                      EventCallback on_event) {
    Result<HistoryStore, EngineError> store = open_history(dir.utf8());
    EXPECT_TRUE(store.ok());
    auto shared = std::make_shared<EngineShared>();
    shared->pasteboard = std::move(pasteboard);
    shared->pasteboard->set_mark_key(data_folder_mark_key(dir.utf8()).key);
    shared->on_event = std::make_shared<const EventCallback>(std::move(on_event));
    if (store) shared->history = std::move(store).value();
    pass_over_removed_change(*shared);
    return std::make_unique<Engine>(std::move(shared));
}

}  // namespace tavrin::testing
