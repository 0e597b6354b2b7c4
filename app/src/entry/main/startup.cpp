#include "entry/main/startup.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/env.hpp"
#include "base/fnv.hpp"
#include "base/os_error.hpp"
#include "base/seconds.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"
#include "platform/version/version.hpp"

namespace tavrin {

bool uses_test_pasteboard(const std::optional<std::string>& data_dir_var, bool fixture_var_set) {
    return data_dir_var && !data_dir_var->empty() && fixture_var_set;
}

bool uses_test_pasteboard() {
    return uses_test_pasteboard(data_dir_overridden() ? std::optional<std::string>("set") : std::nullopt,
                                env_native(kFixtureVar).has_value());
}

std::string previous_copy_wait_line(std::uint32_t pid, bool it_quit) {
    return fmt::format("waited for the previous copy ({}) to quit: {}", pid, it_quit ? "it quit" : "timed out");
}

std::string single_instance_mutex_name(std::string_view instance_id) {
    return fmt::format("Local\\{}", instance_id);
}

Result<InstanceOutcome, std::string> claim_single_instance(std::string_view mutex_name, bool after_update,
                                                           const InstanceSteps& steps) {
    const auto start = steps.clock();
    auto since = start;  // the waits count from the start, or from the last time the holder asked
    bool waiting_for_previous = false;
    bool waiting_for_answer = false;
    NameAnswer answer;
    for (;;) {
        answer = steps.take();
        if (answer.take == NameTake::ours) {
            if (waiting_for_previous || waiting_for_answer) {
                steps.log(fmt::format("the previous copy let go of {} after {} s", mutex_name,
                                      seconds_nearest(steps.clock() - start)));
            }
            return InstanceOutcome::ours;
        }
        // A copy that asks the user before it quits is no copy that doesn't answer, however long the
        // answer takes; showing the question is what a start can do for the user meanwhile. One whose
        // window stopped answering is waited for as any holder of the name.
        if (steps.running_copy_asks() == AskingCopy::answers) {
            since = steps.clock();
            if (after_update) {
                // The copy that installed the update: this one starts once it has quit.
                if (!waiting_for_answer) {
                    steps.log(fmt::format("the previous copy still holds {} and asks what to do with the history it "
                                          "couldn't save; waiting for the answer",
                                          mutex_name));
                    waiting_for_answer = true;
                }
            } else if (steps.bring_question_forward()) {
                return InstanceOutcome::question_in_front;
            }
            // Otherwise its question was just answered, or comes again after Try Again.
            steps.pause(kInstancePoll);
            continue;
        }
        const auto waited = steps.clock() - since;
        // The copy that installed an update is quitting: telling it to show its history would be
        // wrong, and a start given up now would leave no copy running at all.
        if (after_update && answer.take == NameTake::held && waited < kPreviousCopyNameWait) {
            if (!waiting_for_previous) {
                steps.log(fmt::format("the previous copy still holds {}; waiting for it to quit", mutex_name));
                waiting_for_previous = true;
            }
            steps.pause(kInstancePoll);
            continue;
        }
        if (waiting_for_previous) {
            steps.log(fmt::format("the previous copy still held {} after {} s", mutex_name,
                                  seconds_nearest(steps.clock() - start)));
            waiting_for_previous = false;
        }
        if (steps.tell_running_copy()) return InstanceOutcome::told_running_copy;
        const auto answer_wait = after_update ? kPreviousCopyNameWait + kRunningCopyAnswerWait : kRunningCopyAnswerWait;
        if (waited >= answer_wait) break;
        steps.pause(kInstancePoll);
    }
    if (answer.take == NameTake::failed) {
        return err(fmt::format("its single-instance name ({}) can't be made ({})", mutex_name, answer.error));
    }
    return err(fmt::format("another process holds its single-instance name ({}) and doesn't answer. If an "
                           "earlier copy is stuck, end it in Task Manager, then start again",
                           mutex_name));
}

std::string cache_lock_name(std::string_view cache_folder_text) {
    return fmt::format("Local\\{}.Cache.{}", kInstanceIdBase, hex16(fnv1a64(cache_folder_text)));
}

std::string start_error_log_line(std::string_view error) { return fmt::format("couldn't start: {}", error); }
std::string start_error_console_line(std::string_view error) { return fmt::format("snapshot: {}\n", error); }
std::string start_error_box_text(std::string_view error) {
    return fmt::format("{} couldn't start: {}", kProductName, error);
}

std::string data_folder_start_error(std::string_view error, std::string_view data_folder, bool chosen_by_variable) {
    std::string text(trim_white_space(error));
    if (!text.empty() && text.back() != '.') text += '.';
    if (chosen_by_variable) {
        return fmt::format("{} The data folder {} was chosen with {}.", text, data_folder, kDataDirVar);
    }
    return fmt::format("{} The data folder is {}.", text, data_folder);
}

std::string folder_not_made_text(std::string_view folder, std::string_view system_error) {
    return fmt::format("{} can't be made ({})", folder, system_error);
}

std::string started_line() { return fmt::format("started {}", version_text()); }

bool set_up_sign_in_once(Prefs& prefs, bool data_dir_overridden, const std::function<void()>& set_sign_in,
                         const std::function<void(const Prefs&)>& save) {
    if (prefs.login_set_up || data_dir_overridden) return false;
    set_sign_in();
    prefs.login_set_up = true;
    save(prefs);
    return true;
}

Status<std::string> make_snapshot_folder(std::string_view folder_as_written) {
    std::error_code ec;
    const auto folder = path_from_utf8(folder_as_written);
    std::filesystem::create_directories(folder, ec);
    if (!ec) {
        // create_directories may succeed quietly over a file of that name.
        if (std::filesystem::is_directory(folder, ec)) return ok_unit;
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    }
    return err(folder_not_made_text(folder_as_written, error_code_text(ec)));
}

}  // namespace tavrin
