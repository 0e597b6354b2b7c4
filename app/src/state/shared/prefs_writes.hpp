// The preferences file written off the thread that changed a preference, as the history has its
// saver: a write may wait up to a second for a file another program holds for a moment, and flushes
// the file, and nobody who changes a preference waits for that. Changes made while a write runs are
// written together by the next one: the newest preferences always win. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/job_queue.hpp"

namespace tavrin {

class PrefsWrites {
public:
    // Writes the file (save_prefs); what became of each write, on the writer's thread.
    using Write = std::function<Status<std::string>(const Prefs&)>;
    using Told = std::function<void(const Status<std::string>&)>;

    PrefsWrites(JobQueue::StartWorker start, Write write, Told told);
    // What is asked is written before the owner goes, within kGoneWait.
    ~PrefsWrites();
    PrefsWrites(const PrefsWrites&) = delete;
    PrefsWrites& operator=(const PrefsWrites&) = delete;

    // `prefs` is to be written; asked in the order of the changes (under the preferences' lock).
    void ask(Prefs prefs);
    // Waits until every change asked for had its write (done or failed), at most `limit`; true when
    // none is left.
    bool wait_written(std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds kGoneWait{5000};

private:
    struct State {
        std::mutex mutex;
        std::condition_variable written_cv;
        std::optional<Prefs> pending;  // the newest not taken by a write yet
        std::uint64_t asked = 0;       // changes asked for
        std::uint64_t written = 0;     // the newest change a finished write covered
        Write write;
        Told told;
    };
    static void write_pending(State& state);

    std::shared_ptr<State> state_;
    JobQueue queue_;
};

}  // namespace tavrin
