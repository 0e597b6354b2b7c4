#include "gui/widgets/controls.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "gui/theme/styles.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/tooltips.hpp"

namespace tavrin::gui {
namespace {

constexpr float kRadius = 6.0f;
constexpr ImU32 kCloseHoverFill = IM_COL32(0xc4, 0x2b, 0x1c, 0xff);
constexpr ImU32 kWhite = IM_COL32(0xff, 0xff, 0xff, 0xff);
constexpr Rgba kAccentHover{0x17, 0x80, 0x63, 255};
constexpr Rgba kAccentPressed{16, 94, 72, 217};  // accent_strong at 85 %, premultiplied

// A rectangle of `size` at the cursor, with its id; `clickable` senses clicks, else hover only.
struct Hit {
    bool visible = false;
    ImRect bb;
    bool hovered = false;
    bool held = false;
    bool pressed = false;
    bool keyboard = false;
    bool focused = false;
};

// How a clickable widget takes part in keyboard focus: its hover text, and the ring's shape
// (inset from the widget's rectangle, corner radius).
struct Focusable {
    std::string_view hover_text;
    ImVec2 ring_inset{0, 0};
    float ring_radius = kRadius;
};

bool area_disabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

// Registers a clickable widget with the page's keyboard focus, also while it is scrolled out of
// view (so that Tab can reach it and scroll it in); a keyboard click counts as a press.
void take_part_in_focus(const Theme& theme, ImGuiID id, Hit& hit, const Focusable& focusable) {
    if (area_disabled()) return;
    const ImVec2 in = focusable.ring_inset;
    const FocusHit f = focus_item(theme.focus, id, hit.bb.Min, hit.bb.Max, ImVec2(hit.bb.Min.x + in.x, hit.bb.Min.y + in.y),
                                  ImVec2(hit.bb.Max.x - in.x, hit.bb.Max.y - in.y), focusable.ring_radius,
                                  focusable.hover_text);
    hit.focused = f.focused;
    if (f.activated) {
        hit.pressed = true;
        hit.keyboard = true;
    }
}

Hit reserve(const Theme& theme, ImGuiID id, ImVec2 size, bool clickable, const Focusable& focusable = {},
            ImGuiButtonFlags flags = 0) {
    Hit hit;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return hit;
    const ImVec2 pos = window->DC.CursorPos;
    hit.bb = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size);
    hit.visible = ImGui::ItemAdd(hit.bb, id);
    if (hit.visible) {
        keep_clear_of_tooltips(hit.bb.Min, hit.bb.Max);
        if (clickable) {
            hit.pressed = ImGui::ButtonBehavior(hit.bb, id, &hit.hovered, &hit.held, flags);
        } else {
            hit.hovered = ImGui::ItemHoverable(hit.bb, id);
        }
    }
    if (clickable) take_part_in_focus(theme, id, hit, focusable);
    return hit;
}

Response response_of(const Hit& hit) {
    Response r;
    r.hovered = hit.hovered;
    r.held = hit.held;
    r.clicked = hit.pressed;
    r.keyboard = hit.keyboard;
    r.focused = hit.focused;
    r.min = hit.bb.Min;
    r.max = hit.bb.Max;
    return r;
}

// An empty label would hash to the window's own id, which ImGui refuses.
ImGuiID id_of(std::string_view text) {
    if (text.empty()) return ImGui::GetID("##unnamed");
    return ImGui::GetID(text.data(), text.data() + text.size());
}

void tooltip(const Theme& theme, const Response& r, std::string_view text) {
    if (r.hovered) show_tooltip(theme, text, r.min, r.max);
}

// A 1-point outline drawn inside the rectangle.
void outline_inside(ImDrawList* draw, ImVec2 min, ImVec2 max, ImU32 colour, float radius) {
    draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), colour, radius, 0, 1.0f);
}

// plain_button and accent_button share their layout.
ImFont* framed_label_font(const Theme& theme, bool accent) {
    return accent ? semibold_font(theme.fonts, 14) : text_font(theme.fonts, 14);
}

float framed_width(const Theme& theme, char32_t glyph, std::string_view label, bool accent) {
    const float w = measure_text(framed_label_font(theme, accent), 14, label).x;
    const float g = glyph ? 22.0f : 0.0f;
    return accent ? std::max(w + g + 28, 80.0f) : std::max(w + g + 24, 64.0f);
}

