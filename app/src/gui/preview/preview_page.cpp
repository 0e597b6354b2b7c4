#include "gui/preview/preview_page.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/tooltips.hpp"

namespace tavrin::gui::preview {

namespace {

using gui::Theme;

std::optional<PreviewAction> clicked(const gui::Response& r, PreviewAction action) {
    return r.clicked ? std::optional(action) : std::nullopt;
}

struct Rect {
    ImVec2 min;
    ImVec2 max;
};

// Fits the capture into the content area inset by 16, one picture pixel per screen pixel at most.
Rect fit_picture(const PageInput& in, ImVec2 area_min, ImVec2 area_max) {
    const float p = std::max(ImGui::GetIO().DisplayFramebufferScale.x, 0.1f);
    const float nw = static_cast<float>(std::max<std::uint32_t>(in.width, 1)) / p;
    const float nh = static_cast<float>(std::max<std::uint32_t>(in.height, 1)) / p;
    const ImVec2 room_min(area_min.x + 16, area_min.y + 16);
    const float rw = std::max(area_max.x - 16 - room_min.x, 1.0f);
    const float rh = std::max(area_max.y - 16 - room_min.y, 1.0f);
    const float by_h = rh / nh;
    float zoom = std::isnan(by_h) ? rw / nw : std::min(rw / nw, by_h);
    zoom = std::min(zoom, 1.0f);
    const ImVec2 size(nw * zoom, nh * zoom);
    const ImVec2 min(room_min.x + (rw - size.x) * 0.5f, room_min.y + (rh - size.y) * 0.5f);
    return {min, ImVec2(min.x + size.x, min.y + size.y)};
}

std::optional<PreviewAction> play_elsewhere_button(const Theme& theme, const Rect& pic) {
    const ImVec2 c((pic.min.x + pic.max.x) * 0.5f, (pic.min.y + pic.max.y) * 0.5f);
    ImGui::SetCursorScreenPos(ImVec2(c.x - 34, c.y - 34));
    const gui::Response r = gui::click_area(theme, "##play-elsewhere", ImVec2(68, 68), "Play in your video app", 34);
    const bool pressed = r.clicked;
    const bool hovered = r.hovered;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(c, 34, IM_COL32(0, 0, 0, hovered ? 170 : 140), 48);
    gui::draw_icon_glyph(draw, theme, ImVec2(c.x + 3 - 13, c.y - 13), ImVec2(c.x + 3 + 13, c.y + 13), kGlyphPlay, 26,
                        IM_COL32(255, 255, 255, 255));
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return pressed ? std::optional(PreviewAction::Open) : std::nullopt;
}

void draw_status(const Theme& theme, const PreviewStatus& status, float panel_left, float panel_width,
                 float content_bottom) {
    const Palette& p = *theme.palette;
    ImFont* font = gui::text_font(theme.fonts, 13);
    const float wrap = std::max(panel_width - 80, 120.0f);
    const std::string& t = status.text;
    const ImVec2 size = gui::measure_wrapped_text(font, 13, t, wrap);
    const ImVec2 box(size.x + 28, size.y + 14);
    const ImVec2 min(panel_left + (panel_width - box.x) * 0.5f, content_bottom - 16 - box.y);
    const ImVec2 max(min.x + box.x, min.y + box.y);
    gui::keep_clear_of_tooltips(min, max);  // the toolbar's hover texts mustn't hide what an action said
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, im_col(p.control_bg), 8);
    draw->AddRect(min, max, im_col(p.border), 8, 0, 1);
    gui::paint_wrapped_text(draw, font, 13, ImVec2(std::floor(min.x + 14), std::floor(min.y + 7)),
                           im_col(status.long_kind ? p.error : p.text), t, wrap);
}

// The play/pause button, the time line and the position text; commands go to `out`.
void player_row(const Theme& theme, const PlayerView& player, float left, float right, float top,
                std::optional<bool>& resume_after_seek, PageOutput& out) {
    const Palette& p = *theme.palette;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const bool playing = !player.paused && !player.ended;
    const float mid = top + kPlayerRowHeight * 0.5f;

    ImGui::SetCursorScreenPos(ImVec2(left + 8, top));
    const gui::Response play =
        gui::click_area(theme, "##play", ImVec2(44, 44), playing ? "Pause (Space)" : "Play (Space)");
    if (play.clicked) out.commands.push_back({PlayerCommand::Kind::Toggle});
    const ImVec2 b_min = play.min;
    const ImVec2 b_max = play.max;
    if (play.hovered) {
        const ImVec2 c((b_min.x + b_max.x) * 0.5f, mid);
        draw->AddRectFilled(ImVec2(c.x - 18, c.y - 16), ImVec2(c.x + 18, c.y + 16), im_col(p.hover_bg), 6);
    }
    gui::draw_icon_glyph(draw, theme, b_min, b_max, playing ? kGlyphPause : kGlyphPlay, 16,
                        im_col(p.text_secondary));

    const double duration = std::isfinite(player.duration_s) && player.duration_s > 0 ? player.duration_s : 0;
    const std::string position = position_text(player.current_s, duration);
    ImFont* font = gui::text_font(theme.fonts, 13);
    const ImVec2 text_size = gui::measure_text(font, 13, position);
    const float text_left = right - 16 - text_size.x;
    gui::paint_text(draw, font, 13, ImVec2(text_left, mid - text_size.y * 0.5f), im_col(p.text_secondary), position);

    const float line_left = left + 60;
    const float line_right = std::max(text_left - 16, line_left + 1);
    ImGui::SetCursorScreenPos(ImVec2(line_left, top));
    ImGui::InvisibleButton("##timeline", ImVec2(line_right - line_left, kPlayerRowHeight));
    const ImGuiID line_id = ImGui::GetItemID();
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const bool released = ImGui::IsItemDeactivated();
    if (hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const double current = std::isfinite(player.current_s) && player.current_s > 0 ? player.current_s : 0;
    gui::keep_clear_of_tooltips(ImVec2(line_left, top), ImVec2(line_right, top + kPlayerRowHeight));

    // The keyboard reaches the line too: Space plays or pauses, the arrows and Home and End seek.
    const gui::FocusHit focus =
        gui::focus_item(theme.focus, line_id, ImVec2(line_left, top), ImVec2(line_right, top + kPlayerRowHeight),
                       ImVec2(line_left - 10, mid - 11), ImVec2(line_right + 10, mid + 11), 11, {});
    if (focus.activated) out.commands.push_back({PlayerCommand::Kind::Toggle});
    // Also after a click on the line, as a slider takes the keys once clicked.
    if (theme.focus != nullptr && theme.focus->focused == line_id && duration > 0) {
        if (const auto to = keyboard_seek_target(current, duration, read_seek_keys())) {
            out.commands.push_back({PlayerCommand::Kind::Seek, *to});
        }
    }
    const float fraction = duration > 0 ? static_cast<float>(std::clamp(current / duration, 0.0, 1.0)) : 0.0f;
    const float knob_x = line_left + (line_right - line_left) * fraction;
    draw->AddRectFilled(ImVec2(line_left, mid - 2), ImVec2(line_right, mid + 2), im_col(p.separator), 2);
    draw->AddRectFilled(ImVec2(line_left, mid - 2), ImVec2(knob_x, mid + 2), im_col(p.accent_strong), 2);
    const float knob = hovered || active ? 7.0f : 6.0f;
    draw->AddCircleFilled(ImVec2(knob_x, mid), knob, IM_COL32(255, 255, 255, 255), 24);
    draw->AddCircle(ImVec2(knob_x, mid), knob, im_col(p.border), 24, 1);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if ((active || released) && ImGui::IsMousePosValid(&mouse)) {
        if (!resume_after_seek) {
            resume_after_seek = playing;
            out.commands.push_back({PlayerCommand::Kind::Pause});
        }
        if (duration > 0) {
            const double f = std::clamp(static_cast<double>((mouse.x - line_left) / (line_right - line_left)), 0.0, 1.0);
            out.commands.push_back({PlayerCommand::Kind::Seek, duration * f});
        }
    }
    if (released) {
        const bool resume = resume_after_seek.value_or(false);
        resume_after_seek.reset();
        if (resume) out.commands.push_back({PlayerCommand::Kind::PlayOn});
    }
}

}  // namespace

std::optional<PreviewAction> preview_toolbar(const Theme& theme, bool is_video, float right) {
    std::optional<PreviewAction> action;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    auto take = [&action](std::optional<PreviewAction> a) {
        if (a && !action) action = a;
    };
    take(clicked(gui::accent_button(theme, kGlyphSave, "Save As\u2026",
                                   "Save a copy under another name or in another folder (Ctrl+S)"),
                 PreviewAction::SaveAs));
    ImGui::SameLine(0, 8);
    take(clicked(gui::plain_button(theme, kGlyphCopy, "Copy",
                                  is_video ? "Copy the file, to paste it into a chat or a folder (Ctrl+C)"
                                           : "Copy the picture (Ctrl+C)"),
                 PreviewAction::Copy));
    ImGui::SameLine(0, 8);
    take(clicked(gui::plain_button(theme, kGlyphShowInFolder, "Show in folder", "Show the file in File Explorer"),
                 PreviewAction::ShowInFolder));
    ImGui::SameLine(0, 8);
    take(clicked(gui::plain_button(theme, kGlyphOpen, "Open",
                                  is_video ? "Open it in your video app" : "Open it in your photo app"),
                 PreviewAction::Open));
    // Delete sits at the right end, away from the others.
    ImGui::SetCursorScreenPos(ImVec2(right - gui::plain_button_width(theme, kGlyphDeleteFile, "Delete"), start.y));
    take(clicked(gui::plain_button(theme, kGlyphDeleteFile, "Delete", "Move the file to the Recycle Bin (Delete)"),
                 PreviewAction::Delete));
    return action;
}

PageOutput preview_content(const PageInput& in, std::optional<PreviewStatus>& status,
                           std::optional<bool>& resume_after_seek) {
    PageOutput out;
    // Before the page's keys are read: a Space that clicks the focused button doesn't also play.
    const gui::FocusFrame focus_frame(in.theme, gui::kFocusPreview);
    const Palette& p = *in.theme.palette;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 panel_min = ImGui::GetWindowPos();
    const ImVec2 panel_size = ImGui::GetWindowSize();
    const ImVec2 panel_max(panel_min.x + panel_size.x, panel_min.y + panel_size.y);
    draw->AddRectFilled(panel_min, panel_max, im_col(p.window_bg));

    const bool with_player = in.is_video && in.player.has_value();
    const float bar = with_player ? kPlayerRowHeight + kToolbarHeight : kToolbarHeight;
    const float content_bottom = std::max(panel_max.y - bar, panel_min.y);
    const ImVec2 content_max(panel_max.x, content_bottom);
    draw->AddRectFilled(panel_min, content_max, im_col(p.header_bg));

    const Rect pic = fit_picture(in, panel_min, content_max);
    out.picture_min = pic.min;
    out.picture_max = pic.max;
    const ImTextureID texture = in.is_video && in.video ? in.video : in.picture;
    if (texture) {
        draw->AddImage(texture, pic.min, pic.max);
        draw->AddRect(ImVec2(pic.min.x - 0.5f, pic.min.y - 0.5f), ImVec2(pic.max.x + 0.5f, pic.max.y + 0.5f),
                      im_col(p.border), 0, 0, 1);
    }
    if (in.is_video && !with_player) {
        if (auto a = play_elsewhere_button(in.theme, pic)) out.action = a;
    }

    if (status) {
        if (in.now < status->until) {
            draw_status(in.theme, *status, panel_min.x, panel_size.x, content_bottom);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(status->until - in.now).count();
            out.repaint_after_ms = static_cast<int>(std::min<std::int64_t>(left, 60'000));
        } else {
            status.reset();
        }
    }

    float separator_y = content_bottom;
    if (with_player) {
        player_row(in.theme, *in.player, panel_min.x, panel_max.x, content_bottom, resume_after_seek, out);
        separator_y += kPlayerRowHeight;
        const bool playing = !in.player->paused && !in.player->ended;
        if (playing || resume_after_seek || in.waiting_for_frame) {
            out.repaint_after_ms =
                out.repaint_after_ms < 0 ? kPlayingRepaintMs : std::min(out.repaint_after_ms, kPlayingRepaintMs);
        }
    }
    draw->AddLine(ImVec2(panel_min.x, separator_y + 0.5f), ImVec2(panel_max.x, separator_y + 0.5f),
                  im_col(p.separator), 1);

    const float bar_height = std::max(panel_max.y - separator_y, 32.0f);
    ImGui::SetCursorScreenPos(ImVec2(panel_min.x + 16, separator_y + (bar_height - 32) * 0.5f));
    if (auto a = preview_toolbar(in.theme, in.is_video, panel_max.x - 16)) {
        if (!out.action) out.action = a;
    }
    return out;
}

SeekKeys read_seek_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    SeekKeys k;
    if (io.KeyCtrl || io.KeyAlt || io.KeySuper) return k;
    auto take = [](int vk, bool repeat) {
        if (!gui::key_pressed(vk, repeat)) return false;
        gui::take_key(vk);
        return true;
    };
    if (take(gui::kVkLeft, true)) --k.steps;
    if (take(gui::kVkRight, true)) ++k.steps;
    k.home = take(gui::kVkHome, false);
    k.end = take(gui::kVkEnd, false);
    return k;
}

double seek_step_seconds(double duration) { return std::clamp(duration / 20.0, 1.0, 5.0); }

std::optional<double> keyboard_seek_target(double current, double duration, const SeekKeys& keys) {
    if (!(duration > 0) || !std::isfinite(duration)) return std::nullopt;
    if (keys.end) return duration;
    if (keys.home) return 0.0;
    if (keys.steps == 0) return std::nullopt;
    const double from = std::isfinite(current) ? std::clamp(current, 0.0, duration) : 0.0;
    return std::clamp(from + keys.steps * seek_step_seconds(duration), 0.0, duration);
}

PreviewKeys read_preview_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    PreviewKeys k;
    auto take = [](int vk) {
        if (!gui::key_pressed(vk)) return false;
        gui::take_key(vk);
        return true;
    };
    if (io.KeyCtrl) {
        k.save = take(gui::kVkA + ('S' - 'A'));
        k.copy = take(gui::kVkA + ('C' - 'A'));
    } else {
        k.remove = take(gui::kVkDelete);
        k.escape = take(gui::kVkEscape);
        k.space = take(gui::kVkSpace);
    }
    return k;
}

KeyOutcome resolve_preview_keys(std::optional<PreviewAction> toolbar, const PreviewKeys& keys) {
    KeyOutcome out;
    out.action = toolbar;
    if (keys.save || keys.copy || keys.remove) {
        out.action = keys.save ? PreviewAction::SaveAs : keys.copy ? PreviewAction::Copy : PreviewAction::Delete;
    } else if (keys.escape) {
        out.close = true;
    } else if (keys.space) {
        out.toggle = true;
    }
    return out;
}

FrameWait frame_wait(std::optional<Clock::time_point> since, bool playing, Clock::time_point now) {
    if (!since) return FrameWait::None;
    const auto waited = now - *since;
    if (playing) return waited > kPlayingFrameWait ? FrameWait::GaveUp : FrameWait::Waiting;
    return waited > kPausedFrameWait ? FrameWait::None : FrameWait::Waiting;
}

}  // namespace tavrin::gui::preview

namespace tavrin::gui::preview {

bool opens_a_window(PreviewAction action) { return action == PreviewAction::SaveAs || action == PreviewAction::Delete; }

void wait_for_clean_frame(WaitingAction& waiting, PreviewAction action, bool close) {
    waiting = WaitingAction{action, close, 0};
}

std::optional<WaitingAction> take_due_action(WaitingAction& waiting) {
    // The choosing frame may show a hover text; the one after it is drawn without.
    if (!waiting.action || waiting.frames_drawn < 2) return std::nullopt;
    return std::exchange(waiting, WaitingAction{});
}

void count_frame(WaitingAction& waiting) {
    if (waiting.action) ++waiting.frames_drawn;
}

}  // namespace tavrin::gui::preview
