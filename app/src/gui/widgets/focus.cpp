#include "gui/widgets/focus.hpp"

#include <algorithm>
#include <utility>

#include <imgui_internal.h>

#include "gui/theme/styles.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/tooltips.hpp"

namespace tavrin::gui {

namespace {

float centre_y(const FocusEntry& e) { return (e.min.y + e.max.y) * 0.5f; }

bool contains(const std::vector<FocusEntry>& entries, ImGuiID id) {
    return id != 0 && std::any_of(entries.begin(), entries.end(), [id](const FocusEntry& e) { return e.id == id; });
}

// A focused entry that Space and Enter click: a widget, not a text field.
bool clickable_focus(const std::vector<FocusEntry>& entries, ImGuiID id) {
    return id != 0 &&
           std::any_of(entries.begin(), entries.end(), [id](const FocusEntry& e) { return e.id == id && !e.text_field; });
}

// The popup the current window belongs to, or 0 for the page.
ImGuiID current_layer() {
    const ImGuiWindow* root = ImGui::GetCurrentWindow()->RootWindow;
    return root != nullptr && (root->Flags & ImGuiWindowFlags_Popup) != 0 ? root->ID : 0;
}

bool plain_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    return !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
}

// The key's press, taken from the widgets when it is there.
bool take_press(int vk, bool repeat) {
    if (!key_pressed(vk, repeat)) return false;
    take_key(vk);
    return true;
}

// Where the focus goes when it enters a layer: its initial entry, else its first.
ImGuiID entry_point(const std::vector<FocusEntry>& order) {
    for (const FocusEntry& e : order) {
        if (e.initial) return e.id;
    }
    return order.empty() ? 0 : order.front().id;
}

// A widget under the pointer showed its tooltip in this frame.
bool tooltip_shown() {
    for (const ImGuiWindow* w : GImGui->Windows) {
        if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) return true;
    }
    return false;
}

void paint_ring(const FocusEntry& e, const Palette& palette) {
    if (e.window == nullptr) return;
    // Just outside the widget, kept inside what the widget's area shows (a button at the
    // window's edge gets its ring inside).
    const ImVec2 clip_min(e.clip.x, e.clip.y), clip_max(e.clip.z, e.clip.w);
    constexpr float kOut = 2.0f, kThickness = 2.0f;
    ImVec2 a(e.ring_min.x - kOut, e.ring_min.y - kOut), b(e.ring_max.x + kOut, e.ring_max.y + kOut);
    a = ImVec2(std::max(a.x, clip_min.x + kThickness * 0.5f), std::max(a.y, clip_min.y + kThickness * 0.5f));
    b = ImVec2(std::min(b.x, clip_max.x - kThickness * 0.5f), std::min(b.y, clip_max.y - kThickness * 0.5f));
    if (b.x <= a.x || b.y <= a.y) return;
    ImDrawList* draw = e.window->DrawList;
    draw->PushClipRect(clip_min, clip_max, false);
    draw->AddRect(a, b, im_col(palette.text), e.ring_radius + kOut, 0, kThickness);
    draw->PopClipRect();
}

}  // namespace

void reset_focus(KeyFocus& focus) {
    const int owner = focus.owner;
    focus = KeyFocus{};
    focus.owner = owner;
}

FocusFrame::FocusFrame(const Theme& theme, int owner) : theme_(theme) {
    if (theme_.focus == nullptr) return;
    KeyFocus& f = *theme_.focus;
    if (f.owner != owner) {
        reset_focus(f);
        f.owner = owner;
    }
    f.drawn.clear();
    f.activate = 0;
    f.prefer_next = false;
    // The pointer at work hides the ring; what it presses becomes the next Tab's start.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right)) f.ring = false;
    if (!plain_keys()) return;

    int move = 0;
    if (take_press(kVkTab, true)) {
        move = ImGui::GetIO().KeyShift ? -1 : 1;
    } else if (f.layer != 0 && take_press(kVkDown, true)) {
        move = 1;  // a popup's entries also go by arrows, as menus do
    } else if (f.layer != 0 && take_press(kVkUp, true)) {
        move = -1;
    }
    if (move != 0 && f.order.empty()) {
        f.pending_move = move;
        return;
    }
    if (move != 0) {
        if (!contains(f.order, f.focused) && move > 0 && f.layer != 0) {
            f.focused = entry_point(f.order);
        } else {
            f.focused = focus_step(f.order, f.focused, f.last_seen, move < 0);
        }
        f.ring = f.focused != 0;
        f.scroll = f.ring;
        return;
    }
    if (f.ring && clickable_focus(f.order, f.focused)) {
        // Both are looked at, so that neither reaches the page as well.
        const bool space = take_press(kVkSpace, false);
        const bool enter = take_press(kVkReturn, false);
        if (space || enter) f.activate = f.focused;
    }
}

