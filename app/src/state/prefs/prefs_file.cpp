// windows-settings.json in the data folder: loading with its fall-back, and the atomic save.
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin {

namespace {

// Files that were there at start but could be neither read nor moved aside: saving over them
// would lose what the user had, so a save first tries again to move them out of the way.
struct UnreadFiles {
    std::mutex lock;
    std::set<std::filesystem::path> paths;
};

UnreadFiles& unread_files() {
    static UnreadFiles files;
    return files;
}

// Moves the file aside and logs it; false when it had to stay where it is.
bool set_aside(const std::filesystem::path& file, std::string_view why) {
    auto aside = keep_file_aside(file);
    if (aside) {
        log_line(kAppLog, fmt::format("couldn't read the preferences: {}; the file is kept as {}", why,
                                        path_to_utf8(aside->filename())));
        return true;
    }
    log_line(kAppLog, fmt::format("couldn't read the preferences: {}; the file couldn't be moved aside ({}) "
                                    "and won't be saved over",
                                    why, aside.error()));
    return false;
}

// "windows-settings.json.tmp-<digits>": the temporary file of a save that never finished (the
// program was ended while saving). Only one copy runs on a data folder, and it has not saved yet.
bool is_unfinished_save(const std::string& name) {
    const std::string prefix = fmt::format("{}.tmp-", kPrefsFileName);
    if (name.size() <= prefix.size() || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Removes those files (plain files only; a link or a folder of that name stays) and logs how many.
void remove_unfinished_saves(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(data_dir, ec);
    std::size_t removed = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!is_unfinished_save(path_to_utf8(path.filename()))) continue;
        std::error_code kind;
        if (std::filesystem::symlink_status(path, kind).type() != std::filesystem::file_type::regular) continue;
        std::error_code gone;
        if (std::filesystem::remove(path, gone)) ++removed;
    }
    if (removed > 0) {
        log_line(kAppLog, fmt::format("{} temporary {} of preference saves that never finished {} removed", removed,
                                        removed == 1 ? "file" : "files", removed == 1 ? "was" : "were"));
    }
}

}  // namespace

Status<std::string> save_prefs(const Prefs& p, const std::filesystem::path& data_dir) {
    const std::filesystem::path target = join_path(data_dir, kPrefsFileName);
    {
        UnreadFiles& unread = unread_files();
        std::lock_guard<std::mutex> hold(unread.lock);
        if (unread.paths.count(target) != 0) {
            auto aside = keep_file_aside(target);
            if (!aside) {
                return err(fmt::format("{} couldn't be read at start and is kept as it is ({})", kPrefsFileName,
                                       aside.error()));
            }
            log_line(kAppLog, fmt::format("the preferences file that couldn't be read is kept as {}",
                                            path_to_utf8(aside->filename())));
            unread.paths.erase(target);
        }
    }
    // Flushed before it replaces the file, as the history's files are: after a power cut the file
    // then holds the old preferences or the new ones, never nothing.
    return write_file_atomic(target, temp_path_appending(target), prefs_to_text(p), FlushMode::flush);
}

Prefs load_prefs(const std::filesystem::path& data_dir) {
    remove_unfinished_saves(data_dir);
    const std::filesystem::path file = join_path(data_dir, kPrefsFileName);
    auto bytes = read_file_if_exists(file);
    if (bytes && !bytes->has_value()) return normalize_prefs(Prefs{});  // the first run
    std::string why;
    if (bytes) {
        auto parsed = parse_prefs(**bytes);
        if (parsed) return normalize_prefs(std::move(parsed).value());
        why = fmt::format("{} is damaged ({})", kPrefsFileName, parsed.error().describe());
    } else {
        why = std::move(bytes).error();
    }
    if (!set_aside(file, why)) {
        UnreadFiles& unread = unread_files();
        std::lock_guard<std::mutex> hold(unread.lock);
        unread.paths.insert(file);
    }
    // Only the first run writes the file, so the first run is over: the user's sign-in choice
    // (perhaps off) was in the file we couldn't read, and must not be overridden.
    Prefs defaults;
    defaults.login_set_up = true;
    return normalize_prefs(defaults);
}

}  // namespace tavrin
