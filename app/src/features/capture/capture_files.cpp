/*
 * Names, writes and cleans up capture files. A save builds a stem from the local time, looks for
 * the first free number, and then claims that name with an exclusive create, moving on when
 * another writer got there first. Kept copies go the same way and are also entered in a text list
 * inside their folder; the clean-up deletes by that list, matching name and size, so the naming
 * code and is_kept_capture_name have to agree. The state lives in the file system, not in memory.
 */
#include "features/capture/capture_files.hpp"

#include <fmt/format.h>

#include <optional>
#include <system_error>
#include <unordered_map>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files_platform.hpp"
#include "features/capture/jpeg_encode.hpp"

namespace tavrin {

namespace {

// A name taken between the look and the create (another capture in the same second) moves on to
// the next number; this many in a row means something else is wrong.
constexpr int kCreateAttempts = 16;

// Number 1 is the bare name and the suffix starts at 2: "stem.png", then "stem (2).png".
// is_kept_capture_name reads this form back, so change the two together.
std::string numbered_name(std::string_view stem, std::uint32_t number, std::string_view extension) {
    if (number < 2) return fmt::format("{}.{}", stem, extension);
    return fmt::format("{} ({}).{}", stem, number, extension);
}

// The name is UTF-8, which a path built straight from a std::string would read in the system's
// narrow encoding on Windows.
std::filesystem::path joined(const std::filesystem::path& folder, const std::string& name) {
    return folder / path_from_utf8(name);
}

// The first number from `first` whose name the probe calls free; kLastCaptureNumber when none is.
std::uint32_t first_free_number(const std::filesystem::path& folder, std::string_view stem,
                                std::string_view extension, std::uint32_t first, const NameProbe& probe) {
    // An unreadable name is passed over like a taken one. The last number is returned without
    // being probed, so callers can't take the answer as proof that the name is free.
    for (std::uint32_t n = first; n < kLastCaptureNumber; ++n) {
        if (probe(joined(folder, numbered_name(stem, n, extension))) == NameState::free) return n;
    }
    return kLastCaptureNumber;
}

}  // namespace

// The time goes down to seconds only, so two captures within one second share a stem and differ by
// number. The zero padding keeps the width fixed, as is_kept_capture_name expects.
std::string capture_stem(std::string_view word, const LocalTime& t) {
    return fmt::format("{} {:04}-{:02}-{:02} {:02}{:02}{:02}", word, t.year, t.month, t.day, t.hour, t.minute,
                       t.second);
}

std::string_view picture_extension(PictureFormat format) { return format == PictureFormat::Jpeg ? "jpg" : "png"; }

NameState probe_capture_name(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status: a dangling link is still something at that name.
    const auto status = std::filesystem::symlink_status(path, ec);
    // This test must come before the one on ec: a missing file may set ec too, and would otherwise
    // count as unreadable, leaving no name free.
    if (status.type() == std::filesystem::file_type::not_found) return NameState::free;
    if (ec || status.type() == std::filesystem::file_type::none) return NameState::unreadable;
    return NameState::taken;
}

std::filesystem::path unique_capture_path(const std::filesystem::path& folder, std::string_view stem,
                                          std::string_view extension) {
    return unique_capture_path(folder, stem, extension, probe_capture_name);
}

std::filesystem::path unique_capture_path(const std::filesystem::path& folder, std::string_view stem,
                                          std::string_view extension, const NameProbe& probe) {
    // This is only a look: the name can be taken before the caller creates the file.
    const std::uint32_t n = first_free_number(folder, stem, extension, 1, probe);
    return joined(folder, numbered_name(stem, n, extension));
}

Result<std::filesystem::path, std::string> write_new_capture_file(const std::filesystem::path& folder,
                                                                  std::string_view stem,
                                                                  std::string_view extension,
                                                                  std::string_view bytes) {
    std::uint32_t n = first_free_number(folder, stem, extension, 1, probe_capture_name);
    // The loop ends only through its returns. With "stem.png" and "stem (2).png" present, n starts
    // at 3; if someone creates 3 first, the search resumes at 4. After 16 refused creates, or at
    // the last number, it gives up.
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path path = joined(folder, numbered_name(stem, n, extension));
        const CreateOutcome outcome = create_new_file(path, bytes);
        if (outcome.created) return path;
        // Only a taken name is worth another try; any other failure, such as a full disk, would
        // meet the next number as well.
        if (!outcome.name_taken || attempt + 1 >= kCreateAttempts || n >= kLastCaptureNumber) {
            // The system's words, as the history's messages give them: no error number.
            const std::string reason =
                os_error_words(outcome.name_taken ? os_error_text(kFileExistsCode) : outcome.error_text);
            return err(fmt::format("{} can't be saved ({}).", path_to_utf8(path), reason));
        }
        n = first_free_number(folder, stem, extension, n + 1, probe_capture_name);
    }
}

