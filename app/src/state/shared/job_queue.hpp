// Jobs that run one at a time, in the order they were added, on one worker thread. The first job
// starts the worker; the worker ends once it finds no job waiting, so no thread waits idle. Any
// thread may add jobs.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/start_thread.hpp"

namespace tavrin {

class JobQueue {
public:
    using Job = std::function<void()>;
    // Runs `work` on a new thread; false when no thread could be started.
    using StartWorker = std::function<bool(std::function<void()> work)>;

    explicit JobQueue(StartWorker start) : state_(std::make_shared<State>()), start_(std::move(start)) {}

    // Adds `job` behind the jobs waiting. False when a worker was needed and couldn't be started:
    // then nothing runs, and the jobs waiting (this one included) are dropped.
    bool push(Job job) {
        {
            std::lock_guard lock(state_->mutex);
            state_->jobs.push_back(std::move(job));
            if (state_->worker) return true;
            state_->worker = true;
        }
        // The worker holds the state, not the queue: the queue's owner may go while a job runs.
        if (start_([state = state_] { drain(*state); })) return true;
        std::deque<Job> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->worker = false;
            dropped.swap(state_->jobs);
        }
        return false;
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<Job> jobs;
        bool worker = false;  // a worker runs or is starting
    };

    static void drain(State& state) {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(state.mutex);
                // Decided under the lock: a job added after this sees no worker and starts one.
                if (state.jobs.empty()) {
                    state.worker = false;
                    return;
                }
                job = std::move(state.jobs.front());
                state.jobs.pop_front();
            }
            job();
        }
    }

    std::shared_ptr<State> state_;
    StartWorker start_;
};

// Workers on detached threads named `name`.
inline JobQueue::StartWorker detached_workers(std::string_view name) {
    return [name = std::string(name)](std::function<void()> work) {
        return start_detached_thread(name, std::move(work)).ok();
    };
}

}  // namespace tavrin
