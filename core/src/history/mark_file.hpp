// mark.key in the data folder: the key of the engine's mark on its clipboard writes
// (pasteboard/mark.hpp), made at the first start, so that what an earlier run put on the clipboard
// is known as the engine's own. It holds 64 hexadecimal digits and nothing else.
#pragma once

#include <string>
#include <string_view>

#include "pasteboard/mark.hpp"

namespace tavrin {

std::string mark_file_path(std::string_view data_dir);

// The folder's key; a new one, written there, when there is none or it doesn't read as one. When it
// can't be written, the new key serves this run only.
MarkKey data_folder_mark_key(std::string_view data_dir);

}  // namespace tavrin
