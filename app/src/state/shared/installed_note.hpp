// installed.json: what an update leaves for the next start of the program it installed.
#pragma once

#include <cstdint>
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

// The most of installed.json that is read. The installer writes it from release information read
// with a bound of the same 1 MiB, and the notes written again take no more room than they took
// there, so every note it writes fits; real notes take a few KiB. Beyond that, the file read at
// every start would only cost the start its time and memory.
inline constexpr std::uintmax_t kInstalledNoteLimit = 1'048'576;

// Reads the file; anything missing, unreadable, malformed or foreign means no note. Only a plain
// file of its own is read, never what a link at the name leads to. One larger than
// kInstalledNoteLimit is not read: it is kept aside (installed.damaged.json) and updates.log says so.
std::optional<InstalledNote> read_installed_note(const std::filesystem::path& file,
                                                 std::string_view running_version);

// Deletes the file once its start has read it, only when it is one read_installed_note reads (a
// plain file of its own within kInstalledNoteLimit): one too large that couldn't be moved aside, a
// link and what it leads to stay as they are. True when it was deleted.
bool remove_installed_note(const std::filesystem::path& file);

}  // namespace tavrin
