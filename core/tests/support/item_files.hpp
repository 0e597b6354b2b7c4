// Reading back the item files (pinned.json, history.json) the engine and the history wrote, as the
// tests check them. Any thread.
#pragma once

#include <optional>
#include <string_view>

#include "base/engine_error.hpp"
#include "base/result.hpp"
#include "history/files.hpp"

namespace tavrin::testing {

// The file's items; none when the file (or a folder on its path) does not exist. "io" errors
// otherwise, in the history's words: one that can't be read, a folder in its place, or
// "<name> is damaged: <the parser's fault>".
Result<std::optional<PinnedFile>, EngineError> read_item_file(std::string_view path_utf8);

}  // namespace tavrin::testing
