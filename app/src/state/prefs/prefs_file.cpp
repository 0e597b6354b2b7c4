// windows-settings.json in the data folder: loading with its fall-back, and the atomic save.
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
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

// How a file that can't be used is kept aside: a folder in its place under a name that says so.
AsideMark aside_mark(const std::filesystem::path& file) {
    return folder_in_place_of_file(file) ? AsideMark::folder : AsideMark::damaged;
}

// Moves the file aside and logs it; answers the name it is kept under, or none when it had to stay
// where it is (with the system's words for why).
Result<std::string, std::string> set_aside(const std::filesystem::path& file, std::string_view why) {
    auto aside = keep_file_aside(file, kFileHoldWait, aside_mark(file));
    if (aside) {
        const std::string name = path_to_utf8(aside->filename());
        log_line(kAppLog, fmt::format("couldn't read the preferences: {}; it is kept as {}", why, name));
        return name;
    }
    log_line(kAppLog, fmt::format("couldn't read the preferences: {}; the file couldn't be moved aside ({}) "
                                    "and won't be saved over",
                                    why, aside.error()));
    return err(os_error_words(aside.error()));
}

// Removes the temporary files of preference saves that never finished (the program was ended while
// saving), "windows-settings.json.tmp-<digits>": plain files only, a link or a folder of that name
// stays. Logs how many.
void remove_unfinished_saves(const std::filesystem::path& data_dir) {
    std::size_t removed = 0;
    if (auto entries = list_folder(data_dir)) {
        for (const FolderEntry& entry : *entries) {
            if (entry.kind != EntryKind::file || unfinished_save_of(entry.name) != kPrefsFileName) continue;
            if (remove_file_only(join_path(data_dir, entry.name))) ++removed;
        }
    }
    if (removed > 0) {
        log_line(kAppLog, fmt::format("{} temporary {} of preference saves that never finished {} removed", removed,
                                        removed == 1 ? "file" : "files", removed == 1 ? "was" : "were"));
    }
}

}  // namespace

Status<std::string> save_prefs(const Prefs& p, const std::filesystem::path& data_dir) {
    const std::filesystem::path target = join_path(data_dir, kPrefsFileName);
    // The next start would refuse such a file: the one there stays. Measured before the text is made.
    if (prefs_text_size(p, kMaxPrefsFileBytes) > kMaxPrefsFileBytes) {
        return err(fmt::format("{} would be larger than {} MiB with the keys it holds that this program doesn't use",
                               kPrefsFileName, kMaxPrefsFileBytes >> 20));
    }
    const std::string text = prefs_to_text(p);
    {
        UnreadFiles& unread = unread_files();
        std::lock_guard<std::mutex> hold(unread.lock);
        if (unread.paths.count(target) != 0) {
            auto aside = keep_file_aside(target, kFileHoldWait, aside_mark(target));
            if (!aside) {
                return err(fmt::format("{} couldn't be read at start and is kept as it is ({})", kPrefsFileName,
                                       os_error_words(aside.error())));
            }
            log_line(kAppLog, fmt::format("the preferences file that couldn't be read is kept as {}",
                                            path_to_utf8(aside->filename())));
            unread.paths.erase(target);
        }
    }
    // Flushed before it replaces the file, as the history's files are: after a power cut the file
    // then holds the old preferences or the new ones, never nothing.
    auto written = write_file_atomic(target, temp_path_appending(target), text, FlushMode::flush);
    if (written || !folder_in_place_of_file(target)) return written;
    // A folder made in the file's place while the program runs: nothing replaces a folder, however
    // long one waits. It goes aside with everything in it, and the preferences are saved as before.
    const std::string folder = path_to_utf8(data_dir);
    auto aside = keep_file_aside(target, kFileHoldWait, AsideMark::folder);
    if (!aside) {
        return err(fmt::format("a folder named {} is in the way in {} and couldn't be moved aside ({})",
                               kPrefsFileName, folder, os_error_words(aside.error())));
    }
    log_line(kAppLog, fmt::format("a folder named {} was in the way in {}: it is kept, with everything in it, as {}",
                                  kPrefsFileName, folder, path_to_utf8(aside->filename())));
    return write_file_atomic(target, temp_path_appending(target), text, FlushMode::flush);
}

