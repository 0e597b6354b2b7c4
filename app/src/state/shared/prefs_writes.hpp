// The preferences file written off the thread that changed a preference, as the history has its
// saver: a write may wait up to a second for a file another program holds for a moment, and flushes
// the file, and nobody who changes a preference waits for that. Changes made while a write runs are
// written together by the next one: the newest preferences always win. Any thread.
#pragma once

#include <atomic>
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
    // Writes the file (save_prefs); what became of each write, on the writer's thread. The report
    // must not wait: the owner's going waits for one that runs.
    using Write = std::function<Status<std::string>(const Prefs&)>;
    using Told = std::function<void(const Status<std::string>&)>;

    PrefsWrites(JobQueue::StartWorker start, Write write, Told told,
                std::chrono::milliseconds gone_wait = kGoneWait);
    // What is asked is written before the owner goes, within `gone_wait`; a write still running then
    // finishes on its own and is told to nobody.
    ~PrefsWrites();
    PrefsWrites(const PrefsWrites&) = delete;
    PrefsWrites& operator=(const PrefsWrites&) = delete;

    // Numbers a change, in the order of the changes: taken while the preferences' lock is held (it
    // takes no lock), and asked with once that lock is let go.
    std::uint64_t number_change();
    // `prefs`, the preferences as change `number` left them, is to be written. Asks may come in
    // another order than their changes: one older than a change asked before is dropped, since the
    // newer preferences hold it. With no thread to write on, the write runs here, unless one runs.
    void ask(Prefs prefs, std::uint64_t number);
    // Waits until every change numbered had its write (done or failed), at most `limit`; true when
    // none is left.
    bool wait_written(std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds kGoneWait{5000};

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed_cv;  // a write or a report ended
        std::optional<Prefs> pending;        // the newest not taken by a write yet
        std::atomic<std::uint64_t> numbered{0};  // changes numbered
        std::uint64_t newest = 0;   // the newest change asked for (pending or taken)
        std::uint64_t written = 0;  // the newest change a finished write covered
        bool writing = false;       // a write runs: it takes what comes meanwhile
        int reports = 0;            // reports running
        bool gone = false;          // the owner went: nobody is told any more
        Write write;
        Told told;
    };
    static void write_pending(State& state);

    std::shared_ptr<State> state_;
    std::chrono::milliseconds gone_wait_;
    JobQueue queue_;
};

}  // namespace tavrin
