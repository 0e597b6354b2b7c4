#include "gui/widgets/tooltips.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include <imgui_internal.h>

#include "gui/theme/glyph_sink.hpp"
#include "gui/theme/styles.hpp"

namespace tavrin::gui {
namespace {

// GUI thread only: the tooltip bounds the host set, for the context it set them in.
struct TooltipBounds {
    ImGuiContext* context = nullptr;
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
    bool bounded = false;  // min..max were set for the context
    bool held = false;
};
TooltipBounds g_tooltip_bounds;

// GUI thread only: what tooltips keep clear of, per context (one per OS window), as registered in
// the current frame and in the one before.
struct ClearAreas {
    ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<ScreenBox> now;
    std::vector<ScreenBox> before;
};
std::array<ClearAreas, 4> g_clear_areas;
std::size_t g_clear_areas_next = 0;  // the slot a new context takes when all are in use

constexpr float kTooltipTextSize = 13.0f;
constexpr float kTooltipMaxWidth = 360.0f;
constexpr float kTooltipEdge = 4.0f;  // from the bounds' edges
constexpr float kTooltipGap = 6.0f;   // from the widget
constexpr float kTooltipClearance = 2.0f;  // from what it keeps clear of
// A side further down the order counts as this much further away: a tooltip moves a little along
// its side before it goes to the next one.
constexpr float kTooltipSidePenalty = 24.0f;

ClearAreas& clear_areas() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    ClearAreas* slot = nullptr;
    for (ClearAreas& a : g_clear_areas) {
        if (a.context == context) slot = &a;
    }
    if (slot == nullptr) {
        slot = &g_clear_areas[g_clear_areas_next];
        g_clear_areas_next = (g_clear_areas_next + 1) % g_clear_areas.size();
        *slot = ClearAreas{};
        slot->context = context;
    }
    const int frame = ImGui::GetFrameCount();
    if (slot->frame != frame) {
        // Only the frame right before counts: a context made anew at the same address starts empty.
        if (slot->frame + 1 == frame) {
            slot->before = std::move(slot->now);
        } else {
            slot->before.clear();
        }
        slot->now.clear();
        slot->frame = frame;
    }
    return *slot;
}

bool boxes_overlap(const ScreenBox& a, const ScreenBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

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
    float y = bottom - anchor_max.y >= anchor_min.y - top ? below : above;
    y = std::max(std::min(y, bottom - size.y), top);
    return ImVec2(x, y);
}

}  // namespace

void draw_popup_shadow(ImDrawList* draw, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, Rgba shadow,
                       float rounding) {
    constexpr int kSteps = 6;
    const ImVec4 c = im_vec4(shadow);
    const ImU32 layer = ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w / kSteps));
    draw->PushClipRectFullScreen();
    for (int i = kSteps; i >= 1; --i) {
        const float spread = blur * 0.5f * static_cast<float>(i) / kSteps;
        draw->AddRectFilled(ImVec2(min.x + offset.x - spread, min.y + offset.y - spread),
                            ImVec2(max.x + offset.x + spread, max.y + offset.y + spread), layer, rounding + spread);
    }
    draw->PopClipRect();
}

void paint_small_popup_frame(ImDrawList* draw, ImVec2 min, ImVec2 max, const Palette& palette) {
    draw_popup_shadow(draw, min, max, ImVec2(0, 4), 16, palette.shadow, kSmallPopupRounding);
    // A window clips its drawing half its padding inside its edges: the frame is the edge itself.
    draw->PushClipRect(min, max, false);
    draw->AddRectFilled(min, max, im_col(palette.window_bg), kSmallPopupRounding);
    draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), im_col(palette.border),
                  kSmallPopupRounding);
    draw->PopClipRect();
}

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

    const float centred_x = inside_x((anchor_min.x + anchor_max.x - size.x) * 0.5f);
    const float centred_y = inside_y((anchor_min.y + anchor_max.y - size.y) * 0.5f);
    bool found = false;
    ImVec2 best(0, 0);
    float best_covered = 0, best_cost = 0;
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
        const float penalty = kTooltipSidePenalty * static_cast<float>(side);
        if (side == Below || side == Above) {
            const float first_y = side == Below ? anchor_max.y + kTooltipGap : anchor_min.y - kTooltipGap - size.y;
            if (first_y < top || first_y + size.y > bottom) continue;
            std::vector<float> xs{centred_x};
            std::vector<float> ys{first_y};
            for (const ScreenBox& b : others) {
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
                    consider(ImVec2(x, y), penalty + std::fabs(x - centred_x) + std::fabs(y - first_y));
                }
            }
        } else {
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
                    if (y != centred_y && (y >= anchor_max.y || y + size.y <= anchor_min.y)) continue;
                    consider(ImVec2(x, y), penalty + std::fabs(x - first_x) + std::fabs(y - centred_y));
                }
            }
        }
    }
    if (!found) best = tooltip_fallback(anchor_min, anchor_max, size, centred_x, top, bottom);
    return ImVec2(std::floor(best.x + 0.5f), std::floor(best.y + 0.5f));
}

