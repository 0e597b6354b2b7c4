// clipboard.json in the data folder: the clipboard change whose content the user removed from the
// history (a deleted item, a cleared history) while the clipboard still held it, so that the first
// look at the clipboard after a start doesn't bring it back. It holds the change count and what
// the count belongs to, never the content nor anything made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/engine_error.hpp"
#include "base/result.hpp"
#include "pasteboard/pasteboard.hpp"

namespace tavrin {

struct RemovedChange {
    std::uint64_t change = 0;
    PasteboardSession session;

    friend bool operator==(const RemovedChange&, const RemovedChange&) = default;
};

std::string clipboard_file_path(std::string_view data_dir);

// {"removed_change": N, "logon": L, "system_started": T}
std::string removed_change_text(const RemovedChange& removed);
// None for anything but such an object (a longer logon than any system gives included).
std::optional<RemovedChange> parse_removed_change(std::string_view text);

Status<EngineError> write_removed_change(std::string_view data_dir, const RemovedChange& removed);
// None when the file is missing, can't be read, is larger than any such file or doesn't parse:
// without it a removed content may come back once, nothing worse.
std::optional<RemovedChange> read_removed_change(std::string_view data_dir);

}  // namespace tavrin
