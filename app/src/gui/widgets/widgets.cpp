/*
 * Draws the widgets on top of ImGui's internals and places their tooltips. Most widgets call
 * reserve, which takes room at the cursor, senses the pointer and the keyboard and fills a Hit;
 * the widget turns that into a Response and paints only when visible. On the way each visible
 * rectangle is registered as an area tooltips keep clear of, and show_tooltip weighs those areas
 * when it picks a place. Tooltip bounds, clear areas and frame requests are globals without locks:
 * bounds are set before a frame, and requests collect during it until take_frame_requests empties
 * them.
 */
#include "gui/widgets/widgets.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include <imgui_internal.h>

#include "gui/theme/glyph_sink.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/focus.hpp"

namespace tavrin::gui {
namespace {

// GUI thread only; read and cleared by the host after each frame.
FrameRequests g_requests;

// GUI thread only: the tooltip bounds the host set, for the context it set them in.
struct TooltipBounds {
    // Null until bounds are set. There is one set of bounds for all contexts: setting them in
    // another context replaces these, and show_tooltip ignores them in any context but this one.
    ImGuiContext* context = nullptr;
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
};
TooltipBounds g_tooltip_bounds;

// GUI thread only: what tooltips keep clear of, per context (one per OS window), as registered in
// the current frame and in the one before.
struct ClearAreas {
    ImGuiContext* context = nullptr;
    // The frame `now` belongs to, by ImGui's frame count of that context; clear_areas compares it
    // to see when the lists must move on.
    int frame = -1;
    // Grows as widgets are drawn, so part-way through a frame it lacks those still to come;
    // `before` fills that gap.
    std::vector<ScreenBox> now;
    std::vector<ScreenBox> before;
};
// Four contexts can keep their areas at once. A fifth takes over a slot in turn, and the context
// that lost it starts with empty lists when it next asks.
std::array<ClearAreas, 4> g_clear_areas;
std::size_t g_clear_areas_next = 0;  // the slot a new context takes when all are in use

constexpr float kTooltipTextSize = 13.0f;
constexpr float kTooltipMaxWidth = 360.0f;
constexpr float kTooltipEdge = 4.0f;  // from the bounds' edges
constexpr float kTooltipGap = 6.0f;   // from the widget
// Every kept-clear box is grown by this on all four sides before places are tried against it.
constexpr float kTooltipClearance = 2.0f;  // from what it keeps clear of
// A side further down the order counts as this much further away: a tooltip moves a little along
// its side before it goes to the next one.
constexpr float kTooltipSidePenalty = 24.0f;

constexpr float kRadius = 6.0f;
constexpr ImU32 kCloseHoverFill = IM_COL32(0xc4, 0x2b, 0x1c, 0xff);
constexpr ImU32 kWhite = IM_COL32(0xff, 0xff, 0xff, 0xff);
constexpr Rgba kAccentHover{0x17, 0x80, 0x63, 255};
constexpr Rgba kAccentPressed{16, 94, 72, 217};  // accent_strong at 85 %, premultiplied

// Walks the faces from small to large, so `sizes` must ascend, and skips null ones. The first that
// is large enough wins: with the icon sizes, 15 gives 16. When none is, `best` holds the last
// loaded face, the largest; with no face loaded at all, ImGui's current font steps in.
ImFont* pick(ImFont* const* faces, const float* sizes, int count, float size) {
    ImFont* best = nullptr;
    for (int i = 0; i < count; ++i) {
        if (faces[i] && sizes[i] >= size - 0.01f) return faces[i];
        if (faces[i]) best = faces[i];
    }
    return best ? best : ImGui::GetFont();
}

// A rectangle of `size` at the cursor, with its id; `clickable` senses clicks, else hover only.
struct Hit {
    // What ItemAdd returned: false when the rectangle is clipped away. Painting depends on it, a
    // keyboard press does not.
    bool visible = false;
    // Stays an empty rectangle at 0, 0 when the window skips its items.
    ImRect bb;
    bool hovered = false;
    bool held = false;
    bool pressed = false;
    // Set together with `pressed` when the press came from the keyboard, so a caller can tell the
    // two apart.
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

// True inside a BeginDisabled block. This is apart from the `enabled` argument of some widgets,
// which only makes reserve sense hover instead of clicks.
bool area_disabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

// Finds or makes the current context's slot and brings it up to the current frame, so every caller
// sees `now` and `before` in step. The reference points into a shared slot: a call from another
// context may reuse it.
ClearAreas& clear_areas() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    ClearAreas* slot = nullptr;
    for (ClearAreas& a : g_clear_areas) {
        if (a.context == context) slot = &a;
    }
    if (slot == nullptr) {
        // A fresh slot drops whatever its former context had registered.
        slot = &g_clear_areas[g_clear_areas_next];
        g_clear_areas_next = (g_clear_areas_next + 1) % g_clear_areas.size();
        *slot = ClearAreas{};
        slot->context = context;
    }
    const int frame = ImGui::GetFrameCount();
    // The first call in a frame rolls the lists over. A slot last used in frame 120 and asked
    // again in 121 keeps its areas as `before`; asked again in 123, it starts with both lists
    // empty.
    if (slot->frame != frame) {
        // Only the frame right before counts: a context made anew at the same address starts empty.
        if (slot->frame + 1 == frame) {
            slot->before = std::move(slot->now);
        } else {
            slot->before.clear();
        }
        // Needed after the move too: a moved-from vector has no promised content.
        slot->now.clear();
        slot->frame = frame;
    }
    return *slot;
}

// Registers a clickable widget with the page's keyboard focus, also while it is scrolled out of
// view (so that Tab can reach it and scroll it in); a keyboard click counts as a press.
void take_part_in_focus(const Theme& theme, ImGuiID id, Hit& hit, const Focusable& focusable) {
    // A disabled widget is not registered, so focus can't land on it and the keyboard can't press
    // it.
    if (area_disabled()) return;
    const ImVec2 in = focusable.ring_inset;
    // The focus code gets two rectangles: the widget's own and the one for the ring, drawn in by
    // the inset on each side.
    const FocusHit f = focus_item(theme.focus, id, hit.bb.Min, hit.bb.Max, ImVec2(hit.bb.Min.x + in.x, hit.bb.Min.y + in.y),
                                  ImVec2(hit.bb.Max.x - in.x, hit.bb.Max.y - in.y), focusable.ring_radius,
                                  focusable.hover_text);
    hit.focused = f.focused;
    // Only ever switches `pressed` on, so a pointer click found earlier in the frame is kept.
    if (f.activated) {
        hit.pressed = true;
        hit.keyboard = true;
    }
}

// The common first step of the widgets: takes `size` at the cursor, adds the item to ImGui, then
// senses pointer and keyboard. The caller must give an id that is unique in the window, since
// ImGui tracks the hovered and active item by it.
Hit reserve(const Theme& theme, ImGuiID id, ImVec2 size, bool clickable, const Focusable& focusable = {},
            ImGuiButtonFlags flags = 0) {
    Hit hit;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A collapsed or hidden window lays nothing out; the Hit then says not visible, not pressed.
    if (window->SkipItems) return hit;
    // Read before ItemSize, which moves the cursor on to the next item.
    const ImVec2 pos = window->DC.CursorPos;
    hit.bb = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size);
    hit.visible = ImGui::ItemAdd(hit.bb, id);
    if (hit.visible) {
        keep_clear_of_tooltips(hit.bb.Min, hit.bb.Max);
        if (clickable) {
            // Assigns `pressed` outright, so it has to run before take_part_in_focus, which may
            // add a keyboard press.
            hit.pressed = ImGui::ButtonBehavior(hit.bb, id, &hit.hovered, &hit.held, flags);
        } else {
            hit.hovered = ImGui::ItemHoverable(hit.bb, id);
        }
    }
    // Outside the visibility check, so a widget can come back invisible and yet pressed. Callers
    // therefore act on `pressed` before they return early.
    if (clickable) take_part_in_focus(theme, id, hit, focusable);
    return hit;
}

// Copies what the pointer and keyboard did; `changed` is left for the widget that owns a value,
// such as toggle_switch.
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
    // The visible text is the id: two widgets with the same text in the same id scope would
    // collide unless the caller pushes an id around them.
    return ImGui::GetID(text.data(), text.data() + text.size());
}

