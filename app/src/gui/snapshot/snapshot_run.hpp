// Snapshot mode's sequence: six shots (list, settings, preview; light, then dark), each set up,
// left to settle for 1.2 s and three frames, pictured, and waited for at most 11 s. The state machine is pure and
// takes the time; the App carries out what each step returns. GUI thread only (the flags are
// shared with the picture callbacks).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/geometry.hpp"
#include "state/shared/ui_event.hpp"

namespace tavrin::gui {

struct SnapshotShot {
    bool dark = false;
    View view = View::List;
    std::string_view name;
};

inline constexpr std::array<SnapshotShot, 6> kSnapshotShots{{
    {false, View::List, "list-light"},
    {false, View::Settings, "settings-light"},
    {false, View::Preview, "preview-light"},
    {true, View::List, "list-dark"},
    {true, View::Settings, "settings-dark"},
    {true, View::Preview, "preview-dark"},
}};

inline constexpr std::int64_t kSnapshotSettleMs = 1200;
// Frames after a shot's set-up before it is pictured, however long they took: the set-up's own frame
// is laid out at the window's earlier size, and the toolkit sizes the next frame's scroll bars by
// the frame before (a frame held up on a busy machine must not put either in the picture).
inline constexpr int kSnapshotSettleFrames = 3;
inline constexpr std::int64_t kSnapshotPictureWaitMs = 11000;
// Times a shot found out of place after its settling is set up again before it is pictured anyway.
inline constexpr int kSnapshotSetUpRetries = 3;

// What became of a requested picture: a picture of a window still at an earlier shot's size is
// not written but sent back to be set up again (Wine can apply a late configure event even
// after the window was seen in place).
enum class PictureState { Pending, Written, OutOfPlace };
using SharedPictureState = std::shared_ptr<std::atomic<PictureState>>;

namespace snapshot_phase {
struct Idle {};
struct Shown {
    std::int64_t at_ms = 0;
    int frames = 0;  // since the set-up
};
struct Requested {
    SharedPictureState state;
    std::int64_t at_ms = 0;
};
}  // namespace snapshot_phase
using SnapshotPhase = std::variant<snapshot_phase::Idle, snapshot_phase::Shown, snapshot_phase::Requested>;

struct SnapshotRun {
    std::filesystem::path folder;
    SnapshotPhase phase = snapshot_phase::Idle{};
    std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
    std::size_t next = 0;
    int retries = 0;  // set-ups of the current shot after its first
    std::int64_t clock_ms = 30'000;  // the fixed "now" of every item age in the pictures
    std::function<void()> at_end;    // before the process ends: what the run made for itself goes
};

// The main window in snapshot mode: the view's width in pixels and twice the smaller of the view's
// height and (work-area height / 2 - 8), cut to an integer; at the work area's top-left corner.
PixelRect snapshot_window_rect(View view, PixelRect work_area);

// The fixed clock: the start time plus 30 s, or 30 s when the clock reads before 1970.
std::int64_t snapshot_clock(std::int64_t start_ms_since_1970);
SnapshotRun make_snapshot_run(std::filesystem::path folder, std::int64_t start_ms_since_1970);

namespace snapshot_step {
struct Wait {};
struct SetUp {  // show shot `index`
    std::size_t index = 0;
};
struct TakePicture {  // hand the picture to a callback that sets `state`
    std::filesystem::path path;
    SharedPictureState state;
    bool last_try = false;  // written whatever its size: the shot's set-ups are used up
};
struct Missing {  // print "snapshot: no picture for {}"
    std::string_view name;
};
struct Finish {  // print "snapshot: done" and end with the code
    int exit_code = 0;
};
}  // namespace snapshot_step
using SnapshotStep = std::variant<snapshot_step::Wait, snapshot_step::SetUp, snapshot_step::TakePicture,
                                  snapshot_step::Missing, snapshot_step::Finish>;

// One frame's step; moves the run on. A clock that reads earlier than a phase's start counts as
// no time passed. `in_place` says whether the window stands where the current shot put it.
SnapshotStep advance_snapshot(SnapshotRun& run, std::int64_t now_ms, bool in_place);

// The theme of the frame: the current shot's, light once all are done.
bool snapshot_dark(const SnapshotRun& run);

// The picture as the toolkit renders it, alpha premultiplied, to straight alpha in place.
void unpremultiply(std::vector<std::uint8_t>& rgba);

// "snapshot: wrote {} ({}x{})" / "snapshot: couldn't write {}" / "snapshot: no picture for {}".
std::string snapshot_wrote_line(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h);
std::string snapshot_failed_line(const std::filesystem::path& path);
std::string snapshot_missing_line(std::string_view name);

// Undoes the alpha, writes the PNG as a file made anew (write_file_anew) and returns the line to
// print; `ok` tells whether it was written. A plain file at the name, a picture of an earlier run or
// a file with another name too, loses this name (a file's other names keep its bytes) and the
// picture takes it; anything else there (a link, with what it leads to, or a folder) is left and
// the picture not written.
struct SavedPicture {
    bool ok = false;
    std::string line;
};
SavedPicture save_snapshot_picture(const std::filesystem::path& path, std::vector<std::uint8_t> rgba,
                                   std::uint32_t width, std::uint32_t height);

}  // namespace tavrin::gui
