// What every thread knows of the program's quit. Every way out (the menu's Quit, WM_APP+9, WM_CLOSE
// to the shell window, WM_QUIT on the GUI thread, the end of the Windows session, the updater's
// restart) runs one routine once (features/shell/quit.hpp); this is its share of Core: whether it
// began, the GUI thread's part, and its end and the shell thread's, which the main thread waits for
// before it ends the process. Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "state/shared/once_slot.hpp"

namespace tavrin {

// A flag set once, that other threads look at or wait for.
class QuitSignal {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    bool is_set() const {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // True once set, false when `limit` passed first.
    bool wait_for(std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

struct QuitState {
    std::atomic<bool> begun{false};  // the quit's steps started; they run once
    // The Windows session ends: the steps left wait no longer than Windows gives.
    std::atomic<bool> session_ending{false};
    // The quit asks the user about what couldn't be saved: its end waits for their answer.
    std::atomic<bool> asking_user{false};
    std::atomic<bool> stop_gui{false};  // the GUI thread stops after its frame
    QuitSignal gui_stopped;             // it draws no more frames; the Preview's player is stopped
    QuitSignal done;                    // the steps are over
    // The shell thread is over, its windows and hooks gone (or there was none): the main thread ends
    // the process only after this and `done`.
    QuitSignal shell_ended;
    // Given by start-up: lets go of the single-instance name, once nothing of this copy uses the data
    // folder any more, so that a copy whose end hangs never keeps later starts from starting.
    OnceSlot<std::function<void()>> release_instance;
};

// How long each step of the quit waits at most.
struct QuitLimits {
    std::chrono::milliseconds recording;  // a running or starting recording finishing its file
    std::chrono::milliseconds gui;        // the GUI thread ending its frame
    std::chrono::milliseconds engine;     // the engine's poll step in progress (its read and save)
    std::chrono::milliseconds prefs;      // the preferences' last change written
};
inline constexpr QuitLimits kQuitLimits{std::chrono::seconds(15), std::chrono::seconds(5), std::chrono::seconds(10),
                                        std::chrono::seconds(2)};
// Windows gives a program about 5 s to end with the session before it tells the user who holds
// the end up: the steps together stay within that.
inline constexpr QuitLimits kSessionEndLimits{std::chrono::milliseconds(3000), std::chrono::milliseconds(500),
                                              std::chrono::milliseconds(1000), std::chrono::milliseconds(300)};

inline QuitLimits quit_limits(const QuitState& quit) {
    return quit.session_ending.load() ? kSessionEndLimits : kQuitLimits;
}

}  // namespace tavrin
