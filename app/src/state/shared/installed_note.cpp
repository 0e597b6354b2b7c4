#include "state/shared/installed_note.hpp"

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/folder_entries.hpp"
#include "base/json.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "history/store.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

std::filesystem::path installed_json_path() {
    return join_path(join_path(cache_dir(), "Updates"), "installed.json");
}

std::optional<InstalledNote> installed_note_from_text(std::string_view text, std::string_view running_version) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    json::Value doc = std::move(parsed).value();
    json::keep_last_duplicates(doc);

    const json::Value* to = doc.find("to");
    if (!to || !to->is_string() || to->as_string() != running_version) return std::nullopt;
    InstalledNote note{to->as_string(), {}};
    if (const json::Value* notes = doc.find("notes"); notes && notes->is_array()) {
        for (const json::Value& n : notes->as_array())
            if (n.is_string()) note.notes.push_back(n.as_string());
    }
    return note;
}

std::optional<InstalledNote> read_installed_note(const std::filesystem::path& file, std::string_view running_version) {
    auto bytes = read_plain_file(file, kInstalledNoteLimit);
    if (bytes) return *bytes ? installed_note_from_text(**bytes, running_version) : std::nullopt;
    if (bytes.error().why != UnreadFile::Why::too_big) return std::nullopt;
    // Larger than any note the installer writes: kept out of the way (never deleted as a note of ours
    // would be, nor read whole at every start), and said where the updater says things.
    const std::string name = path_to_utf8(file.filename());
    const std::string folder = path_to_utf8(file.parent_path());
    log_line(kUpdatesLog,
             damaged_log_line(name, folder,
                              fmt::format("it holds {} bytes, more than the {} an after-update note may hold",
                                          bytes.error().size, kInstalledNoteLimit)));
    auto aside = keep_file_aside(file);
    log_line(kUpdatesLog, aside ? kept_aside_text(name, path_to_utf8(aside->filename()), folder)
                                : fmt::format("{} couldn't be moved aside ({}), so it is left as it is",
                                              file_in_folder(name, folder), os_error_phrase(aside.error())));
    return std::nullopt;
}

bool remove_installed_note(const std::filesystem::path& file) {
    auto bytes = read_plain_file(file, kInstalledNoteLimit);
    if (!bytes || !*bytes) return false;
    // Checked again on the handle that deletes: a name swapped for a link meanwhile stays.
    auto removed = remove_plain_file(file);
    return removed && *removed == PlainFileRemoval::removed;
}

}  // namespace tavrin
