#include "main/startup.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/env.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "folders/folders.hpp"
#include "version.hpp"

namespace tavrin {

bool uses_test_pasteboard(const std::optional<std::string>& data_dir_var, bool fixture_var_set) {
    return data_dir_var && !data_dir_var->empty() && fixture_var_set;
}

bool uses_test_pasteboard() {
    const auto data = env_native(kDataDirVar);
    const bool overridden = data && !data->empty();
    return uses_test_pasteboard(overridden ? std::optional<std::string>("set") : std::nullopt,
                                env_native(kFixtureVar).has_value());
}

std::string previous_copy_wait_line(std::uint32_t pid, bool it_quit) {
    return fmt::format("waited for the previous copy ({}) to quit: {}", pid, it_quit ? "it quit" : "timed out");
}

std::string single_instance_mutex_name(std::string_view instance_id) {
    return fmt::format("Local\\{}", instance_id);
}

std::string start_error_log_line(std::string_view error) { return fmt::format("couldn't start: {}", error); }
std::string start_error_console_line(std::string_view error) { return fmt::format("snapshot: {}\n", error); }
std::string start_error_box_text(std::string_view error) {
    return fmt::format("{} couldn't start: {}", kAppName, error);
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
