// Starting a named thread. Any thread.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/result.hpp"
#include "base/thread_name.hpp"

namespace tavrin {

// Runs `body` on a new thread that first names itself `name`; the caller joins it (a thread
// nobody joins is start_detached_thread's).
// std::thread reports a failed start (too many threads, no memory for a stack) by throwing; here
// it is the error, and the caller decides what a start that failed means.
template <class F>
Result<std::thread, std::error_code> start_thread(std::string_view name, F body) {
    try {
        return std::thread([name = std::string(name), body = std::move(body)]() mutable {
            set_current_thread_name(name);
            std::invoke(std::move(body));
        });
    } catch (const std::system_error& e) {
        return err(e.code());
    }
}

namespace detail {

template <class Job>
void* run_detached_thread(void* raw) noexcept {
    std::unique_ptr<Job> job(static_cast<Job*>(raw));
    set_current_thread_name(job->name);
    std::invoke(std::move(job->body));
    return nullptr;
}

}  // namespace detail

// Runs `body` on a new thread that nobody waits for, detached from its first instruction. A
// std::thread detached after its start may already have ended, and MinGW's thread library then
// recycles the thread's record while the ending thread still writes to it: seen as a thread start
// hanging on the loader lock and, later, a join failing with "Resource deadlock avoided".
// An exception that leaves `body` ends the process, as with std::thread.
template <class F>
Status<std::error_code> start_detached_thread(std::string_view name, F body) {
    struct Job {
        std::string name;
        F body;
    };
    auto job = std::make_unique<Job>(Job{std::string(name), std::move(body)});
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return err(std::error_code(rc, std::generic_category()));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &detail::run_detached_thread<Job>, job.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return err(std::error_code(rc, std::generic_category()));
    job.release();  // the thread owns it now
    return ok_unit;
}

}  // namespace tavrin
