// The Preview's page: the capture fitted into the window (never enlarged), the timed status line,
// the player's row for a recording that plays, the circular "Play in your video app" button for
// one that doesn't, and the toolbar. The page acts on nothing itself: it answers the chosen
// action and what the player is to do. GUI thread only; inside a full-window ImGui window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>

#include "gui/preview/preview_rules.hpp"
#include "gui/widgets/widget_text.hpp"

namespace tavrin::gui::preview {

enum class PreviewAction : std::uint8_t { SaveAs = 0, Copy = 1, ShowInFolder = 2, Open = 3, Delete = 4 };

// Glyphs of the "icons" family.
inline constexpr char32_t kGlyphSave = 0xE74E;
inline constexpr char32_t kGlyphCopy = 0xE8C8;
inline constexpr char32_t kGlyphShowInFolder = 0xED25;
inline constexpr char32_t kGlyphOpen = 0xE8A7;
inline constexpr char32_t kGlyphDeleteFile = 0xE74D;
inline constexpr char32_t kGlyphPlay = 0xE768;

inline constexpr float kToolbarHeight = 60;
inline constexpr float kPlayerRowHeight = 44;
inline constexpr int kPlayingRepaintMs = 15;

// The player as the page sees it this frame.
struct PlayerView {
    bool paused = true;
    bool ended = false;
    double current_s = 0;
    double duration_s = 0;
};

struct PlayerCommand {
    enum class Kind : std::uint8_t { Toggle, Pause, Seek, PlayOn };  // PlayOn: from 0 when ended, then Play
    Kind kind = Kind::Toggle;
    double seconds = 0;  // Seek
    friend bool operator==(const PlayerCommand&, const PlayerCommand&) = default;
};

struct PageInput {
    gui::Theme theme;
    bool is_video = false;
    std::uint32_t width = 0;  // the capture's size in pixels
    std::uint32_t height = 0;
    ImTextureID picture = nullptr;
    ImTextureID video = nullptr;
    std::optional<PlayerView> player;  // a recording whose player exists
    bool waiting_for_frame = false;    // repaint soon: a frame may come
    Clock::time_point now{};
};

struct PageOutput {
    std::optional<PreviewAction> action;
    std::vector<PlayerCommand> commands;
    int repaint_after_ms = -1;  // -1: nothing asked
    ImVec2 picture_min{0, 0};   // where the picture went (tests)
    ImVec2 picture_max{0, 0};
};

// The whole page inside the current window. `status` is dropped once its time has run out;
// `resume_after_seek` is the seek's memory of whether the video was playing.
PageOutput preview_content(const PageInput& in, std::optional<PreviewStatus>& status,
                           std::optional<bool>& resume_after_seek);

// The toolbar row at the cursor; answers the clicked button's action.
std::optional<PreviewAction> preview_toolbar(const gui::Theme& theme, bool is_video, float right);

// The seek bar's keys of this frame, taken out of its input (without Ctrl, Alt or Win): Left and
// Right (auto-repeating) step back and on, Home and End go to the start and the end.
struct SeekKeys {
    int steps = 0;  // Right counts +1, Left -1
    bool home = false;
    bool end = false;
};
SeekKeys read_seek_keys();

// A step of Left or Right: a twentieth of the recording, at least 1 s and at most 5 s, so that a
// short recording can be gone through too.
double seek_step_seconds(double duration);

// Where the keys move the video, kept within 0..duration; none when no key asks (or the duration
// is unknown). End wins over Home, and both over the steps.
std::optional<double> keyboard_seek_target(double current, double duration, const SeekKeys& keys);

// The Preview's keys of this frame, taken out of its input: Ctrl+S, the copy command (Ctrl+C),
// and Delete, Escape and Space without Ctrl.
struct PreviewKeys {
    bool save = false;
    bool copy = false;
    bool remove = false;
    bool escape = false;
    bool space = false;
};
PreviewKeys read_preview_keys();

// Ctrl+S, then Ctrl+C, then Delete replace the toolbar's action and silence Escape and Space;
// otherwise Escape closes (a toolbar action of the frame still runs) and Space plays or pauses.
struct KeyOutcome {
    std::optional<PreviewAction> action;
    bool close = false;
    bool toggle = false;
};
KeyOutcome resolve_preview_keys(std::optional<PreviewAction> toolbar, const PreviewKeys& keys);

// Save As and Delete open a window of Windows' own (the file dialog, the question), and the frame
// on screen stays there while it is up: such an action waits until a frame drawn without tooltips
// is on screen, so that no hover text stands beside that window.
bool opens_a_window(PreviewAction action);
struct WaitingAction {
    std::optional<PreviewAction> action;
    bool close = false;  // Escape came with it: the preview closes after it
    int frames_drawn = 0;
};
// The frame chose `action`; `close` as KeyOutcome's.
void wait_for_clean_frame(WaitingAction& waiting, PreviewAction action, bool close);
// At a frame's start: the action, taken out, once the frame drawn without tooltips came after the
// one that chose it; until then none (and the frame holds its tooltips).
std::optional<WaitingAction> take_due_action(WaitingAction& waiting);
// At a frame's end.
void count_frame(WaitingAction& waiting);

// Whether the page should keep repainting for a frame that has not come, and whether the wait
// has failed. The wait starts when a player is made and when it starts playing; a frame ends it.
// Paused, it is given kPausedFrameWait (a paused engine may present nothing at all); playing,
// kPlayingFrameWait, after which the video counts as not playing here.
inline constexpr std::chrono::milliseconds kPausedFrameWait{3000};
inline constexpr std::chrono::milliseconds kPlayingFrameWait{5000};
enum class FrameWait : std::uint8_t { None, Waiting, GaveUp };
FrameWait frame_wait(std::optional<Clock::time_point> since, bool playing, Clock::time_point now);

inline constexpr std::string_view kNoFrameError = "no picture came from the video within 5 s of Play";
inline constexpr std::string_view kNoFrameStatus = "The video doesn’t play here. Use Play in your video app.";

}  // namespace tavrin::gui::preview