Response framed_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text,
                       bool accent) {
    const Palette& p = *theme.palette;
    ImFont* label_font = framed_label_font(theme, accent);
    const float w = measure_text(label_font, 14, label).x;
    const float g = glyph ? 22.0f : 0.0f;
    const float width = framed_width(theme, glyph, label, accent);
    const Hit hit = reserve(theme, id_of(label), ImVec2(width, 32), true, Focusable{hover_text});
    Response r = response_of(hit);
    if (!hit.visible) return r;
    tooltip(theme, r, hover_text);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (accent) {
        const Rgba fill = hit.held ? kAccentPressed : hit.hovered ? kAccentHover : p.accent_strong;
        draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(fill), kRadius);
        if (hit.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else {
        const Rgba fill = hit.held ? p.pressed_bg : hit.hovered ? p.hover_bg : p.control_bg;
        draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(fill), kRadius);
        outline_inside(draw, hit.bb.Min, hit.bb.Max, im_col(p.border), kRadius);
    }
    const ImU32 fg = im_col(accent ? p.on_accent : p.text);
    const float cy = (hit.bb.Min.y + hit.bb.Max.y) * 0.5f;
    const float x0 = (hit.bb.Min.x + hit.bb.Max.x) * 0.5f - (g + w) * 0.5f;
    if (glyph) draw_icon_glyph(draw, theme, ImVec2(x0, cy - 8), ImVec2(x0 + 16, cy + 8), glyph, 14, fg);
    const ImVec2 size = measure_text(label_font, 14, label);
    paint_text(draw, label_font, 14, ImVec2(x0 + g, cy - size.y * 0.5f), fg, label);
    return r;
}

float ease_out_cubic(float x) {
    const float t = x - 1.0f;
    return 1.0f + t * t * t;
}

}  // namespace

Response click_area(const Theme& theme, std::string_view id, ImVec2 size, std::string_view hover_text,
                    float ring_radius, bool enabled) {
    const Hit hit = reserve(theme, id_of(id), size, enabled, Focusable{hover_text, ImVec2(0, 0), ring_radius});
    Response r = response_of(hit);
    tooltip(theme, r, hover_text);
    return r;
}

float plain_button_width(const Theme& theme, char32_t glyph, std::string_view label) {
    return framed_width(theme, glyph, label, false);
}

ImVec2 plain_button_size(const Theme& theme, char32_t glyph, std::string_view label) {
    return ImVec2(plain_button_width(theme, glyph, label), 32);
}

ImVec2 accent_button_size(const Theme& theme, char32_t glyph, std::string_view label) {
    return ImVec2(framed_width(theme, glyph, label, true), 32);
}

Response plain_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text) {
    return framed_button(theme, glyph, label, hover_text, false);
}

Response accent_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text) {
    return framed_button(theme, glyph, label, hover_text, true);
}

Response icon_button(const Theme& theme, char32_t glyph, std::string_view hover_text, float height) {
    const Palette& p = *theme.palette;
    // The ring goes round the highlight, not the whole 44-point column.
    const float h = std::min(height, 32.0f);
    ImGui::PushID(static_cast<int>(glyph));
    const Hit hit = reserve(theme, id_of(hover_text), ImVec2(44, height), true,
                            Focusable{hover_text, ImVec2(4, (height - h) * 0.5f), kRadius});
    ImGui::PopID();
    Response r = response_of(hit);
    if (!hit.visible) return r;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c = hit.bb.GetCenter();
    if (hit.held || hit.hovered) {
        draw->AddRectFilled(ImVec2(c.x - 18, c.y - h * 0.5f), ImVec2(c.x + 18, c.y + h * 0.5f),
                            im_col(hit.held ? p.pressed_bg : p.hover_bg), kRadius);
    }
    draw_icon_glyph(draw, theme, hit.bb.Min, hit.bb.Max, glyph, 16, im_col(p.text_secondary));
    tooltip(theme, r, hover_text);
    return r;
}

Response icon_text_button(const Theme& theme, char32_t glyph, std::string_view hover_text, bool enabled) {
    const Palette& p = *theme.palette;
    ImGui::PushID(static_cast<int>(glyph));
    const Hit hit = reserve(theme, id_of(hover_text), ImVec2(30, 30), enabled, Focusable{hover_text});
    ImGui::PopID();
    Response r = response_of(hit);
    if (!hit.visible) return r;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const Rgba fill = !enabled ? p.control_bg : hit.held ? p.pressed_bg : hit.hovered ? p.hover_bg : p.control_bg;
    draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(fill), kRadius);
    outline_inside(draw, hit.bb.Min, hit.bb.Max, im_col(p.border), kRadius);
    draw_icon_glyph(draw, theme, hit.bb.Min, hit.bb.Max, glyph, 11, im_col(enabled ? p.text : p.text_hint));
    tooltip(theme, r, hover_text);
    return r;
}

