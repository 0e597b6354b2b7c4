#include "state/shared/installed_note.hpp"

#include "base/file_read.hpp"
#include "base/json.hpp"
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
    auto bytes = read_file_bytes(file);
    if (!bytes) return std::nullopt;
    return installed_note_from_text(*bytes, running_version);
}

}  // namespace tavrin
