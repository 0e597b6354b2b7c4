// What a finished update leaves behind beside the program: "<program>.new" (a download that was
// never installed) and "<program>.old" (the previous program, possibly still locked at start).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavrin {

// The path's text with `suffix` appended: "C:\x\App.exe" + ".old" gives "C:\x\App.exe.old".
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

inline constexpr int kPreviousProgramAttempts = 120;
inline constexpr std::chrono::milliseconds kPreviousProgramPause{500};

// The steps of the retry loop, replaceable so the loop can be tested without waiting.
struct RetrySteps {
    std::function<void(std::chrono::milliseconds)> pause;
    // True when the file is gone afterwards: deleted now, or already missing.
    std::function<bool(const std::filesystem::path&)> remove;
    std::function<void(std::string_view)> log;  // one updates.log line
    // Renames ".old" back to the program path without replacing anything there; true when done.
    std::function<bool(const std::filesystem::path& old_program, const std::filesystem::path& program)> put_back;
};

// The real steps: sleep, delete the file, append to updates.log.
RetrySteps real_retry_steps();

// Deletes the file itself, a plain file only (a link of its name stays, and so does what it leads
// to); true when nothing is there afterwards (also when it was already missing).
bool delete_file_if_present(const std::filesystem::path& file);

// Up to 120 times: pause 500 ms, then try the deletion; logs "removed the previous program {}"
// on success, "couldn’t remove the previous program {}" after the last failed try.
// Returns whether the file went.
bool retry_removing_previous_program(const std::filesystem::path& old_program, const RetrySteps& steps);

// Body of the unnamed clean-up thread; owns its path and shares nothing.
void remove_previous_program(std::filesystem::path old_program);

// The ".new" and ".old" leftovers of `program`: ".new" is deleted quietly; ".old", when present,
// is deleted and logged, or handed to `start_retry` (which starts the clean-up thread) when it
// resists. `start_retry` returns false when it could not start; the file then stays. When the
// program file itself is missing (an install whose put-back failed), ".old" is the previous program:
// it is renamed back instead ("put the previous program back: done|FAILED") and never deleted.
void remove_program_leftovers(const std::filesystem::path& program, const RetrySteps& steps,
                              const std::function<bool(std::filesystem::path)>& start_retry);

}  // namespace tavrin
