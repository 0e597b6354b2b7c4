// installed.json: what an update leaves for the next start of the program it installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "state/shared/update_state.hpp"

namespace tavrin {

// installed.json in the cache folder's Updates folder. Creates the cache folder, not Updates.
std::filesystem::path installed_json_path();

// The note when `text` is a JSON object whose "to" is exactly `running_version` (the bare
// version, as the installer writes it); "notes" keeps its string elements in order.
std::optional<InstalledNote> installed_note_from_text(std::string_view text, std::string_view running_version);

// Reads the file; anything missing, unreadable, malformed or foreign means no note.
std::optional<InstalledNote> read_installed_note(const std::filesystem::path& file,
                                                 std::string_view running_version);

}  // namespace tavrin