void tooltip(const Theme& theme, const Response& r, std::string_view text) {
    if (r.hovered) show_tooltip(theme, text, r.min, r.max);
}

// A 1-point outline drawn inside the rectangle.
void outline_inside(ImDrawList* draw, ImVec2 min, ImVec2 max, ImU32 colour, float radius) {
    // A stroke is centred on its path. Moved in by half a point, an edge at 10 runs along 10.5 and
    // covers 10 to 11, so nothing spills over the rectangle.
    draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), colour, radius, 0, 1.0f);
}

// plain_button and accent_button share their layout.
Response framed_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text,
                       bool accent) {
    const Palette& p = *theme.palette;
    ImFont* label_font = accent ? semibold_font(theme.fonts, 14) : text_font(theme.fonts, 14);
    const float w = measure_text(label_font, 14, label).x;
    // 16 points for the glyph's box and 6 between it and the label; nothing when there is no
    // glyph.
    const float g = glyph ? 22.0f : 0.0f;
    // A 50-point label with a glyph makes a plain button of 50 + 22 + 24 = 96; a 20-point label
    // without one comes to 44 and is raised to the minimum of 64.
    const float width = accent ? std::max(w + g + 28, 80.0f) : std::max(w + g + 24, 64.0f);
    const Hit hit = reserve(theme, id_of(label), ImVec2(width, 32), true, Focusable{hover_text});
    Response r = response_of(hit);
    // The response goes back even when nothing is painted, since it may carry a keyboard press.
    if (!hit.visible) return r;
    tooltip(theme, r, hover_text);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (accent) {
        // Held is tested first because a pressed button is usually hovered as well.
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
    // Glyph and label are centred as one block: in a button 96 wide with g 22 and w 50, it starts
    // 48 - 36 = 12 points from the left edge.
    const float x0 = (hit.bb.Min.x + hit.bb.Max.x) * 0.5f - (g + w) * 0.5f;
    if (glyph) draw_icon_glyph(draw, theme, ImVec2(x0, cy - 8), ImVec2(x0 + 16, cy + 8), glyph, 14, fg);
    const ImVec2 size = measure_text(label_font, 14, label);
    paint_text(draw, label_font, 14, ImVec2(x0 + g, cy - size.y * 0.5f), fg, label);
    return r;
}

// Runs from 0 to 1 for x from 0 to 1, fast at first: x = 0.5 already gives 1 - 0.125 = 0.875.
float ease_out_cubic(float x) {
    const float t = x - 1.0f;
    return 1.0f + t * t * t;
}

}  // namespace