Response menu_entry(const Theme& theme, char32_t glyph, std::string_view label, bool enabled, bool highlighted) {
    const Palette& p = *theme.palette;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 200.0f);
    const Hit hit = reserve(theme, id_of(label), ImVec2(width, 32), enabled, Focusable{{}, ImVec2(0, 0), 4.0f});
    Response r = response_of(hit);
    if (hit.pressed) ImGui::CloseCurrentPopup();
    if (!hit.visible) return r;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (enabled && (hit.hovered || hit.held || highlighted)) {
        draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(p.hover_bg), 4.0f);
    }
    const float cy = (hit.bb.Min.y + hit.bb.Max.y) * 0.5f;
    const float gx = hit.bb.Min.x + 18;
    draw_icon_glyph(draw, theme, ImVec2(gx - 10, cy - 10), ImVec2(gx + 10, cy + 10), glyph, 14,
                    im_col(enabled ? p.text_secondary : p.text_hint));
    ImFont* font = text_font(theme.fonts, 14);
    const ImVec2 s = measure_text(font, 14, label);
    paint_text(draw, font, 14, ImVec2(hit.bb.Min.x + 40, cy - s.y * 0.5f), im_col(enabled ? p.text : p.text_hint),
               label);
    return r;
}

Response toggle_switch(const Theme& theme, std::string_view id_text, bool& value) {
    const Palette& p = *theme.palette;
    const ImGuiID id = id_of(id_text);
    // The ring goes round the 40 x 20 track.
    const Hit hit = reserve(theme, id, ImVec2(44, 28), true, Focusable{{}, ImVec2(2, 4), 10.0f});
    Response r = response_of(hit);
    if (hit.pressed) {
        value = !value;
        r.changed = true;
        ImGui::MarkItemEdited(id);
    }
    if (!hit.visible) return r;
    const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;

    // The knob's linear progress lives in ImGui's storage under the widget's id; eased when drawn.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID anim_id = id + 1;
    float x = storage->GetFloat(anim_id, value ? 1.0f : 0.0f);
    const float target = value ? 1.0f : 0.0f;
    constexpr float kAnimationSeconds = 0.2f;
    const float step = ImGui::GetIO().DeltaTime / kAnimationSeconds;
    x = x < target ? std::min(target, x + step) : std::max(target, x - step);
    storage->SetFloat(anim_id, x);
    if (x != target) ask_repaint_after(0);
    const float t = value ? ease_out_cubic(x) : 1.0f - ease_out_cubic(1.0f - x);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c = hit.bb.GetCenter();
    const ImVec2 tmin(c.x - 20, c.y - 10), tmax(c.x + 20, c.y + 10);
    if (value) {
        draw->AddRectFilled(tmin, tmax, im_col(disabled ? p.text_hint : p.accent_strong), 10.0f);
    } else {
        outline_inside(draw, tmin, tmax, im_col(disabled ? p.text_hint : p.text_secondary), 10.0f);
    }
    const float kx = (tmin.x + 10) + (tmax.x - tmin.x - 20) * t;
    const Rgba knob = value ? p.on_accent : disabled ? p.text_hint : p.text_secondary;
    draw->AddCircleFilled(ImVec2(kx, c.y), hit.hovered ? 6.0f : 5.0f, im_col(knob));
    return r;
}