Result<std::filesystem::path, std::string> save_screenshot(const std::filesystem::path& folder,
                                                           const Picture& picture, PictureFormat format) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories can report success over a file of that name.
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) {
        // is_directory writes to ec as well, so this is reached only when it answered "no" without
        // an error; its own error is kept and reported below.
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) {
        return err(fmt::format("The folder {} can't be made ({}).", path_to_utf8(folder),
                               os_error_words(error_code_text(ec))));
    }
    // The time is read before encoding, so a slow encode doesn't shift the name away from the
    // moment of the save.
    const std::string stem = capture_stem(kScreenshotWord, local_time_now());
    auto bytes = encode_picture(picture, format);
    if (!bytes) return err(std::move(bytes).error());
    return write_new_capture_file(folder, stem, picture_extension(format), *bytes);
}

Result<std::string, std::string> encode_picture(const Picture& picture, PictureFormat format) {
    if (format == PictureFormat::Jpeg) return encode_jpeg(picture);
    return encode_png(picture);
}

// Checks the shape only, not the calendar: month 99 passes. JPEG names fail, since kept copies are
// written as PNG.
bool is_kept_capture_name(std::string_view name) {
    // "Screenshot 2026-12-10 090503": the word, then digits and separators in a fixed pattern.
    constexpr std::string_view kPattern = " 0000-00-00 000000";
    if (!name.starts_with(kScreenshotWord)) return false;
    name.remove_prefix(kScreenshotWord.size());
    if (name.size() < kPattern.size()) return false;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        // A '0' in the pattern stands for any digit; every other character must match exactly.
        if (kPattern[i] == '0' ? !digit : name[i] != kPattern[i]) return false;
    }
    name.remove_prefix(kPattern.size());
    if (!name.ends_with(".png")) return false;
    name.remove_suffix(4);
    if (name.empty()) return true;
    // " (N)": N as numbered_name writes it.
    if (!name.starts_with(" (") || !name.ends_with(")")) return false;
    // Drops " (" in front and ")" behind: " (12)" has 5 characters, so 2 are taken from position
    // 2, giving "12".
    const std::string_view number = name.substr(2, name.size() - 3);
    // Four digits at most keep n from overflowing. A leading zero is refused because numbered_name
    // never pads.
    if (number.empty() || number.size() > 4 || number.front() == '0') return false;
    std::uint32_t n = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // "(1)" is refused, since the first file carries no number.
    return n >= 2 && n <= kLastCaptureNumber;
}

namespace {

struct KeptCopy {
    std::string name;
    std::uint64_t size = 0;
};

// The lines of the list that have its shape; any other line is dropped with the next write.
std::vector<KeptCopy> read_kept_list(const std::filesystem::path& folder) {
    std::vector<KeptCopy> copies;
    auto bytes = read_file_if_exists(folder / path_from_utf8(kKeptCapturesList));
    // A list that is missing or can't be read counts as empty, so the clean-up then deletes
    // nothing.
    if (!bytes || !*bytes) return copies;
    std::string_view rest = **bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // Without a final newline, end is npos and substr takes all that is left, so the last line
        // still counts.
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Only the first blank separates, as names contain blanks themselves: "48211 Screenshot
        // 2026-12-10 090503.png" gives size 48211 and the rest as the name.
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        const std::optional<std::uint32_t> size = parse_decimal_u32(line.substr(0, blank));
        const std::string_view name = line.substr(blank + 1);
        // The name test keeps a stray or hand-edited line from leading the clean-up to some other
        // file.
        if (size && is_kept_capture_name(name)) copies.push_back({std::string(name), *size});
    }
    return copies;
}

