// Reading a whole file, waiting out another process that holds it open for a moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace tavrin {

// How long a file that another process holds without sharing (an indexer, an antivirus, an
// editor saving) is tried again before the failure stands.
inline constexpr std::chrono::milliseconds kFileHoldWait{1000};

// The file's bytes; none when the file or a folder on its path does not exist; otherwise the
// system's text for the failure (os_error_text), a folder in the file's place included.
Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path);
// The same, giving up on a file held by another process after `hold_wait` (0: at once).
Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path,
                                                                    std::chrono::milliseconds hold_wait);

// Why a read with a limit gave no bytes.
struct UnreadFile {
    enum class Why { too_big, not_plain, failed };
    Why why = Why::failed;
    std::uint64_t size = 0;   // too_big: at least the bytes found (the file's size, or as far as it was read)
    std::string system_text;  // failed: the system's text
};

// read_file_if_exists for a file that is never larger than `max_bytes`: a larger one is not read
// (too_big), nor read on once it grows past the limit while it is read, so however large it is it
// costs no memory. It follows a link as read_file_if_exists does; read_plain_file never does.
Result<std::optional<std::string>, UnreadFile> read_file_capped(const std::filesystem::path& path,
                                                                std::uintmax_t max_bytes,
                                                                std::chrono::milliseconds hold_wait = kFileHoldWait);

// The file's bytes, or none when it can't be read for any reason (missing, no access, a folder):
// for readers that treat every failure alike.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);
// The same for a file of ours that is never larger than `max_bytes`: a larger one is not read at
// all, nor one that isn't a plain file of its own (read_plain_file: never through a link).
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

#ifdef _WIN32
// Whether Win32 error `code` from opening or moving onto `path` means another process holds the
// file briefly: a sharing or lock violation, or access denied while the file waits to be deleted.
bool is_brief_file_hold(unsigned long code, const std::filesystem::path& path);

// Sleeps before the next try; false once `limit` has passed since `start`.
bool wait_out_file_hold(std::chrono::steady_clock::time_point start,
                        std::chrono::milliseconds limit = kFileHoldWait);
#endif

}  // namespace tavrin
