/*
 * Runs one frame of the Preview window: refresh the preview's state, carry out an action left from
 * an earlier frame, draw the page, then act on what it chose. An action that opens a window is
 * parked in view.waiting until a frame without tooltips has been drawn; other actions run at once.
 * The local `done` collects every reason to close, and the close itself comes last, since the page
 * is drawn from *view.open until then.
 */
#include "gui/app/preview_frame_win.hpp"

#include <imgui.h>

#include <utility>

#include "gui/theme/palette.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/tooltips.hpp"

namespace tavrin::gui {

void begin_window_panel(const char* id, float border_size) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Three style values are pushed here and stay in force until end_window_panel pops three; a
    // push added here needs that count raised too.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, border_size);
    constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, kPanel);
}

void end_window_panel() {
    ImGui::End();
    ImGui::PopStyleVar(3);
}

void preview_frame(preview::PreviewWindowState& view, Host& host, Core& core,
                   const std::function<void(bool dark)>& apply_theme) {
    // `dark` is an optional, so the condition asks whether a mode was reported, not whether it is
    // the dark one.
    if (const auto dark = preview::update_preview(view, core); dark && apply_theme) apply_theme(*dark);
    Surface& surface = host.surface(SurfaceId::Preview);
    // Read and cleared in one step, so one request closes one preview.
    bool done = std::exchange(view.close_requested, false);
    begin_window_panel("##preview", 0);
    // An action still waiting when its preview has gone is dropped, so it can't run on the next
    // one opened.
    if (!view.open) view.waiting = {};
    if (view.open) {
        // Due before this frame is drawn: the frame on screen meanwhile is the one without tooltips.
        // A Delete that succeeded closes the preview; Escape closes it after the action.
        if (const auto due = preview::take_due_action(view.waiting)) {
            // The call stands left of `|| done`, so a close already decided can't short-circuit
            // the action away.
            done = preview::carry_out_preview_action(*view.open, *due->action, core, surface.hwnd()) || done;
            done = due->close || done;
        }
        // Set before the page is drawn, so that this frame already comes out without tooltips.
        if (view.waiting.action) hold_tooltips(true);
        const Theme theme{&palette_for(view.style_dark), &surface.fonts, &surface.focus};
        // The page is drawn even when the preview is about to close; only its choice is then
        // ignored.
        if (const auto choice = preview::draw_preview(*view.open, {theme, &core}); choice && !done) {
            if (choice->action && preview::opens_a_window(*choice->action)) {
                preview::wait_for_clean_frame(view.waiting, *choice->action, choice->close);
            } else {
                if (choice->action)
                    done = preview::carry_out_preview_action(*view.open, *choice->action, core, surface.hwnd()) || done;
                done = choice->close || done;
            }
        }
        preview::count_frame(view.waiting);
        // Without input no other frame might come, and the waiting action would stay where it is.
        if (view.waiting.action) host.repaint_after(SurfaceId::Preview, 0);
    }
    // Taken also when the preview closes; only the repaint is skipped then. A negative delay means
    // none was asked for.
    const FrameRequests asked = take_frame_requests();
    if (asked.repaint_after_ms >= 0 && !done) host.repaint_after(SurfaceId::Preview, asked.repaint_after_ms);
    end_window_panel();
    if (!view.open || done) preview::close_preview(view, core);
}

}  // namespace tavrin::gui