// The buffer holds the longest sequence of four bytes plus the terminator that ends the returned
// string. Glyph 0 stops here, as it would otherwise stand for the terminator itself.
std::string glyph_utf8(char32_t glyph) {
    if (glyph == 0) return {};
    char buf[5] = {};
    ImTextCharToUtf8(buf, static_cast<unsigned int>(glyph));
    return buf;
}

// Without a font set the current ImGui font is returned, whatever `size` asks for; callers still
// pass their size when measuring and painting, so the text is scaled to it.
ImFont* text_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->text12, fonts->text13, fonts->text14};
    const float sizes[] = {12, 13, 14};
    return pick(faces, sizes, 3, size);
}

// `faces` and `sizes` are read in parallel by pick: a new face needs its size at the same index,
// in ascending order, and the count raised.
ImFont* semibold_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->semibold12, fonts->semibold13, fonts->semibold14,
                             fonts->semibold15, fonts->semibold18, fonts->semibold20};
    const float sizes[] = {12, 13, 14, 15, 18, 20};
    return pick(faces, sizes, 6, size);
}

ImFont* icon_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->icons11, fonts->icons13, fonts->icons14,
                             fonts->icons16, fonts->icons18, fonts->icons28};
    const float sizes[] = {11, 13, 14, 16, 18, 28};
    return pick(faces, sizes, 6, size);
}

// A wrap width of 0 means no wrapping to ImGui; line breaks in the text still start new lines.
ImVec2 measure_text(ImFont* font, float size, std::string_view text) {
    return measure_wrapped_text(font, size, text, 0.0f);
}

void paint_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text) {
    paint_wrapped_text(draw, font, size, pos, colour, text, 0.0f);
}

// Adds up scaled advances until the next character would pass `width`; one that ends exactly at it
// still fits. With advances of 8 and a width of 20, two characters fit.
std::size_t fit_prefix(ImFont* font, float size, std::string_view text, float width) {
    const float scale = size / font->FontSize;
    float x = 0;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
        unsigned int c = 0;
        const int len = ImTextCharFromUtf8(&c, s, end);
        const float advance = font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        if (x + advance > width) break;
        x += advance;
        // Steps by whole decoded characters, so the returned offset never falls inside a valid
        // sequence; the 1 guards against standing still.
        s += len > 0 ? len : 1;
    }
    return static_cast<std::size_t>(s - text.data());
}

// Measures twice when cutting: once to see whether the whole text fits and needs no ellipsis, then
// against the width left beside the ellipsis. With 80 points and an ellipsis of 12, the second
// pass has 68.
std::string fit_text(ImFont* font, float size, std::string_view text, float width) {
    constexpr std::string_view kEllipsis = "\u2026";
    const std::size_t whole = fit_prefix(font, size, text, width);
    if (whole == text.size()) return std::string(text);
    const float ellipsis = measure_text(font, size, kEllipsis).x;
    std::string out(text.substr(0, fit_prefix(font, size, text, std::max(0.0f, width - ellipsis))));
    out += kEllipsis;
    return out;
}

