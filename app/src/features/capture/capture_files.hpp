// Capture files: names that never replace an earlier capture, screenshots encoded as PNG or JPEG
// and written to their folder, and the clean-up of the kept-captures folder.
// Plain functions without state; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/picture.hpp"
#include "base/result.hpp"
#include "platform/folders/folders.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin {

inline constexpr std::string_view kScreenshotWord = "Screenshot";
inline constexpr std::string_view kKeptCapturesFolder = "Captures";

// Kept captures older than this many file-time units (100 ns) are removed: one day.
inline constexpr std::uint64_t kKeptCaptureLifetime = 864'000'000'000;

// Numbered names "stem (2).ext" … are tried up to here; past 999 the counting goes on (an
// existing file is never chosen), and this bound only keeps a folder whose every name is
// unreadable from spinning forever. The caller's exclusive create is the last word.
inline constexpr std::uint32_t kLastCaptureNumber = 9'999;

// "Screenshot 2026-12-10 090503": the word, a blank, the date, a blank, the time.
std::string capture_stem(std::string_view word, const LocalTime& time);

// "png" or "jpg".
std::string_view picture_extension(PictureFormat format);

// What the file system says about a name.
enum class NameState {
    free,      // nothing is there
    taken,     // something is there
    unreadable // its metadata can't be read: it may be there, so it is not free
};

// The real probe: only "not found" counts as free.
NameState probe_capture_name(const std::filesystem::path& path);

using NameProbe = std::function<NameState(const std::filesystem::path&)>;

// "folder/stem.ext", else "folder/stem (N).ext" with the first N from 2 whose name is free.
// Never answers a name that exists; when even kLastCaptureNumber is not free it answers that
// last name, which an exclusive create then refuses.
std::filesystem::path unique_capture_path(const std::filesystem::path& folder, std::string_view stem,
                                          std::string_view extension);
std::filesystem::path unique_capture_path(const std::filesystem::path& folder, std::string_view stem,
                                          std::string_view extension, const NameProbe& probe);

// Writes `bytes` under a unique name made from `stem` and `extension` in `folder` (which must
// exist), claiming the name with an exclusive create, so a file that appears meanwhile (another
// capture in the same second) is never replaced: the next number is taken instead. Answers the
// path, or "{} can't be saved ({})." with the path and the system's text; a partly written file
// is removed again.
Result<std::filesystem::path, std::string> write_new_capture_file(const std::filesystem::path& folder,
                                                                  std::string_view stem,
                                                                  std::string_view extension,
                                                                  std::string_view bytes);

// Creates the folder (with its parents), names the file "Screenshot <local time>" with the
// format's extension, encodes and writes it. Answers the path or a sentence for the user.
Result<std::filesystem::path, std::string> save_screenshot(const std::filesystem::path& folder,
                                                           const Picture& picture, PictureFormat format);

// PNG: 8-bit RGBA. JPEG: baseline JFIF, quality 92, no chroma subsampling, standard tables,
// alpha dropped. The bytes stay in memory; the error is the encoder's text.
Result<std::string, std::string> encode_picture(const Picture& picture, PictureFormat format);

// Whether `name` is one a kept copy gets: "Screenshot <date> <time>.png", or with " (N)" before
// the extension for N from 2 to kLastCaptureNumber, as write_new_capture_file names it.
bool is_kept_capture_name(std::string_view name);

// The list in the kept-captures folder of the copies the program kept there, one "<size> <name>" a
// line: the folder may be one the user keeps screenshots in (CLIPBOARD_MANAGER_CACHE_DIR), and theirs
// are named as ours are, so only a listed copy is ever deleted.
inline constexpr std::string_view kKeptCapturesList = "kept-copies.txt";

// Writes a kept copy as write_new_capture_file does and adds it to the folder's list; a copy that
// can't be listed is removed again (it would never be cleaned up), and that is a failure.
Result<std::filesystem::path, std::string> keep_capture_file(const std::filesystem::path& folder,
                                                             std::string_view stem, std::string_view bytes);

// Deletes the kept copies in `folder` that its list names (name and size as listed, a kept copy's
// name) last written more than a day before `now` (a Windows file time: 100 ns units since 1601-01-01
// UTC), and takes out of the list every copy that is gone or no longer the one kept. Every other file
// stays, and so do copies dated later than `now`, folders, links and files that can't be deleted.
// Answers the names deleted; a folder that can't be listed gives none.
std::vector<std::string> remove_old_captures(const std::filesystem::path& folder, std::uint64_t now);

// Deletes the temporary files of saves of the list that never finished ("kept-copies.txt.tmp-<pid>",
// unfinished_save_of): plain files only, a link or a folder of that name stays. Another copy of the
// program on the cache folder may be saving the list: call it only when none can be. Answers the
// names deleted.
std::vector<std::string> remove_unfinished_list_saves(const std::filesystem::path& folder);

// The current system time as a Windows file time.
std::uint64_t file_time_now();

// The folder rule of every capture kind: a folder setting that is empty or only white space
// means the kind's default folder; any other setting is used as it is, untrimmed.
bool is_blank_folder_setting(std::string_view setting);
std::filesystem::path capture_folder(std::string_view setting,
                                     const std::function<std::filesystem::path()>& default_folder);

}  // namespace tavrin