namespace {

// What the user is told: what happened (`what`), what became of the file, and what to do.
std::string prefs_reset_text(std::string_view what, const Result<std::string, std::string>& aside,
                             std::string_view data_dir) {
    if (aside) {
        return fmt::format("{}, so every preference is back to its default: set them again in Settings. The file is "
                           "kept as {} in {}.",
                           what, *aside, data_dir);
    }
    return fmt::format("{}, so every preference is back to its default for now. The file couldn't be moved aside ({}), "
                       "so it is left as it is in {}; what you change in Settings is saved once it can be moved.",
                       what, aside.error(), data_dir);
}

// The same for a folder in the file's place: it held no preferences, and it is no file another
// program holds for a moment.
std::string prefs_folder_text(const Result<std::string, std::string>& aside, std::string_view data_dir) {
    if (aside) {
        return fmt::format("A folder named {} was in the way in {}: it is kept, with everything in it, as {}, and "
                           "every preference is at its default: set them again in Settings.",
                           kPrefsFileName, data_dir, *aside);
    }
    return fmt::format("A folder named {} is in the way in {} and couldn't be moved aside ({}), so every preference is "
                       "at its default for now; what you change in Settings is saved once it can be moved.",
                       kPrefsFileName, data_dir, aside.error());
}

}  // namespace

PrefsLoad load_prefs_reporting(const std::filesystem::path& data_dir) {
    remove_unfinished_saves(data_dir);
    const std::filesystem::path file = join_path(data_dir, kPrefsFileName);
    auto read = read_file_capped(file, kMaxPrefsFileBytes);
    const bool first_run = read && !*read;
    if (first_run) return {normalize_prefs(Prefs{}), std::nullopt};
    const bool too_big = !read && read.error().why == UnreadFile::Why::too_big;
    std::string why;   // for app.log
    std::string what;  // for the user
    if (too_big) {
        why = fmt::format("{} holds {} bytes, more than the {} a preferences file may hold", kPrefsFileName,
                          read.error().size, kMaxPrefsFileBytes);
        what = fmt::format("{} was larger than {} MiB, which no preferences need", kPrefsFileName,
                           kMaxPrefsFileBytes >> 20);
    } else if (read) {
        auto parsed = parse_prefs(**read);
        if (!parsed) {
            why = fmt::format("{} is damaged ({})", kPrefsFileName, parsed.error().describe());
            what = fmt::format("{} was damaged", kPrefsFileName);
        } else {
            Prefs prefs = normalize_prefs(std::move(parsed).value());
            // Unknown keys are written back in this program's layout, which may take far more room than
            // the file gave them (one line for each element of an array, indented by its depth): the next
            // start would refuse the file a save made. Measured only up to the limit: written out, a
            // hostile file's text could be a hundred times the file.
            if (prefs_text_size(prefs, kMaxPrefsFileBytes) <= kMaxPrefsFileBytes) {
                return {std::move(prefs), std::nullopt};
            }
            why = fmt::format("{} holds {} bytes that would be saved as more than the {} a preferences file may "
                              "hold",
                              kPrefsFileName, (*read)->size(), kMaxPrefsFileBytes);
            what = fmt::format("{} holds so much that, saved again, it would be larger than {} MiB, which no "
                               "preferences need",
                               kPrefsFileName, kMaxPrefsFileBytes >> 20);
        }
    } else {
        what = fmt::format("{} couldn't be read ({})", kPrefsFileName, os_error_words(read.error().system_text));
        why = std::move(read.error().system_text);
    }
    const bool folder = !read && !too_big && folder_in_place_of_file(file);
    if (folder) why = fmt::format("a folder named {} is in the way", kPrefsFileName);
    const Result<std::string, std::string> aside = set_aside(file, why);
    if (!aside) {
        UnreadFiles& unread = unread_files();
        std::lock_guard<std::mutex> hold(unread.lock);
        unread.paths.insert(file);
    }
    // Only the first run writes the file, so the first run is over: the user's sign-in choice
    // (perhaps off) was in the file we couldn't read, and must not be overridden.
    Prefs defaults;
    defaults.login_set_up = true;
    const std::string folder_path = path_to_utf8(data_dir);
    return {normalize_prefs(defaults), folder ? prefs_folder_text(aside, folder_path)
                                              : prefs_reset_text(what, aside, folder_path)};
}

Prefs load_prefs(const std::filesystem::path& data_dir) { return load_prefs_reporting(data_dir).prefs; }

}  // namespace tavrin
