// Starting a named thread. Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/result.hpp"
#include "base/thread_name.hpp"

namespace tavrin {

// Runs `body` on a new thread that first names itself `name`; the caller joins or detaches it.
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

}  // namespace tavrin