FocusFrame::~FocusFrame() {
    if (theme_.focus == nullptr) return;
    KeyFocus& f = *theme_.focus;
    // The newest popup with entries is where Tab moves from now on.
    ImGuiID layer = 0;
    for (const FocusEntry& e : f.drawn) {
        if (e.layer != 0) layer = e.layer;
    }
    std::vector<FocusEntry> mine;
    for (const FocusEntry& e : f.drawn) {
        if (e.layer == layer) mine.push_back(e);
    }
    f.order = reading_order(std::move(mine));
    if (layer != f.layer) {
        if (layer != 0) {
            // A popup opened: it takes the focus when the keyboard opened it.
            f.return_to = f.focused;
            if (f.ring) f.focused = entry_point(f.order);
        } else {
            f.focused = std::exchange(f.return_to, 0);
        }
        f.layer = layer;
        f.last_seen.reset();
    }
    if (const int move = std::exchange(f.pending_move, 0); move != 0) {
        f.focused = focus_step(f.order, f.focused, f.last_seen, move < 0);
        f.ring = f.focused != 0;
        f.scroll = f.ring;
    }
    const FocusEntry* focused = nullptr;
    for (const FocusEntry& e : f.order) {
        if (e.id == f.focused) focused = &e;
    }
    if (focused != nullptr) f.last_seen = *focused;
    if (focused == nullptr || !f.ring || focused->text_field) return;
    paint_ring(*focused, *theme_.palette);
    // The hover text of a widget reached by keyboard, unless the pointer shows one already; only
    // while some of the widget shows (a page scrolled since may have taken it out of view), and
    // beside what shows of it.
    const ImVec2 shown_min(std::max(focused->min.x, focused->clip.x), std::max(focused->min.y, focused->clip.y));
    const ImVec2 shown_max(std::min(focused->max.x, focused->clip.z), std::min(focused->max.y, focused->clip.w));
    const bool in_view = shown_min.x < shown_max.x && shown_min.y < shown_max.y;
    if (!focused->hover_text.empty() && in_view && !tooltip_shown()) {
        show_tooltip(theme_, focused->hover_text, shown_min, shown_max);
    }
}

FocusHit focus_item(KeyFocus* focus, ImGuiID id, ImVec2 min, ImVec2 max, ImVec2 ring_min, ImVec2 ring_max,
                    float ring_radius, std::string_view hover_text) {
    if (focus == nullptr || id == 0) return {};
    KeyFocus& f = *focus;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    FocusEntry e;
    e.id = id;
    e.min = min;
    e.max = max;
    e.layer = current_layer();
    e.initial = std::exchange(f.prefer_next, false);
    e.window = window;
    const ImVec2 clip_min = window->DrawList->GetClipRectMin();
    const ImVec2 clip_max = window->DrawList->GetClipRectMax();
    e.clip = ImVec4(clip_min.x, clip_min.y, clip_max.x, clip_max.y);
    e.ring_min = ring_min;
    e.ring_max = ring_max;
    e.ring_radius = ring_radius;
    e.hover_text = std::string(hover_text);
    f.drawn.push_back(std::move(e));
    // A press of the pointer on it: the next Tab goes on from here.
    if (ImGui::GetActiveID() == id && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) f.focused = id;
    if (id == f.focused && f.scroll) {
        f.scroll = false;
        // A little room around it, so that its ring shows too.
        ImGui::ScrollToRect(window, ImRect(ImVec2(min.x, min.y - 8), ImVec2(max.x, max.y + 8)),
                            ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
        ask_repaint_after(0);
    }
    return FocusHit{f.ring && id == f.focused, f.activate == id};
}

FocusHit focus_text_field(KeyFocus* focus, ImGuiID id, ImVec2 min, ImVec2 max) {
    if (focus == nullptr || id == 0) return {true, false};
    KeyFocus& f = *focus;
    // Typing into it (after a click, or as the page opened) puts the focus there.
    if (ImGui::GetActiveID() == id && !f.ring) f.focused = id;
    const FocusHit hit = focus_item(focus, id, min, max, min, max, 0, {});
    f.drawn.back().text_field = true;
    const bool elsewhere = f.ring && f.focused != 0 && f.focused != id && contains(f.order, f.focused);
    return FocusHit{!elsewhere, hit.activated};
}

void focus_prefer_next(KeyFocus* focus) {
    if (focus != nullptr) focus->prefer_next = true;
}

std::vector<FocusEntry> reading_order(std::vector<FocusEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FocusEntry& a, const FocusEntry& b) { return centre_y(a) < centre_y(b); });
    std::vector<FocusEntry> out;
    out.reserve(entries.size());
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FocusEntry& first = entries[line_start];
        const float mid = centre_y(entries[i]);
        if (i > line_start && (mid < first.min.y || mid > first.max.y)) {
            std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(line_start),
                             entries.begin() + static_cast<std::ptrdiff_t>(i),
                             [](const FocusEntry& a, const FocusEntry& b) { return a.min.x < b.min.x; });
            line_start = i;
        }
    }
    std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(line_start), entries.end(),
                     [](const FocusEntry& a, const FocusEntry& b) { return a.min.x < b.min.x; });
    return entries;
}

ImGuiID focus_step(const std::vector<FocusEntry>& order, ImGuiID current, const std::optional<FocusEntry>& last_seen,
                   bool backwards) {
    if (order.empty()) return 0;
    const std::size_t n = order.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (order[i].id != current || current == 0) continue;
        return order[backwards ? (i + n - 1) % n : (i + 1) % n].id;
    }
    if (last_seen) {
        // The focused widget went away: go on from where it stood.
        std::vector<FocusEntry> with_place = order;
        FocusEntry place = *last_seen;
        place.id = 0;
        with_place.push_back(place);
        with_place = reading_order(std::move(with_place));
        const std::size_t m = with_place.size();
        for (std::size_t i = 0; i < m; ++i) {
            if (with_place[i].id == 0) return with_place[backwards ? (i + m - 1) % m : (i + 1) % m].id;
        }
    }
    return backwards ? order.back().id : order.front().id;
}

}  // namespace tavrin::gui
