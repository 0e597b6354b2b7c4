#include "state/shared/prefs_writes.hpp"

namespace tavrin {

PrefsWrites::PrefsWrites(JobQueue::StartWorker start, Write write, Told told, std::chrono::milliseconds gone_wait)
    : state_(std::make_shared<State>()), gone_wait_(gone_wait), queue_(std::move(start)) {
    state_->write = std::move(write);
    state_->told = std::move(told);
}

PrefsWrites::~PrefsWrites() {
    (void)wait_written(gone_wait_);
    std::unique_lock lock(state_->mutex);
    // A write still running reaches nobody when it ends: the report's owner is going.
    state_->gone = true;
    // A report under way ends first (reports don't wait).
    state_->changed_cv.wait(lock, [this] { return state_->reports == 0; });
}

void PrefsWrites::write_pending(State& state) {
    {
        std::lock_guard lock(state.mutex);
        // A write runs: it takes these preferences when it is done.
        if (state.writing) return;
        state.writing = true;
    }
    for (;;) {
        Prefs prefs;
        std::uint64_t covers = 0;
        {
            std::lock_guard lock(state.mutex);
            // An earlier write took them, with the changes this job was asked for.
            if (!state.pending) {
                state.writing = false;
                return;
            }
            prefs = std::move(*state.pending);
            state.pending.reset();
            covers = state.newest;
        }
        const Status<std::string> written = state.write ? state.write(prefs) : Status<std::string>(ok_unit);
        bool tell = false;
        {
            std::lock_guard lock(state.mutex);
            tell = !state.gone && state.told;
            if (tell) ++state.reports;
        }
        if (tell) state.told(written);
        {
            std::lock_guard lock(state.mutex);
            if (tell) --state.reports;
            state.written = std::max(state.written, covers);
        }
        state.changed_cv.notify_all();
    }
}

std::uint64_t PrefsWrites::number_change() { return state_->numbered.fetch_add(1) + 1; }

void PrefsWrites::ask(Prefs prefs, std::uint64_t number) {
    {
        std::lock_guard lock(state_->mutex);
        if (number <= state_->newest) return;  // a newer change was asked: its preferences hold this one
        state_->pending = std::move(prefs);
        state_->newest = number;
    }
    // The job holds the state, not this object, which may go while it runs.
    if (!queue_.push([state = state_] { write_pending(*state); })) write_pending(*state_);  // no thread: here
}

bool PrefsWrites::wait_written(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    return state_->changed_cv.wait_for(lock, limit, [this] { return state_->written >= state_->numbered.load(); });
}

}  // namespace tavrin