void keep_clear_of_tooltips(ImVec2 min, ImVec2 max) {
    // Only what shows: a widget scrolled out of view hides nothing.
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    const ImVec2 a(std::max(min.x, clip.Min.x), std::max(min.y, clip.Min.y));
    const ImVec2 b(std::min(max.x, clip.Max.x), std::min(max.y, clip.Max.y));
    if (b.x <= a.x || b.y <= a.y) return;
    clear_areas().now.push_back({a, b});
}

void set_tooltip_bounds(ImVec2 min, ImVec2 max) {
    g_tooltip_bounds = TooltipBounds{ImGui::GetCurrentContext(), min, max, true, false};
}

void hold_tooltips(bool held) {
    if (g_tooltip_bounds.context != ImGui::GetCurrentContext()) g_tooltip_bounds = TooltipBounds{ImGui::GetCurrentContext()};
    g_tooltip_bounds.held = held;
}

void show_tooltip(const Theme& theme, std::string_view text, ImVec2 anchor_min, ImVec2 anchor_max) {
    if (text.empty()) return;
    const bool own_context = g_tooltip_bounds.context == ImGui::GetCurrentContext();
    if (own_context && g_tooltip_bounds.held) return;
    const Palette& p = *theme.palette;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImVec2 bounds_min = viewport->Pos;
    ImVec2 bounds_max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    if (own_context && g_tooltip_bounds.bounded) {
        bounds_min = ImVec2(std::max(bounds_min.x, g_tooltip_bounds.min.x), std::max(bounds_min.y, g_tooltip_bounds.min.y));
        bounds_max = ImVec2(std::min(bounds_max.x, g_tooltip_bounds.max.x), std::min(bounds_max.y, g_tooltip_bounds.max.y));
    }
    ImFont* font = text_font(theme.fonts, kTooltipTextSize);
    note_text(font, text);
    const float room = bounds_max.x - bounds_min.x - 2 * (kTooltipEdge + kSmallPopupMargin);
    const float wrap = std::max(std::min(kTooltipMaxWidth, room), 40.0f);
    const ImVec2 text_size = font->CalcTextSizeA(kTooltipTextSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
    const ImVec2 size(std::ceil(text_size.x) + 2 * kSmallPopupMargin, std::ceil(text_size.y) + 2 * kSmallPopupMargin);
    const ClearAreas& areas = clear_areas();
    std::vector<ScreenBox> keep_clear = areas.before;
    keep_clear.insert(keep_clear.end(), areas.now.begin(), areas.now.end());
    const ImVec2 pos = tooltip_position(anchor_min, anchor_max, size, bounds_min, bounds_max, keep_clear);

    // The views push zero window padding around their content: the tooltip sets its own look.
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kSmallPopupMargin, kSmallPopupMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kSmallPopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
    // A later tooltip of the same frame (the pointer's, after the keyboard's) replaces an earlier.
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_NoBackground);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    paint_small_popup_frame(draw, pos, ImVec2(pos.x + size.x, pos.y + size.y), p);
    draw->AddText(font, kTooltipTextSize, ImVec2(pos.x + kSmallPopupMargin, pos.y + kSmallPopupMargin), im_col(p.text),
                  text.data(), text.data() + text.size(), wrap);
    ImGui::Dummy(text_size);
    ImGui::EndTooltip();
    ImGui::PopStyleVar(3);
}

}  // namespace tavrin::gui
