#include "gui/snapshot/snapshot_steps_win.hpp"

#include <windows.h>

#include "base/geometry_win.hpp"
#include "base/text.hpp"
#include "gui/preview/preview_snapshot.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/settings/settings_platform.hpp"
#include "platform/console/console.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/sys/process_end_win.hpp"
#include "state/engine_client/demo_items.hpp"

namespace tavrin::gui {
namespace {

PixelRect shot_rect(const SnapshotShot& shot) { return snapshot_window_rect(shot.view, monitor_at({0, 0}).work); }

void take_snapshot_picture(SnapshotRun& run, Host& host, const snapshot_step::TakePicture& take) {
    const HWND window = host.main().hwnd();
    const PixelRect r = shot_rect(kSnapshotShots[run.next]);
    const auto want_w = static_cast<std::uint32_t>(r.right - r.left);
    const auto want_h = static_cast<std::uint32_t>(r.bottom - r.top);
    host.main().picture = [path = take.path, state = take.state, last_try = take.last_try, failed = run.failed,
                           window, want_w, want_h](std::string rgba, std::uint32_t w, std::uint32_t h) {
        if (!last_try && (w != want_w || h != want_h)) {
            state->store(PictureState::OutOfPlace);
        } else {
            const SavedPicture saved = save_snapshot_picture(path, {rgba.begin(), rgba.end()}, w, h);
            console_write(saved.line + "\n");
            if (!saved.ok) failed->store(true);
            state->store(PictureState::Written);
        }
        Host::post_wake(window, SurfaceId::Main);
    };
}

// Whether the window stands where the current shot put it (true once the run is past its shots).
bool shot_in_place(const SnapshotRun& run, Host& host) {
    if (run.next >= kSnapshotShots.size()) return true;
    RECT at{};
    RECT client{};
    const HWND window = host.main().hwnd();
    if (window == nullptr || !GetWindowRect(window, &at) || !GetClientRect(window, &client)) return true;
    const PixelRect r = shot_rect(kSnapshotShots[run.next]);
    return at.left == r.left && at.top == r.top && client.right == r.right - r.left &&
           client.bottom == r.bottom - r.top;
}

std::optional<View> set_up_shot(SnapshotRun& run, const SnapshotViews& views, std::size_t index) {
    const SnapshotShot& shot = kSnapshotShots[index];
    const HWND window = views.host.main().hwnd();
    std::optional<View> placed;
    if (window != nullptr) {
        const PixelRect r = shot_rect(shot);
        SetWindowPos(window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_FRAMECHANGED);
        SetWindowPos(window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        set_view(views.core, shot.view);
        placed = shot.view;
    } else {
        // Without the window every picture would show the same thing: the run fails.
        run.failed->store(true);
    }
    ListState& list = views.list;
    list.query.clear();
    reload_items(list, views.core.engine);
    list.selected.reset();
    if (list.items.size() > 3) list.selected = list.items[3].id;
    list.scroll_to_selected = true;
    list.focus_search = false;
    refresh_settings_state(views.settings, views.core, settings_platform());
    if (shot.view == View::Preview) {
        preview::set_snapshot_preview(views.preview,
                                      preview::scale_picture(draw_demo_picture(), preview::kSnapshotPictureWidth,
                                                             preview::kSnapshotPictureHeight),
                                      path_from_utf8(preview::kSnapshotPictureName));
    }
    return placed;
}

}  // namespace

std::optional<View> run_snapshot_step(SnapshotRun& run, const SnapshotViews& views) {
    views.host.repaint_now(SurfaceId::Main);
    const SnapshotStep step = advance_snapshot(run, views.host.now_ms(), shot_in_place(run, views.host));
    if (const auto* finish = std::get_if<snapshot_step::Finish>(&step)) {
        if (run.at_end) run.at_end();
        console_write("snapshot: done\n");
        end_process(finish->exit_code);
    }
    std::optional<View> placed;
    if (const auto* setup = std::get_if<snapshot_step::SetUp>(&step)) placed = set_up_shot(run, views, setup->index);
    if (const auto* take = std::get_if<snapshot_step::TakePicture>(&step)) take_snapshot_picture(run, views.host, *take);
    if (const auto* missing = std::get_if<snapshot_step::Missing>(&step))
        console_write(snapshot_missing_line(missing->name) + "\n");
    return placed;
}

}  // namespace tavrin::gui
