// mark.key in the data folder: the key of the engine's mark on its clipboard writes
// (pasteboard/mark.hpp), made at the first start, so that what an earlier run put on the clipboard
// is known as the engine's own. It holds 64 hexadecimal digits and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pasteboard/mark.hpp"

namespace tavrin {

std::string mark_file_path(std::string_view data_dir);

struct FolderMarkKey {
    MarkKey key;
    std::optional<std::string> note;  // for the user: what became of mark.key, and what that means
    std::optional<std::string> log;   // for the log only: how it is damaged
};

// The folder's key; a new one, written there, when there is none. A file that isn't a key (or a
// folder in its place) is kept aside beside it ("mark.damaged.key", "mark.folder.key") and a new key
// written; one that can't be read, or kept aside, is left as it is and never saved over. Whenever
// no key can be kept in the folder, the key serves this run only, and the note says so: what the
// engine puts on the clipboard is then taken for a new copy at the next start.
FolderMarkKey data_folder_mark_key(std::string_view data_dir);

}  // namespace tavrin
