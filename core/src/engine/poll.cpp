#include "engine/engine.hpp"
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

// The content of a foreign clipboard change, if there is a new one. Runs under the write gate
// so that a "history.copy" write can neither slip between the change-count check and the read
// nor be seen before its count is in `own_write`.
PasteboardRead read_new_change(EngineShared& shared, const PollFlags& flags) {
    std::lock_guard gate(shared.write_gate);
    const std::uint64_t count = shared.pasteboard->change_count();
    if (shared.last_seen.exchange(count) == count) return PasteboardEmpty{};
    if (count == shared.own_write.load()) return PasteboardEmpty{};
    // A change made while paused stays consumed.
    if (flags.paused) return PasteboardEmpty{};
    return shared.pasteboard->read(flags.skip_concealed);
}

bool record_content(EngineShared& shared, const ClipContent& content) {
    const std::string source = shared.pasteboard->source_app();
    std::uint64_t count = 0;
    bool added = false;
    {
        std::lock_guard lock(shared.history_mutex);
        added = add_item(shared.history, content, source, now_ms()).ok();
        count = shared.history.items.size();
    }
    if (added)
        emit_history_changed(shared, count, "copied");
    else
        emit_skipped(shared, "unreadable");
    return added;
}

}  // namespace

bool poll_once(EngineShared& shared) {
    // Read before the gate is taken, so that the gate and the history lock are never held together.
    const PollFlags flags = read_poll_flags(shared);
    const PasteboardRead read = read_new_change(shared, flags);
    if (const auto* skipped = std::get_if<PasteboardSkipped>(&read)) {
        emit_skipped(shared, skip_reason_word(skipped->reason));
        return false;
    }
    if (const auto* content = std::get_if<PasteboardContent>(&read)) return record_content(shared, content->content);
    return false;
}

void poll_thread_main(std::weak_ptr<EngineShared> weak, std::chrono::milliseconds interval) {
    for (;;) {
        std::shared_ptr<Pasteboard> pasteboard;
        {
            std::shared_ptr<EngineShared> shared = weak.lock();
            if (!shared || shared->stop.load()) return;
            poll_once(*shared);
            pasteboard = shared->pasteboard;
        }
        pasteboard->wait(interval);
    }
}

}  // namespace tavrin
