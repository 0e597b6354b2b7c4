// The Preview's pure rules: the window's size for a capture, the time texts, the Save As file
// types and start folder, the status line's life, and the names and messages of its file actions.
// Pure functions, any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/prefs/prefs.hpp"

namespace tavrin::gui::preview {

struct ClientSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// Room under the picture (toolbar, and the player's row for a video) and beside it, in points.
inline constexpr double kRoomBelowPicture = 92;
inline constexpr double kRoomBelowVideo = 136;
inline constexpr double kSideRoom = 32;
// The size the window opens at, at the least, in points. The window may be dragged smaller, down
// to the registered minimum (kMinDragHeight), which still leaves room for the player's row.
inline constexpr double kMinOpenWidth = 660;
inline constexpr double kMinOpenHeight = 420;
inline constexpr int kMinDragWidth = 660;
inline constexpr int kMinDragHeight = 360;

// The client size in physical pixels for a picture of width x height pixels: picture and room take
// at most 70 % of the work area, the picture is never enlarged, the window is at least 660 x 420
// points and never larger than the work area. A side of 0 counts as 1.
ClientSize preview_window_size(double width, double height, double work_width, double work_height, double frame_width,
                               double frame_height, double scale, bool is_video);

// The window's title for a capture: the file's name (U+FFFD for ill-formed characters), empty when
// the path has none.
std::string preview_title(const std::filesystem::path& path);

// "{}:{:02}" of whole seconds: 0 -> "0:00", 65 -> "1:05".
std::string play_time_text(std::uint64_t seconds);
// "0:07 / 1:05".
std::string position_text(double current_seconds, double duration_seconds);

// The status line: short ones in the text colour for 2.2 s, long ones in the error colour for 6 s.
using Clock = std::chrono::steady_clock;
struct PreviewStatus {
    std::string text;
    Clock::time_point until;
    bool long_kind = false;
};
PreviewStatus make_status(std::string text, bool long_kind, Clock::time_point now);

// Save As: one file type of the dialog.
struct FileType {
    std::string_view name;
    std::string_view pattern;
    std::string_view extension;
    friend bool operator==(const FileType&, const FileType&) = default;
};
// The extension after the last dot of a file name, lower-cased (ASCII); none when the only dot
// is the name's first character or there is no dot.
std::string lower_extension(std::string_view file_name);
// The dialog's types in order: MP4 for a recording; JPEG first for a .jpg/.jpeg picture, else PNG.
std::vector<FileType> save_as_file_types(bool is_video, std::string_view file_name);

// Where Save As starts: the kind's folder setting by the same rule as where captures are saved
// (blank means the default folder, anything else is used as written), else `default_folder`.
std::filesystem::path save_as_start_folder(bool is_video, const Prefs& prefs,
                                           const std::filesystem::path& default_folder);

// The path's last component as text (ill-formed characters replaced); empty when it has none.
std::string file_name_text(const std::filesystem::path& path);
// The path as displayed text.
std::string path_text(const std::filesystem::path& path);
// "{} can't be saved ({})."
std::string cant_be_saved_message(const std::filesystem::path& path, std::string_view error);
// "{} can't be read ({})."
std::string cant_be_read_message(const std::filesystem::path& path, std::string_view error);
// "{} isn't there any more."
std::string gone_message(const std::filesystem::path& path);
// "Saved as {} in {}."
std::string saved_as_message(const std::filesystem::path& target);
// "Delete this screenshot?" / "Delete this recording?"
std::string delete_instruction(bool is_video);
// "“{}” goes to the Recycle Bin."
std::string delete_content(const std::filesystem::path& path);
// What Delete says of a name it won't delete, as it would reach another file or one of its names:
// "{} is a link or a file with another name too: nothing is deleted."
std::string not_deleted_message(const std::filesystem::path& path);

inline constexpr std::string_view kPictureCopied = "The picture is copied.";
inline constexpr std::string_view kFileCopied = "The file is copied.";
inline constexpr std::string_view kClipboardBusy = "Another app is using the clipboard. Try again.";

}  // namespace tavrin::gui::preview