// Replaces the whole list, in the line format read_kept_list parses.
Status<std::string> write_kept_list(const std::filesystem::path& folder, const std::vector<KeptCopy>& copies) {
    std::string text;
    for (const KeptCopy& copy : copies) text += fmt::format("{} {}\n", copy.size, copy.name);
    const std::filesystem::path list = folder / path_from_utf8(kKeptCapturesList);
    return write_file_atomic(list, temp_path_appending(list), text, FlushMode::flush);
}

}  // namespace

Result<std::filesystem::path, std::string> keep_capture_file(const std::filesystem::path& folder,
                                                             std::string_view stem, std::string_view bytes) {
    // The stem must come from capture_stem with kScreenshotWord; with another, read_kept_list
    // would drop the line and the copy would never be cleaned up.
    auto written = write_new_capture_file(folder, stem, "png", bytes);
    if (!written) return written;
    std::vector<KeptCopy> copies = read_kept_list(folder);
    // The name is taken from the written path, because a number may have been added to the stem.
    copies.push_back({path_to_utf8(written->filename()), bytes.size()});
    if (auto listed = write_kept_list(folder, copies); !listed) {
        remove_file_only(*written);
        return err(fmt::format("{} can't be listed ({}).", path_to_utf8(*written), os_error_words(listed.error())));
    }
    return written;
}

std::vector<std::string> remove_old_captures(const std::filesystem::path& folder, std::uint64_t now) {
    std::vector<std::string> removed;
    const std::vector<KeptCopy> listed = read_kept_list(folder);
    if (listed.empty()) return removed;
    auto entries = list_files_with_write_times(folder);
    if (!entries) return removed;
    // The map points into *entries, which must stay alive and unchanged while it is used.
    std::unordered_map<std::string, const TimedEntry*> by_name;
    for (const TimedEntry& entry : *entries) by_name.emplace(entry.name, &entry);
    std::vector<KeptCopy> staying;
    for (const KeptCopy& copy : listed) {
        const auto found = by_name.find(copy.name);
        // A different size means the file was replaced or edited; it stays on disk but leaves the
        // list.
        if (found == by_name.end() || found->second->size != copy.size) continue;  // not the copy kept
        const TimedEntry& entry = *found->second;
        // The first comparison guards the unsigned subtraction: a file dated after now would wrap
        // to a huge age and be deleted. A copy exactly one day old stays.
        const bool old = now >= entry.last_write && now - entry.last_write > kKeptCaptureLifetime;
        if (old && remove_file_only(folder / path_from_utf8(entry.name))) {
            removed.push_back(entry.name);
        } else {
            // An old copy that couldn't be deleted stays listed too, so the next run tries again.
            staying.push_back(copy);
        }
    }
    // A failed write is ignored: entries of deleted files find no match next time and are dropped
    // then.
    if (staying.size() != listed.size()) (void)write_kept_list(folder, staying);
    return removed;
}

std::vector<std::string> remove_unfinished_list_saves(const std::filesystem::path& folder) {
    std::vector<std::string> removed;
    auto entries = list_folder(folder);
    if (!entries) return removed;
    for (const FolderEntry& entry : *entries) {
        // The kind test comes with the name test so that a folder or link with a matching name is
        // left alone.
        if (entry.kind != EntryKind::file || unfinished_save_of(entry.name) != kKeptCapturesList) continue;
        if (remove_file_only(folder / path_from_utf8(entry.name))) removed.push_back(entry.name);
    }
    return removed;
}

bool is_blank_folder_setting(std::string_view setting) { return trim_white_space(setting).empty(); }

std::filesystem::path capture_folder(std::string_view setting,
                                     const std::function<std::filesystem::path()>& default_folder) {
    // Trimming only decides whether the setting is blank. The default is looked up only when
    // needed.
    if (is_blank_folder_setting(setting)) return default_folder();
    return path_from_utf8(setting);
}

}  // namespace tavrin