std::optional<int> segmented_choice(const Theme& theme, std::string_view id_text,
                                    std::span<const std::string_view> options, int selected) {
    const Palette& p = *theme.palette;
    ImFont* font = text_font(theme.fonts, 13);
    ImFont* bold = semibold_font(theme.fonts, 13);
    float total = 4;
    for (std::string_view o : options) total += std::max(measure_text(font, 13, o).x + 24, 52.0f);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return std::nullopt;
    ImGui::PushID(id_text.data(), id_text.data() + id_text.size());
    // The track only takes room: a hover claim on it would keep its segments from being hovered.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect track(pos, ImVec2(pos.x + total, pos.y + 30));
    ImGui::ItemSize(track.GetSize());
    const bool visible = ImGui::ItemAdd(track, ImGui::GetID("##track"));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (visible) {
        keep_clear_of_tooltips(track.Min, track.Max);
        draw->AddRectFilled(track.Min, track.Max, im_col(p.header_bg), kRadius);
        outline_inside(draw, track.Min, track.Max, im_col(p.border), kRadius);
    }
    std::optional<int> chosen;
    float x = track.Min.x + 2;
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        const std::string_view o = options[static_cast<std::size_t>(i)];
        const float w = std::max(measure_text(font, 13, o).x + 24, 52.0f);
        Hit seg;
        seg.bb = ImRect(ImVec2(x, track.Min.y + 2), ImVec2(x + w, track.Max.y - 2));
        x += w;
        ImGui::PushID(i);
        const ImGuiID seg_id = ImGui::GetID(o.data(), o.data() + o.size());
        ImGui::PopID();
        // Each segment is a button of its own, for the pointer and for the keyboard alike.
        if (visible) {
            ImGui::ItemAdd(seg.bb, seg_id);
            seg.pressed = ImGui::ButtonBehavior(seg.bb, seg_id, &seg.hovered, &seg.held);
        }
        take_part_in_focus(theme, seg_id, seg, Focusable{{}, ImVec2(0, 0), 5.0f});
        const bool is_selected = i == selected;
        if (seg.pressed && !is_selected) chosen = i;
        if (!visible) continue;
        if (is_selected) {
            draw->AddRectFilled(seg.bb.Min, seg.bb.Max, im_col(p.accent_strong), 5.0f);
        } else if (seg.hovered) {
            draw->AddRectFilled(seg.bb.Min, seg.bb.Max, im_col(p.hover_bg), 5.0f);
        }
        ImFont* f = is_selected ? bold : font;
        const ImVec2 s = measure_text(f, 13, o);
        paint_text(draw, f, 13, ImVec2(seg.bb.GetCenter().x - s.x * 0.5f, seg.bb.GetCenter().y - s.y * 0.5f),
                   im_col(is_selected ? p.on_accent : p.text), o);
    }
    ImGui::PopID();
    return chosen;
}

bool draw_page_header(const Theme& theme, std::string_view title) {
    const Palette& p = *theme.palette;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bar(pos, ImVec2(pos.x + width, pos.y + 44));
    const ImRect close(ImVec2(bar.Max.x - 46, bar.Min.y), bar.Max);

    // The close button first, so that it owns its clicks; the bar senses the rest.
    ImGui::ItemSize(ImVec2(width, 44));
    const ImGuiID close_id = ImGui::GetID("##page-header-close");
    bool close_hovered = false, close_held = false;
    ImGui::ItemAdd(close, close_id);
    keep_clear_of_tooltips(close.Min, close.Max);
    bool clicked = ImGui::ButtonBehavior(close, close_id, &close_hovered, &close_held);
    Hit close_hit;
    close_hit.bb = close;
    take_part_in_focus(theme, close_id, close_hit, Focusable{{}, ImVec2(0, 0), 0.0f});
    clicked = clicked || close_hit.pressed;
    const ImGuiID bar_id = ImGui::GetID("##page-header");
    ImGui::ItemAdd(bar, bar_id);
    bool bar_hovered = false, bar_held = false;
    ImGui::ButtonBehavior(bar, bar_id, &bar_hovered, &bar_held, ImGuiButtonFlags_PressedOnClick);
    if (bar_held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
        ask_window_drag();
        ImGui::ClearActiveID();
    }

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(bar.Min, bar.Max, im_col(p.header_bg));
    ImFont* font = semibold_font(theme.fonts, 14);
    const ImVec2 s = measure_text(font, 14, title);
    paint_text(draw, font, 14, ImVec2(bar.Min.x + 16, bar.GetCenter().y - s.y * 0.5f), im_col(p.text), title);
    if (close_hovered) draw->AddRectFilled(close.Min, close.Max, kCloseHoverFill);
    draw_icon_glyph(draw, theme, close.Min, close.Max, kGlyphClose, 11, close_hovered ? kWhite : im_col(p.text));
    draw->AddLine(ImVec2(bar.Min.x, bar.Max.y - 0.5f), ImVec2(bar.Max.x, bar.Max.y - 0.5f), im_col(p.separator));
    return clicked;
}

}  // namespace tavrin::gui
