// The Preview window: the host's second OS window, shown for one capture at a time and hidden,
// never destroyed, when the preview closes. The thumbnail's click hands a capture over with
// open_preview (shell thread), through Core's Preview request; everything else runs on the GUI
// thread, where the App owns the Preview's state (PreviewWindowState) as it owns the list's, runs its
// frames and carries out what they choose. The main window's View Preview draws the same state
// embedded (snapshot mode).
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/picture.hpp"
#include "gui/host/gl_win.hpp"
#include "gui/player/player_win.hpp"
#include "gui/preview/preview_page.hpp"
#include "gui/preview/preview_rules.hpp"
#include "gui/widgets/widget_text.hpp"
#include "state/shared/finished_capture.hpp"

namespace tavrin {
struct Core;
}

namespace tavrin::gui {
class Host;
}

namespace tavrin::gui::preview {

struct PreviewState {
    gui::GlTexture picture_texture;
    gui::GlTexture video_texture;
    std::filesystem::path path;
    std::optional<Picture> picture;  // still to be uploaded
    std::optional<std::string> error;  // why the video can't play here; no player is made again
    std::optional<PreviewStatus> status;
    std::optional<player::Player> player;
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

// The Preview window's state between frames, owned by the App: the open preview's own state,
// if any, and what the window keeps across previews. GUI thread only.
struct PreviewWindowState {
    std::optional<PreviewState> open;  // the open preview, if any
    bool style_dark = false;           // the theme the Preview last saw Windows in
    bool close_requested = false;      // the title bar's close or Alt+F4, taken by the next frame
    WaitingAction waiting;             // Save As or Delete, until a frame without tooltips is on screen
};

// What one frame of the Preview reads.
struct PreviewInput {
    gui::Theme theme;
    const Core* core = nullptr;  // its preferences, and the clipboard for Copy; null: no file actions
};

// What a frame of the Preview leaves to the App: the file action the toolbar or a key chose, then
// whether the preview closes (Escape, with a toolbar click of the same frame still carried out).
struct PreviewChoice {
    std::optional<PreviewAction> action;
    bool close = false;
};

// GUI thread, once the host exists: the Preview window's size limits, and its handle in Core's
// `preview` for the shell thread (the thumbnail's click).
void install_preview(gui::Host& host, Core& core);

// Shell thread (the thumbnail's click, once Core holds the Preview window): shows the capture in
// the Preview window, replacing any preview that is open. The window title is the file's name.
void open_preview(Core& core, FinishedCapture capture);

// Sizes the window for the capture on the monitor of `area`, titles, shows and raises it.
void place_preview_window(HWND window, std::uint32_t width, std::uint32_t height, const PixelRect& area,
                          bool is_video, const std::string& title);

// The title bar in the dark or light look (DWMWA_USE_IMMERSIVE_DARK_MODE).
void set_dark_title_bar(HWND window, bool dark);

// The start of a Preview window frame: a capture handed over since replaces the open preview, and
// while one is open Windows' light or dark mode is looked at every 2 s (the title bar follows it).
// Answers the theme the GUI is to take when it changed.
std::optional<bool> update_preview(PreviewWindowState& view, Core& core);

// Windows' light or dark setting may have changed: the next frame of an open preview reads it again.
void recheck_preview_theme(PreviewWindowState& view);

// One frame of the open preview's page in the current window: the player's steps, the page and
// its keys. Acts on nothing outside the preview; what it chose comes back.
std::optional<PreviewChoice> draw_preview(PreviewState& state, const PreviewInput& input);

// Carries out a file action on the open preview's capture, its dialogs owned by `owner`; true
// when the preview is to close (a Delete that succeeded).
bool carry_out_preview_action(PreviewState& state, PreviewAction action, const Core& core, HWND owner);

// Drops the open preview (its player shuts down, its textures go) and hides the window.
void close_preview(PreviewWindowState& view, const Core& core);

// Snapshot mode: the demo picture as a screenshot preview that exists nowhere on disk.
void set_snapshot_preview(PreviewWindowState& view, Picture picture, std::filesystem::path path);

// The main window's View Preview: the page of the state, embedded, without player, keys or actions.
void draw_embedded_preview(PreviewState& state, const gui::Theme& theme);

}  // namespace tavrin::gui::preview
