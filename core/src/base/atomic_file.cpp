#include "base/atomic_file.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/env.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace {

std::filesystem::path pid_suffix(std::string_view prefix) {
    return path_from_utf8(fmt::format("{}tmp-{}", prefix, current_process_id()));
}

// After a failed save the temporary file is this process's own leftover: removed, so that it
// neither fills a disk that is already full nor is taken at the next start for a save that was
// cut off. Only a plain file: whatever else stands at that name (a folder, a link) isn't ours.
void discard_temporary(const std::filesystem::path& temp) { (void)remove_file_only(temp); }

}  // namespace

std::filesystem::path temp_path_replacing_extension(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp.replace_extension(pid_suffix(""));
    return temp;
}

std::filesystem::path temp_path_appending(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += pid_suffix(".");
    return temp;
}

std::optional<std::string_view> unfinished_save_of(std::string_view name) {
    constexpr std::string_view kMark = ".tmp-";
    const std::size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0 || mark + kMark.size() == name.size()) return std::nullopt;
    const std::string_view digits = name.substr(mark + kMark.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return name.substr(0, mark);
}

Status<std::string> write_file_anew(const std::filesystem::path& path, std::string_view bytes, FlushMode mode) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CreateOutcome made = create_new_file(path, bytes, mode);
        if (made.created) return ok_unit;
        if (!made.name_taken) return err(made.error_text);
        if (!remove_file_only(path)) break;
    }
    return err(os_error_text(kFileExistsCode));
}

Status<std::string> write_file_atomic(const std::filesystem::path& target,
                                      const std::filesystem::path& temp, std::string_view bytes,
                                      FlushMode mode) {
    auto done = write_file_anew(temp, bytes, mode);
    if (done) done = replace_file(temp, target, mode);
    if (!done) discard_temporary(temp);
    return done;
}

Result<std::filesystem::path, std::string> keep_file_aside(const std::filesystem::path& file,
                                                           std::chrono::milliseconds hold_wait, AsideMark mark) {
    const std::string stem = path_to_utf8(file.stem());
    const std::string extension = path_to_utf8(file.extension());
    const std::string_view word = mark == AsideMark::folder ? "folder" : "damaged";
    std::string last_error;
    for (int n = 1; n <= 100; ++n) {
        const std::string suffix = n == 1 ? fmt::format(".{}", word) : fmt::format(".{}-{}", word, n);
        std::filesystem::path aside = file;
        aside.replace_filename(path_from_utf8(stem + suffix + extension));
        // The entry itself: a link goes aside as a link, and what it leads to stays where it is.
        auto moved = move_entry_no_replace(file, aside, hold_wait);
        if (moved) return aside;
        last_error = std::move(moved).error();
        // Only a taken name is worth another try; a missing or held file fails the same every time.
        if (!entry_kind(aside)) break;
    }
    return err(std::move(last_error));
}

bool folder_in_place_of_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace tavrin
