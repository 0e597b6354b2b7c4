#include "history/mark_file.hpp"

#include "base/file_read.hpp"
#include "base/text.hpp"
#include "history/files.hpp"

namespace tavrin {

namespace {

constexpr std::uintmax_t max_mark_file_bytes = 256;

std::optional<MarkKey> read_mark_key(std::string_view data_dir) {
    const std::optional<std::string> bytes = read_small_file(path_from_utf8(mark_file_path(data_dir)), max_mark_file_bytes);
    if (!bytes) return std::nullopt;
    return parse_mark_key(trim_white_space(*bytes));
}

}  // namespace

std::string mark_file_path(std::string_view data_dir) { return path_to_utf8(path_from_utf8(data_dir) / "mark.key"); }

MarkKey data_folder_mark_key(std::string_view data_dir) {
    if (std::optional<MarkKey> kept = read_mark_key(data_dir)) return *kept;
    const MarkKey key = new_mark_key();
    (void)write_file_atomic(mark_file_path(data_dir), mark_key_text(key) + "\n");
    return key;
}

}  // namespace tavrin
