/*
 * Reads an item file with the history's own reader and parser and turns a failure of either into
 * an EngineError, while a missing file stays a success without a value.
 */
#include "support/item_files.hpp"

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/text.hpp"

namespace tavrin::testing {

Result<std::optional<PinnedFile>, EngineError> read_item_file(std::string_view path_utf8) {
    auto bytes = read_data_file(path_utf8);
    if (!bytes) {
        // A folder in the file's place gets its own error, so it is told apart before the general
        // read error.
        if (folder_in_place_of_file(path_from_utf8(path_utf8)))
            return err(folder_in_the_way_error(FileUse::read, path_utf8));
        return err(history_io_error(FileUse::read, path_utf8, bytes.error()));
    }
    if (!*bytes) return std::optional<PinnedFile>{};
    auto file = parse_item_file_text(**bytes);
    if (!file) {
        return err(engine_error(error_code::io, fmt::format("{} is damaged: {}",
                                                            path_to_utf8(path_from_utf8(path_utf8).filename()),
                                                            file.error())));
    }
    return std::optional<PinnedFile>(std::move(file).value());
}

}  // namespace tavrin::testing
