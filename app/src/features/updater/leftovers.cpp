#include "features/updater/leftovers.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "base/atomic_file.hpp"
#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
    // Appended to the native text so a name that isn't valid Unicode keeps its exact units.
    std::filesystem::path out = path;
    out += path_from_utf8(suffix).native();
    return out;
}

bool delete_file_if_present(const std::filesystem::path& file) {
    // The file itself: a link of its name stays, and so does what it leads to.
    if (remove_file_only(file)) return true;
    // Only a name known to be missing counts as gone; one that can't be looked at may be there.
    std::error_code probe;
    return std::filesystem::symlink_status(file, probe).type() == std::filesystem::file_type::not_found;
}

RetrySteps real_retry_steps() {
    return RetrySteps{
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        [](const std::filesystem::path& file) { return delete_file_if_present(file); },
        [](std::string_view line) { log_line(kUpdatesLog, line); },
        [](const std::filesystem::path& old_program, const std::filesystem::path& program) {
            return move_file_no_replace(old_program, program).ok();
        },
    };
}

bool retry_removing_previous_program(const std::filesystem::path& old_program, const RetrySteps& steps) {
    const std::string shown = path_to_utf8(old_program);
    for (int attempt = 0; attempt < kPreviousProgramAttempts; ++attempt) {
        steps.pause(kPreviousProgramPause);
        if (steps.remove(old_program)) {
            steps.log(fmt::format("removed the previous program {}", shown));
            return true;
        }
    }
    steps.log(fmt::format("couldn\u2019t remove the previous program {}", shown));
    return false;
}

void remove_previous_program(std::filesystem::path old_program) {
    retry_removing_previous_program(old_program, real_retry_steps());
}

void remove_program_leftovers(const std::filesystem::path& program, const RetrySteps& steps,
                              const std::function<bool(std::filesystem::path)>& start_retry) {
    steps.remove(path_with_suffix(program, ".new"));

    const auto old_program = path_with_suffix(program, ".old");
    // A missing file comes back as not_found (with an error code); any other error leaves it unknown.
    using std::filesystem::file_type;
    const auto kind = [](const std::filesystem::path& file) {
        std::error_code ec;
        const file_type type = std::filesystem::symlink_status(file, ec).type();
        return type == file_type::not_found || !ec ? type : file_type::unknown;
    };
    const file_type old_kind = kind(old_program);
    if (old_kind == file_type::not_found || old_kind == file_type::unknown) return;
    const file_type program_kind = kind(program);
    if (program_kind == file_type::not_found) {
        // The previous program is the only one left: it goes back, and stays even when it can't.
        const bool back = steps.put_back && steps.put_back(old_program, program);
        steps.log(fmt::format("put the previous program back: {}", back ? "done" : "FAILED"));
        return;
    }
    if (program_kind == file_type::unknown) return;  // ".old" may be the only program: keep it
    if (steps.remove(old_program)) {
        steps.log(fmt::format("removed the previous program {}", path_to_utf8(old_program)));
        return;
    }
    // Still locked by the copy that is quitting: keep trying in the background. Should the thread
    // not start, the file waits for a later start.
    start_retry(old_program);
}

}  // namespace tavrin
