#include "state/shared/prefs_writes.hpp"

namespace tavrin {

PrefsWrites::PrefsWrites(JobQueue::StartWorker start, Write write, Told told)
    : state_(std::make_shared<State>()), queue_(std::move(start)) {
    state_->write = std::move(write);
    state_->told = std::move(told);
}

PrefsWrites::~PrefsWrites() { (void)wait_written(kGoneWait); }

void PrefsWrites::write_pending(State& state) {
    Prefs prefs;
    std::uint64_t covers = 0;
    {
        std::lock_guard lock(state.mutex);
        // An earlier write took it, with the changes this job was asked for.
        if (!state.pending) return;
        prefs = std::move(*state.pending);
        state.pending.reset();
        covers = state.asked;
    }
    const Status<std::string> written = state.write ? state.write(prefs) : Status<std::string>(ok_unit);
    if (state.told) state.told(written);
    {
        std::lock_guard lock(state.mutex);
        state.written = std::max(state.written, covers);
    }
    state.written_cv.notify_all();
}

void PrefsWrites::ask(Prefs prefs) {
    {
        std::lock_guard lock(state_->mutex);
        state_->pending = std::move(prefs);
        ++state_->asked;
    }
    // The job holds the state, not this object, which may go while it runs.
    if (!queue_.push([state = state_] { write_pending(*state); })) write_pending(*state_);  // no thread: here
}

bool PrefsWrites::wait_written(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    return state_->written_cv.wait_for(lock, limit, [this] { return state_->written >= state_->asked; });
}

}  // namespace tavrin
