#include "history/mark_file.hpp"

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "history/store.hpp"

namespace tavrin {

namespace {

constexpr std::uintmax_t max_mark_file_bytes = 256;
constexpr std::string_view kMarkName = "mark.key";

// What a key that serves one run means for the user.
constexpr std::string_view kThisRunOnly =
    "the key made instead serves this run only, so what the program puts on the clipboard is taken for a new copy "
    "when it starts again with that still on the clipboard";

// What a new key means: the marks of what an earlier run put on the clipboard are no longer known.
constexpr std::string_view kNewKey =
    "a new key is made, so what the program put on the clipboard before this start is taken for a new copy";

struct MarkFileRead {
    std::optional<MarkKey> key;
    bool missing = false;
    std::optional<std::string> damage;       // how it isn't a key
    std::optional<std::string> read_error;   // the system's text
};

MarkFileRead read_mark_file(const std::filesystem::path& path) {
    MarkFileRead out;
    auto read = read_file_capped(path, max_mark_file_bytes);
    if (!read && read.error().why == UnreadFile::Why::too_big) {
        out.damage = fmt::format("it holds {} bytes, more than a key's {}", read.error().size, max_mark_file_bytes);
    } else if (!read) {
        out.read_error = std::move(read.error().system_text);
    } else if (!*read) {
        out.missing = true;
    } else if (std::optional<MarkKey> key = parse_mark_key(trim_white_space(**read))) {
        out.key = *key;
    } else {
        out.damage = "it doesn't hold 64 hexadecimal digits";
    }
    return out;
}

// Writes a new key; the system's text when it can't be.
std::optional<std::string> write_new_key(const std::filesystem::path& path, const MarkKey& key) {
    auto written = write_file_atomic(path, temp_path_replacing_extension(path), mark_key_text(key) + "\n",
                                     FlushMode::flush);
    if (written) return std::nullopt;
    return std::move(written).error();
}

// The sentence for a file that was moved out of the way, and what the new key means.
std::string moved_aside_note(std::string what_happened, const std::optional<std::string>& write_error) {
    if (!write_error) return fmt::format("{}; {}.", what_happened, kNewKey);
    return fmt::format("{}. The new key couldn't be written ({}): {}.", what_happened, os_error_phrase(*write_error),
                       kThisRunOnly);
}

}  // namespace

std::string mark_file_path(std::string_view data_dir) { return path_to_utf8(path_from_utf8(data_dir) / path_from_utf8(kMarkName)); }

FolderMarkKey data_folder_mark_key(std::string_view data_dir) {
    const std::filesystem::path path = path_from_utf8(mark_file_path(data_dir));
    const std::string name = file_in_folder(kMarkName, data_dir);
    MarkFileRead read = read_mark_file(path);
    if (read.key) return {*read.key, std::nullopt, std::nullopt};

    FolderMarkKey out{new_mark_key(), std::nullopt, std::nullopt};
    if (read.missing) {
        if (std::optional<std::string> failed = write_new_key(path, out.key)) {
            out.note = fmt::format("{} couldn't be written: {}; {}.", name, os_error_phrase(*failed), kThisRunOnly);
        }
        return out;
    }
    if (read.read_error && folder_in_place_of_file(path)) {
        auto aside = keep_file_aside(path, kFileHoldWait, AsideMark::folder);
        if (!aside) {
            out.note = fmt::format("{}; {}.", folder_stays_text(kMarkName, data_dir, aside.error()), kThisRunOnly);
            return out;
        }
        out.note = moved_aside_note(folder_moved_text(kMarkName, path_to_utf8(aside->filename()), data_dir),
                                    write_new_key(path, out.key));
        return out;
    }
    if (read.read_error) {
        // Never saved over: it may be the key, held by another program or behind a denial.
        out.note = fmt::format("{} couldn't be read: {}. It is left as it is and not saved over; {}.", name,
                               os_error_phrase(*read.read_error), kThisRunOnly);
        return out;
    }
    out.log = damaged_log_line(kMarkName, data_dir, *read.damage);
    auto aside = keep_file_aside(path);
    if (!aside) {
        out.note = fmt::format("{} is damaged and couldn't be moved aside ({}), so it is left as it is and not saved "
                               "over; {}.",
                               name, os_error_phrase(aside.error()), kThisRunOnly);
        return out;
    }
    out.note = moved_aside_note(kept_aside_text(kMarkName, path_to_utf8(aside->filename()), data_dir),
                                write_new_key(path, out.key));
    return out;
}

}  // namespace tavrin
