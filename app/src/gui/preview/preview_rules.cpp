#include "gui/preview/preview_rules.hpp"

#include <algorithm>
#include <cmath>

#include "base/geometry.hpp"
#include "base/seconds.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"

namespace tavrin::gui::preview {

ClientSize preview_window_size(double width, double height, double work_width, double work_height, double frame_width,
                               double frame_height, double scale, bool is_video) {
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    const double room = is_video ? kRoomBelowVideo : kRoomBelowPicture;
    const double by_width = (0.7 * work_width - frame_width - kSideRoom * scale) / w;
    const double by_height = (0.7 * work_height - frame_height - room * scale) / h;
    double k = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    k = std::isnan(k) ? 0.0 : std::clamp(k, 0.0, 1.0);
    const double cw = std::min(std::max(w * k + kSideRoom * scale, kMinOpenWidth * scale), work_width - frame_width);
    const double ch = std::min(std::max(h * k + room * scale, kMinOpenHeight * scale), work_height - frame_height);
    return {round_to_pixels(cw), round_to_pixels(ch)};
}

std::string preview_title(const std::filesystem::path& path) { return path_to_utf8(path.filename()); }

std::string play_time_text(std::uint64_t seconds) {
    const std::uint64_t s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string position_text(double current_seconds, double duration_seconds) {
    return play_time_text(seconds_down(current_seconds)) + " / " + play_time_text(seconds_down(duration_seconds));
}

PreviewStatus make_status(std::string text, bool long_kind, Clock::time_point now) {
    using namespace std::chrono;
    const auto life = long_kind ? milliseconds(6000) : milliseconds(2200);
    return {std::move(text), now + life, long_kind};
}

std::string lower_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(file_name.substr(dot + 1));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

std::vector<FileType> save_as_file_types(bool is_video, std::string_view file_name) {
    constexpr FileType mp4{"MP4 video", "*.mp4", "mp4"};
    constexpr FileType png{"PNG picture", "*.png", "png"};
    constexpr FileType jpeg{"JPEG picture", "*.jpg;*.jpeg", "jpg"};
    if (is_video) return {mp4};
    const std::string ext = lower_extension(file_name);
    if (ext == "jpg" || ext == "jpeg") return {jpeg, png};
    return {png, jpeg};
}

std::filesystem::path save_as_start_folder(bool is_video, const Prefs& prefs,
                                           const std::filesystem::path& default_folder) {
    // Save As starts where the captures of the kind are saved, by the same rule.
    return capture_folder(is_video ? prefs.recording.folder : prefs.screenshot.folder,
                          [&default_folder] { return default_folder; });
}

std::string file_name_text(const std::filesystem::path& path) { return path_to_utf8(path.filename()); }

std::string path_text(const std::filesystem::path& path) { return path_to_utf8(path); }

std::string cant_be_saved_message(const std::filesystem::path& path, std::string_view error) {
    return path_text(path) + " can't be saved (" + os_error_words(error) + ").";
}

std::string cant_be_read_message(const std::filesystem::path& path, std::string_view error) {
    return path_text(path) + " can't be read (" + os_error_words(error) + ").";
}

std::string gone_message(const std::filesystem::path& path) { return file_name_text(path) + " isn't there any more."; }

std::string saved_as_message(const std::filesystem::path& target) {
    return "Saved as " + file_name_text(target) + " in " + file_name_text(target.parent_path()) + ".";
}

std::string delete_instruction(bool is_video) {
    return std::string("Delete this ") + (is_video ? "recording" : "screenshot") + "?";
}

std::string delete_content(const std::filesystem::path& path) {
    return "\u201C" + file_name_text(path) + "\u201D goes to the Recycle Bin.";
}

std::string not_deleted_message(const std::filesystem::path& path) {
    return file_name_text(path) + " is a link or a file with another name too: nothing is deleted.";
}

}  // namespace tavrin::gui::preview
