// The Preview window: the host's second OS window, shown for one capture at a time and hidden,
// never destroyed, when the preview closes. The thumbnail's click hands a capture over with
// open_preview (shell thread); everything else runs on the GUI thread. The open preview's state
// lives in one GUI-thread cell, which the main window's View Preview borrows too (snapshot mode).
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/picture.hpp"
#include "gui/host/gl_win.hpp"
#include "gui/preview/player_win.hpp"
#include "gui/preview/preview_page.hpp"
#include "gui/preview/preview_request.hpp"
#include "gui/preview/preview_rules.hpp"
#include "gui/widgets/widgets.hpp"

namespace tavrin::ui {
class Host;
}

namespace tavrin::preview {

struct PreviewState {
    ui::GlTexture picture_texture;
    ui::GlTexture video_texture;
    std::uint32_t video_width = 0;  // the video texture's size
    std::uint32_t video_height = 0;
    std::filesystem::path path;
    std::optional<Picture> picture;  // still to be uploaded
    std::optional<std::string> error;  // why the video can't play here; no player is made again
    std::optional<PreviewStatus> status;
    std::optional<Player> player;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double theme_checked_at = 0;
    bool is_video = false;
    bool confirming_delete = false;
    std::optional<bool> resume_after_seek;
    std::optional<bool> dark;
    // The wait for a frame (see frame_wait) and whether the engine played last frame.
    std::optional<Clock::time_point> frame_wait_since;
    bool was_playing = false;
};

// The Preview window, once the host made it; any thread.
HWND preview_window();

// GUI thread only: the open preview, if any.
std::optional<PreviewState>& preview_state();

// GUI thread, once the host exists: the Preview window's frames draw the preview. `apply_theme`
// sets the GUI's light or dark style in every window.
void install_preview(ui::Host& host, std::function<void(bool dark)> apply_theme);

// Shell thread (the thumbnail's click): shows the capture in the Preview window, replacing any
// preview that is open. The window title is the file's name.
void open_preview(PreviewRequest request, std::string title);

// GUI thread, every turn of the loop: applies a placement that waited for the window.
void track_preview_window();

// Sizes the window for the capture on the monitor of `area`, titles, shows and raises it.
void place_preview_window(HWND window, std::uint32_t width, std::uint32_t height, const PixelRect& area,
                          bool is_video, const std::string& title);

// The title bar in the dark or light look (DWMWA_USE_IMMERSIVE_DARK_MODE).
void set_dark_title_bar(HWND window, bool dark);

// One frame of the page for the state; true when the preview is to close. `embedded`: drawn in
// the main window (snapshot mode), without player, keys or actions.
bool preview_ui(PreviewState& state, const ui::Theme& theme, bool embedded);

// Snapshot mode: the demo picture as a screenshot preview that exists nowhere on disk.
void set_snapshot_preview(Picture picture, std::filesystem::path path);

// The main window's View Preview: the open preview embedded, or nothing.
void draw_embedded_preview(const ui::Theme& theme);

}  // namespace tavrin::preview