ImVec2 measure_wrapped_text(ImFont* font, float size, std::string_view text, float wrap_width) {
    // Keeps the height of a line, so a layout does not jump when a text becomes empty.
    if (text.empty()) return ImVec2(0, size);
    // Measured with a missing glyph, the text would be laid out at the fallback mark's width.
    note_text(font, text);
    return font->CalcTextSizeA(size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

void paint_wrapped_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text,
                        float wrap_width) {
    if (text.empty()) return;
    note_text(font, text);
    // Snapped to the nearest whole point, since centring often yields halves: 17.5 is painted at
    // 18.
    draw->AddText(font, size, ImVec2(std::floor(pos.x + 0.5f), std::floor(pos.y + 0.5f)), colour, text.data(),
                  text.data() + text.size(), wrap_width);
}

void text_unformatted(std::string_view text) {
    note_text(ImGui::GetFont(), text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void draw_icon_glyph(ImDrawList* draw, const Theme& theme, ImVec2 min, ImVec2 max, char32_t glyph, float size,
                     ImU32 colour) {
    const std::string text = glyph_utf8(glyph);
    // kGlyphNone draws nothing, so callers may pass it without a check.
    if (text.empty()) return;
    ImFont* font = icon_font(theme.fonts, size);
    const ImVec2 s = measure_text(font, size, text);
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    // Centred by the measured size: a glyph 16 wide in a rectangle from 0 to 44 starts at 22 - 8 =
    // 14.
    paint_text(draw, font, size, ImVec2(c.x - s.x * 0.5f, c.y - s.y * 0.5f), colour, text);
}

// Senses and shows the tooltip but paints nothing of its own; the caller draws inside the returned
// min and max. With `enabled` false it still reports hover, but takes neither clicks nor focus.
Response click_area(const Theme& theme, std::string_view id, ImVec2 size, std::string_view hover_text,
                    float ring_radius, bool enabled) {
    const Hit hit = reserve(theme, id_of(id), size, enabled, Focusable{hover_text, ImVec2(0, 0), ring_radius});
    Response r = response_of(hit);
    tooltip(theme, r, hover_text);
    return r;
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
    // The glyph joins the id, so buttons that share a hover text, or have none, stay apart as long
    // as their glyphs differ.
    ImGui::PushID(static_cast<int>(glyph));
    // At height 44 the highlight is 32 high, so the ring is drawn in by 6 above and below and by 4
    // at the sides: 36 by 32, just the highlight's size.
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
    // `enabled` is tested first because a button that is off still senses hover and would light up
    // under the pointer.
    const Rgba fill = !enabled ? p.control_bg : hit.held ? p.pressed_bg : hit.hovered ? p.hover_bg : p.control_bg;
    draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(fill), kRadius);
    outline_inside(draw, hit.bb.Min, hit.bb.Max, im_col(p.border), kRadius);
    draw_icon_glyph(draw, theme, hit.bb.Min, hit.bb.Max, glyph, 11, im_col(enabled ? p.text : p.text_hint));
    tooltip(theme, r, hover_text);
    return r;
}

Response menu_entry(const Theme& theme, char32_t glyph, std::string_view label, bool enabled, bool highlighted) {
    const Palette& p = *theme.palette;
    // Fills the popup's width but asks for at least 200, which also widens a popup that sizes
    // itself to its content.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 200.0f);
    const Hit hit = reserve(theme, id_of(label), ImVec2(width, 32), enabled, Focusable{{}, ImVec2(0, 0), 4.0f});
    Response r = response_of(hit);
    // Comes before the visibility check, so an entry chosen by keyboard closes the menu even while
    // scrolled out of view.
    if (hit.pressed) ImGui::CloseCurrentPopup();
    if (!hit.visible) return r;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // `highlighted` lets the caller mark an entry without the pointer; a disabled entry gets no
    // highlight from either.
    if (enabled && (hit.hovered || hit.held || highlighted)) {
        draw->AddRectFilled(hit.bb.Min, hit.bb.Max, im_col(p.hover_bg), 4.0f);
    }
    const float cy = (hit.bb.Min.y + hit.bb.Max.y) * 0.5f;
    const float gx = hit.bb.Min.x + 18;
    // The icon sits in a 20-point box centred 18 from the left; the label starts at 40 whether or
    // not there is a glyph, so labels line up down the menu.
    draw_icon_glyph(draw, theme, ImVec2(gx - 10, cy - 10), ImVec2(gx + 10, cy + 10), glyph, 14,
                    im_col(enabled ? p.text_secondary : p.text_hint));
    ImFont* font = text_font(theme.fonts, 14);
    const ImVec2 s = measure_text(font, 14, label);
    paint_text(draw, font, 14, ImVec2(hit.bb.Min.x + 40, cy - s.y * 0.5f), im_col(enabled ? p.text : p.text_hint),
               label);
    return r;
}

// Flips the caller's `value` at once on a press; only the knob lags behind while it slides to the
// new side.
Response toggle_switch(const Theme& theme, std::string_view id_text, bool& value) {
    const Palette& p = *theme.palette;
    const ImGuiID id = id_of(id_text);
    // The ring goes round the 40 x 20 track.
    const Hit hit = reserve(theme, id, ImVec2(44, 28), true, Focusable{{}, ImVec2(2, 4), 10.0f});
    Response r = response_of(hit);
    // Handled before the visibility check, so a keyboard press counts while the switch is scrolled
    // out of view.
    if (hit.pressed) {
        value = !value;
        r.changed = true;
        ImGui::MarkItemEdited(id);
    }
    if (!hit.visible) return r;
    const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;

    // The knob's linear progress lives in ImGui's storage under the widget's id; eased when drawn.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // A key next to the widget's own id, so the progress is not stored under the id itself.
    const ImGuiID anim_id = id + 1;
    // With no progress stored yet, the knob starts at its resting side, so a page that opens with
    // a switch on shows no slide.
    float x = storage->GetFloat(anim_id, value ? 1.0f : 0.0f);
    const float target = value ? 1.0f : 0.0f;
    constexpr float kAnimationSeconds = 0.2f;
    // The share of the whole run this frame covers: at 0.016 s a frame it is 0.08, so a full slide
    // takes 13 frames.
    const float step = ImGui::GetIO().DeltaTime / kAnimationSeconds;
    // min and max stop the knob exactly on the target, which is what makes the plain `!=` test
    // below reliable.
    x = x < target ? std::min(target, x + step) : std::max(target, x - step);
    storage->SetFloat(anim_id, x);
    // Asks for the next frame straight away while the knob moves; without it the slide could stop
    // half-way until some input causes a repaint.
    if (x != target) ask_repaint_after(0);
    // Eased out in both directions: half-way through, t is 0.875 when switching on and 0.125 when
    // switching off, so the knob slows down near either end.
    const float t = value ? ease_out_cubic(x) : 1.0f - ease_out_cubic(1.0f - x);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c = hit.bb.GetCenter();
    const ImVec2 tmin(c.x - 20, c.y - 10), tmax(c.x + 20, c.y + 10);
    if (value) {
        draw->AddRectFilled(tmin, tmax, im_col(disabled ? p.text_hint : p.accent_strong), 10.0f);
    } else {
        outline_inside(draw, tmin, tmax, im_col(disabled ? p.text_hint : p.text_secondary), 10.0f);
    }
    // The knob's centre travels from 10 to 30 points inside the 40-point track; t = 0.875 puts it
    // at 27.5.
    const float kx = (tmin.x + 10) + (tmax.x - tmin.x - 20) * t;
    const Rgba knob = value ? p.on_accent : disabled ? p.text_hint : p.text_secondary;
    draw->AddCircleFilled(ImVec2(kx, c.y), hit.hovered ? 6.0f : 5.0f, im_col(knob));
    return r;
}

// Returns an index only in the frame where a segment other than `selected` is pressed. The choice
// is not stored here: the caller must pass the new index in the next frame.
std::optional<int> segmented_choice(const Theme& theme, std::string_view id_text,
                                    std::span<const std::string_view> options, int selected) {
    const Palette& p = *theme.palette;
    ImFont* font = text_font(theme.fonts, 13);
    ImFont* bold = semibold_font(theme.fonts, 13);
    // The 2-point margins at the left and right of the segments.
    float total = 4;
    // Texts of 20 and 60 points give segments of 52 and 84 and a track of 140. This sum must match
    // the widths in the loop below, or the segments would not fill the track.
    for (std::string_view o : options) total += std::max(measure_text(font, 13, o).x + 24, 52.0f);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Returns before PushID, so the id stack stays balanced.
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
        // Measured in the regular face even when selected, so the segments do not shift as the
        // bold one moves.
        const float w = std::max(measure_text(font, 13, o).x + 24, 52.0f);
        Hit seg;
        seg.bb = ImRect(ImVec2(x, track.Min.y + 2), ImVec2(x + w, track.Max.y - 2));
        x += w;
        // The index joins the id, so two options with the same text are still two buttons.
        ImGui::PushID(i);
        const ImGuiID seg_id = ImGui::GetID(o.data(), o.data() + o.size());
        ImGui::PopID();
        // Each segment is a button of its own, for the pointer and for the keyboard alike.
        if (visible) {
            // Without ItemSize: the track has already taken the room, and the segments only lie on
            // top of it.
            ImGui::ItemAdd(seg.bb, seg_id);
            seg.pressed = ImGui::ButtonBehavior(seg.bb, seg_id, &seg.hovered, &seg.held);
        }
        take_part_in_focus(theme, seg_id, seg, Focusable{{}, ImVec2(0, 0), 5.0f});
        const bool is_selected = i == selected;
        if (seg.pressed && !is_selected) chosen = i;
        // Placed after the focus step, so hidden segments are still registered and can be chosen
        // by keyboard.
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

// Pushes and pops must stay paired, or the font, colour or wrapping would leak into what is drawn
// next. The font comes before text_unformatted, which reports characters for the current font.
// Wrap position 0 means the right edge of the window's content.
void wrapped_label(ImFont* font, Rgba colour, std::string_view text) {
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(colour));
    ImGui::PushTextWrapPos(0.0f);
    text_unformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void strong_label(const Theme& theme, std::string_view text) {
    wrapped_label(semibold_font(theme.fonts, 18), theme.palette->text, text);
}

void weak_label(const Theme& theme, std::string_view text) {
    wrapped_label(text_font(theme.fonts, 14), theme.palette->text_secondary, text);
}

void hint_text(const Theme& theme, std::string_view text) {
    wrapped_label(text_font(theme.fonts, 12), theme.palette->text_secondary, text);
}

// Returns true when the close button is pressed by pointer or keyboard; the caller does the
// closing. Dragging the rest of the bar only raises a request that the host picks up after the
// frame.
bool draw_page_header(const Theme& theme, std::string_view title) {
    const Palette& p = *theme.palette;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bar(pos, ImVec2(pos.x + width, pos.y + 44));
    // The right 46 points of the bar. The bar's own rectangle lies under it as well, which is why
    // the order of sensing matters.
    const ImRect close(ImVec2(bar.Max.x - 46, bar.Min.y), bar.Max);

    // The close button first, so that it owns its clicks; the bar senses the rest.
    ImGui::ItemSize(ImVec2(width, 44));
    const ImGuiID close_id = ImGui::GetID("##page-header-close");
    bool close_hovered = false, close_held = false;
    ImGui::ItemAdd(close, close_id);
    keep_clear_of_tooltips(close.Min, close.Max);
    bool clicked = ImGui::ButtonBehavior(close, close_id, &close_hovered, &close_held);
    // A Hit just for the keyboard: its press is joined with the pointer's below. The bar itself
    // takes no part in focus.
    Hit close_hit;
    close_hit.bb = close;
    take_part_in_focus(theme, close_id, close_hit, Focusable{{}, ImVec2(0, 0), 0.0f});
    clicked = clicked || close_hit.pressed;
    const ImGuiID bar_id = ImGui::GetID("##page-header");
    ImGui::ItemAdd(bar, bar_id);
    bool bar_hovered = false, bar_held = false;
    // The return value is not needed: the bar goes active as soon as the mouse button goes down,
    // and `bar_held` then tells whether it is still held.
    ImGui::ButtonBehavior(bar, bar_id, &bar_hovered, &bar_held, ImGuiButtonFlags_PressedOnClick);
    // The pointer must travel 2 points first, so a plain click on the header does not start moving
    // the window.
    if (bar_held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
        ask_window_drag();
        // Gives up the active id, so the bar is no longer held in the next frame and one drag is
        // asked for only once.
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

void draw_popup_shadow(ImDrawList* draw, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, Rgba shadow,
                       float rounding) {
    constexpr int kSteps = 6;
    const ImVec4 c = im_vec4(shadow);
    // Each of the six layers carries a sixth of the alpha: a shadow of 0.3 becomes layers of 0.05
    // that build up where they overlap.
    const ImU32 layer = ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w / kSteps));
    // The shadow reaches beyond the popup, whose own clip rectangle would cut it off.
    draw->PushClipRectFullScreen();
    for (int i = kSteps; i >= 1; --i) {
        // From the widest layer to the narrowest: with a blur of 16, the spread falls from 8 to
        // about 1.3. The rim is covered by one layer and the middle by all six, which makes the
        // soft edge.
        const float spread = blur * 0.5f * static_cast<float>(i) / kSteps;
        draw->AddRectFilled(ImVec2(min.x + offset.x - spread, min.y + offset.y - spread),
                            ImVec2(max.x + offset.x + spread, max.y + offset.y + spread), layer, rounding + spread);
    }
    draw->PopClipRect();
}

void paint_small_popup_frame(ImDrawList* draw, ImVec2 min, ImVec2 max, const Palette& palette) {
    // Painted first, so the fill covers the part of the shadow that lies under the popup.
    draw_popup_shadow(draw, min, max, ImVec2(0, 4), 16, palette.shadow, kSmallPopupRounding);
    // A window clips its drawing half its padding inside its edges: the frame is the edge itself.
    draw->PushClipRect(min, max, false);
    draw->AddRectFilled(min, max, im_col(palette.window_bg), kSmallPopupRounding);
    draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), im_col(palette.border),
                  kSmallPopupRounding);
    draw->PopClipRect();
}

namespace {

// Strict comparisons: boxes that only share an edge, such as 0 to 10 and 10 to 20, do not overlap.
bool boxes_overlap(const ScreenBox& a, const ScreenBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Adds up the overlap with each box on its own, so a spot under two boxes counts twice. That is
// fine for comparing places: 0 still means that nothing is covered.
float covered_area(const ScreenBox& box, std::span<const ScreenBox> boxes) {
    float area = 0;
    for (const ScreenBox& b : boxes) {
        const float w = std::min(box.max.x, b.max.x) - std::max(box.min.x, b.min.x);
        const float h = std::min(box.max.y, b.max.y) - std::max(box.min.y, b.min.y);
        if (w > 0 && h > 0) area += w * h;
    }
    return area;
}

// Where a tooltip goes when it fits beside the anchor on no side.
ImVec2 tooltip_fallback(ImVec2 anchor_min, ImVec2 anchor_max, ImVec2 size, float x, float top, float bottom) {
    const float below = anchor_max.y + kTooltipGap;
    const float above = anchor_min.y - kTooltipGap - size.y;
    // Takes the side with more room, below on a tie. With bounds from 4 to 596 and an anchor from
    // 100 to 500, both sides have 96, so it goes below.
    float y = bottom - anchor_max.y >= anchor_min.y - top ? below : above;
    // Moved back inside even if that lies over the anchor. The top is applied last, so a tooltip
    // taller than the room keeps its first lines in view.
    y = std::max(std::min(y, bottom - size.y), top);
    return ImVec2(x, y);
}

}  // namespace

// Tries a limited set of places instead of every point: each side's first place, plus those where
// the tooltip just touches the edge of a box in the way, since the nearest free place lies against
// such an edge. Every combination of these x and y values that passes the side's limits is scored
// by `consider`. The work grows with the square of the number of boxes, each place being checked
// against all boxes.
ImVec2 tooltip_position(ImVec2 anchor_min, ImVec2 anchor_max, ImVec2 size, ImVec2 bounds_min, ImVec2 bounds_max,
                        std::span<const ScreenBox> keep_clear) {
    const float left = bounds_min.x + kTooltipEdge;
    const float right = bounds_max.x - kTooltipEdge;
    const float top = bounds_min.y + kTooltipEdge;
    const float bottom = bounds_max.y - kTooltipEdge;
    const ScreenBox anchor{anchor_min, anchor_max};
    // A box wider (taller) than the room keeps its left (top) edge.
    const auto inside_x = [&](float x) { return std::max(std::min(x, right - size.x), left); };
    const auto inside_y = [&](float y) { return std::max(std::min(y, bottom - size.y), top); };

    // What the anchor overlaps is the anchor itself or holds it: no place beside it avoids that.
    std::vector<ScreenBox> others;
    for (const ScreenBox& b : keep_clear) {
        if (boxes_overlap(b, anchor)) continue;
        others.push_back({ImVec2(b.min.x - kTooltipClearance, b.min.y - kTooltipClearance),
                          ImVec2(b.max.x + kTooltipClearance, b.max.y + kTooltipClearance)});
    }

    // Centred on the anchor, then pushed inside: for an anchor from 100 to 140 and a width of 80,
    // x is 80; for an anchor from 0 to 40 it would be -20 and becomes the left limit.
    const float centred_x = inside_x((anchor_min.x + anchor_max.x - size.x) * 0.5f);
    const float centred_y = inside_y((anchor_min.y + anchor_max.y - size.y) * 0.5f);
    bool found = false;
    ImVec2 best(0, 0);
    float best_covered = 0, best_cost = 0;
    // Keeps the best place so far: less covered area always wins, and the cost decides only
    // between equal areas. On a full tie the earlier place stays, so the order of the sides
    // matters.
    const auto consider = [&](ImVec2 at, float cost) {
        const ScreenBox box{at, ImVec2(at.x + size.x, at.y + size.y)};
        const float covered = covered_area(box, others);
        if (found && (covered > best_covered || (covered == best_covered && cost >= best_cost))) return;
        found = true;
        best = at;
        best_covered = covered;
        best_cost = cost;
    };

    enum Side { Below, Above, Right, Left };
    for (const Side side : {Below, Above, Right, Left}) {
        // 0 below, 24 above, 48 right, 72 left. Sliding 20 points along the lower side beats the
        // first place above, sliding 30 does not.
        const float penalty = kTooltipSidePenalty * static_cast<float>(side);
        if (side == Below || side == Above) {
            const float first_y = side == Below ? anchor_max.y + kTooltipGap : anchor_min.y - kTooltipGap - size.y;
            // When even the first place does not fit, the whole side is left out. When it does
            // fit, it passes all the checks below, so each side that gets past this line offers at
            // least one place.
            if (first_y < top || first_y + size.y > bottom) continue;
            std::vector<float> xs{centred_x};
            std::vector<float> ys{first_y};
            for (const ScreenBox& b : others) {
                // Right edge against the box's left, then left edge against its right. Pushing
                // these inside may move them back over the box; `consider` sees that in the
                // covered area.
                xs.push_back(inside_x(b.min.x - size.x));
                xs.push_back(inside_x(b.max.x));
                ys.push_back(side == Below ? b.max.y : b.min.y - size.y);
            }
            for (const float y : ys) {
                // Further out only, and still inside.
                if ((side == Below ? y < first_y : y > first_y) || y < top || y + size.y > bottom) continue;
                for (const float x : xs) {
                    // Still beside the anchor, unless it is wider than the room.
                    if (x != centred_x && (x >= anchor_max.x || x + size.x <= anchor_min.x)) continue;
                    // The way moved along the side and the way moved out count alike, on top of
                    // the side's penalty.
                    consider(ImVec2(x, y), penalty + std::fabs(x - centred_x) + std::fabs(y - first_y));
                }
            }
        } else {
            // The same search turned by a quarter: here x moves further out, and y slides along
            // the anchor.
            const float first_x = side == Right ? anchor_max.x + kTooltipGap : anchor_min.x - kTooltipGap - size.x;
            if (first_x < left || first_x + size.x > right) continue;
            std::vector<float> xs{first_x};
            std::vector<float> ys{centred_y};
            for (const ScreenBox& b : others) {
                xs.push_back(side == Right ? b.max.x : b.min.x - size.x);
                ys.push_back(inside_y(b.min.y - size.y));
                ys.push_back(inside_y(b.max.y));
            }
            for (const float x : xs) {
                if ((side == Right ? x < first_x : x > first_x) || x < left || x + size.x > right) continue;
                for (const float y : ys) {
                    // A place that slid past the anchor's top or bottom no longer points at it.
                    // The centred one is exempt, since the bounds may have pushed it there.
                    if (y != centred_y && (y >= anchor_max.y || y + size.y <= anchor_min.y)) continue;
                    consider(ImVec2(x, y), penalty + std::fabs(x - first_x) + std::fabs(y - centred_y));
                }
            }
        }
    }
    // Reached with nothing found only when all four sides were left out.
    if (!found) best = tooltip_fallback(anchor_min, anchor_max, size, centred_x, top, bottom);
    // Whole points, so the frame's 1-point outline and the text are not smeared between pixels by
    // a fractional origin.
    return ImVec2(std::floor(best.x + 0.5f), std::floor(best.y + 0.5f));
}

void keep_clear_of_tooltips(ImVec2 min, ImVec2 max) {
    // Only what shows: a widget scrolled out of view hides nothing.
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    // Cuts the rectangle to the window's clip rectangle; a row half scrolled out registers only
    // its visible half, and one fully outside ends up empty and is dropped below.
    const ImVec2 a(std::max(min.x, clip.Min.x), std::max(min.y, clip.Min.y));
    const ImVec2 b(std::min(max.x, clip.Max.x), std::min(max.y, clip.Max.y));
    if (b.x <= a.x || b.y <= a.y) return;
    clear_areas().now.push_back({a, b});
}

void set_tooltip_bounds(ImVec2 min, ImVec2 max) { g_tooltip_bounds = TooltipBounds{ImGui::GetCurrentContext(), min, max}; }

// Measures the text, picks the place and paints, all in the same call, so the size handed to ImGui
// is exact from the first frame on. It must run inside a frame, since it opens a tooltip window of
// its own.
void show_tooltip(const Theme& theme, std::string_view text, ImVec2 anchor_min, ImVec2 anchor_max) {
    if (text.empty()) return;
    const Palette& p = *theme.palette;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImVec2 bounds_min = viewport->Pos;
    ImVec2 bounds_max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    // Bounds set for another context do not apply here. Those that do can only narrow the
    // display's area, never widen it.
    if (g_tooltip_bounds.context == ImGui::GetCurrentContext()) {
        bounds_min = ImVec2(std::max(bounds_min.x, g_tooltip_bounds.min.x), std::max(bounds_min.y, g_tooltip_bounds.min.y));
        bounds_max = ImVec2(std::min(bounds_max.x, g_tooltip_bounds.max.x), std::min(bounds_max.y, g_tooltip_bounds.max.y));
    }
    ImFont* font = text_font(theme.fonts, kTooltipTextSize);
    // Reported before it is measured, for the same reason as in measure_wrapped_text: this
    // function calls CalcTextSizeA directly.
    note_text(font, text);
    // Takes off the edge distance and the inner margin on both sides, 20 points in all: bounds 300
    // wide leave 280, while 800 leave 780 and the 360 limit applies.
    const float room = bounds_max.x - bounds_min.x - 2 * (kTooltipEdge + kSmallPopupMargin);
    // At least 40, so very narrow or empty bounds never give a wrap width of 0 or less, which
    // would turn wrapping off or break it.
    const float wrap = std::max(std::min(kTooltipMaxWidth, room), 40.0f);
    const ImVec2 text_size = font->CalcTextSizeA(kTooltipTextSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
    // Rounded up before the margins are added: a text 101.3 wide gives a window of 102 + 12 = 114,
    // and its last glyph is not clipped.
    const ImVec2 size(std::ceil(text_size.x) + 2 * kSmallPopupMargin, std::ceil(text_size.y) + 2 * kSmallPopupMargin);
    const ClearAreas& areas = clear_areas();
    // Both frames together: last frame's list stands in for widgets not drawn yet in this one. A
    // copy, so the registered areas stay untouched.
    std::vector<ScreenBox> keep_clear = areas.before;
    keep_clear.insert(keep_clear.end(), areas.now.begin(), areas.now.end());
    const ImVec2 pos = tooltip_position(anchor_min, anchor_max, size, bounds_min, bounds_max, keep_clear);

    // The views push zero window padding around their content: the tooltip sets its own look.
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kSmallPopupMargin, kSmallPopupMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kSmallPopupRounding);
    // ImGui's own border is off because paint_small_popup_frame draws one; the two would lie on
    // top of each other.
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
    // A later tooltip of the same frame (the pointer's, after the keyboard's) replaces an earlier.
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_NoBackground);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    paint_small_popup_frame(draw, pos, ImVec2(pos.x + size.x, pos.y + size.y), p);
    draw->AddText(font, kTooltipTextSize, ImVec2(pos.x + kSmallPopupMargin, pos.y + kSmallPopupMargin), im_col(p.text),
                  text.data(), text.data() + text.size(), wrap);
    // The text was painted straight into the draw list, which takes no room; this tells the
    // window's layout how large its content is.
    ImGui::Dummy(text_size);
    ImGui::EndTooltip();
    // Matches the three PushStyleVar calls above; the count must follow if one is added.
    ImGui::PopStyleVar(3);
}

// Keeps the soonest request of the frame: 200 and then 50 leaves 50, and a later 500 changes
// nothing. A negative stored value means that nobody has asked yet.
void ask_repaint_after(int ms) {
    // A negative wait would read as no request at all, so it becomes 0, at once.
    ms = std::max(ms, 0);
    if (g_requests.repaint_after_ms < 0 || ms < g_requests.repaint_after_ms) g_requests.repaint_after_ms = ms;
}

void ask_window_drag() { g_requests.start_window_drag = true; }

// Hands out the collected requests and resets them, so each is acted on once. A second call before
// the next frame gets the defaults.
FrameRequests take_frame_requests() {
    FrameRequests r = g_requests;
    g_requests = FrameRequests{};
    return r;
}

}  // namespace tavrin::gui
