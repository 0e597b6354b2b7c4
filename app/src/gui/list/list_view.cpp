// The history list's frame: keys first, then the search bar, the rows, the footer, the item menu,
// and last the action.
#include "gui/list/list_view.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "gui/list/list_draw.hpp"
#include "gui/list/list_model.hpp"
#include "gui/theme/glyph_sink.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/tooltips.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

namespace {

constexpr float kFooterHeight = 33.0f;
constexpr float kFooterButtonGap = 12.0f;
constexpr float kSearchHeight = 32.0f;
constexpr std::string_view kSearchHint = "Search the history";
constexpr std::string_view kSettingsHover = "Settings (Ctrl+,)";

// The keys the list and its menu look at; Down and Up auto-repeat.
KeyFrame read_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    KeyFrame keys;
    keys.ctrl = io.KeyCtrl;
    keys.alt = io.KeyAlt;
    keys.shift = io.KeyShift;
    for (int vk : {kVkDown, kVkUp}) {
        if (key_pressed(vk, true)) keys.pressed.push_back(vk);
    }
    for (int vk : {kVkHome, kVkEnd, kVkReturn, int('P'), kVkDelete, kVkEscape, kVkOemComma, kVkApps, kVkF10,
                   kVkSpace}) {
        if (key_pressed(vk)) keys.pressed.push_back(vk);
    }
    for (int n = 1; n <= 9; ++n) {
        if (key_pressed(kVk0 + n)) keys.pressed.push_back(kVk0 + n);
    }
    return keys;
}

void take_keys(const std::vector<int>& taken) {
    for (int vk : taken) take_key(vk);
}

int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// The search field and the settings button; true when the text changed. `theme` carries the
// window's keyboard focus, which Tab moves between the two.
bool draw_search_bar(ListState& state, const Theme& theme, ImGuiID search_id, bool keep_focus, float bar_width,
                     std::optional<ListAction>& action) {
    const Palette& p = *theme.palette;
    const float field_width = bar_width - 40;
    ImFont* font = text_font(theme.fonts, 14);

    const ImVec2 field_min = ImGui::GetCursorScreenPos();
    if (state.focus_search && theme.focus != nullptr) theme.focus->focused = search_id;
    // The field has the keyboard unless Tab took it to the settings button.
    const bool field_focus =
        focus_text_field(theme.focus, search_id, field_min, ImVec2(field_min.x + field_width, field_min.y + kSearchHeight))
            .focused;
    if (!field_focus && ImGui::GetActiveID() == search_id) ImGui::ClearActiveID();
    if (state.focus_search || (keep_focus && field_focus)) {
        // A field that is still active keeps its own copy of the text: let it start again from ours.
        if (state.focus_search && ImGui::GetActiveID() == search_id) ImGui::ClearActiveID();
        ImGui::SetKeyboardFocusHere();
        state.focus_search = false;
    }
    ImGui::PushFont(font);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(30, std::max(6.0f, (kSearchHeight - 14) * 0.5f)));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, im_vec4(p.text_hint));
    ImGui::SetNextItemWidth(field_width);
    state.query.reserve(64);
    // Tab is the focus's (gui/widgets/focus.hpp): 1.86's own Tab would take the field back.
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    const bool changed = ImGui::InputTextWithHint("##search", kSearchHint.data(), state.query.data(),
                                                  state.query.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                                  resize_string, &state.query);
    ImGui::PopItemFlag();
    const ImVec2 field_max = ImGui::GetItemRectMax();
    keep_clear_of_tooltips(field_min, field_max);
    // The field draws its text itself: report what it showed, typed characters included.
    note_text(font, kSearchHint);
    note_text(font, state.query);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const bool active = ImGui::GetActiveID() == search_id;
    draw->AddRect(ImVec2(field_min.x + 0.5f, field_min.y + 0.5f), ImVec2(field_max.x - 0.5f, field_max.y - 0.5f),
                  im_col(active ? p.accent : p.border_strong), 6.0f);
    const float mid = (field_min.y + field_max.y) * 0.5f;
    draw_icon_glyph(draw, theme, ImVec2(field_min.x + 6, mid - 10), ImVec2(field_min.x + 26, mid + 10), kGlyphSearch,
                    13, im_col(p.text_hint));
    if (changed) state.scroll_to_selected = true;

    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x);
    if (icon_button(theme, kGlyphSettings, kSettingsHover, kSearchHeight).clicked) {
        action = list_action::OpenSettings{};
    }
    return changed;
}

void draw_separator_strip(const Palette& p) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, 1));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, pos.y + 0.5f), ImVec2(pos.x + width, pos.y + 0.5f),
                                        im_col(p.separator));
}

void draw_empty_state(const Theme& theme, bool history_empty, bool paused) {
    const Palette& p = *theme.palette;
    const EmptyState e = empty_state(history_empty, paused);
    ImGui::Dummy(ImVec2(0, 60));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float width = ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetCursorScreenPos().x;
    float y = ImGui::GetCursorScreenPos().y;
    auto centred = [&](ImFont* font, float size, std::string_view text, Rgba colour) {
        const ImVec2 s = measure_text(font, size, text);
        paint_text(draw, font, size, ImVec2(left + (width - s.x) * 0.5f, y), im_col(colour), text);
        y += s.y;
    };
    centred(icon_font(theme.fonts, 28), 28, glyph_utf8(e.glyph), p.text_hint);
    y += 6;
    centred(semibold_font(theme.fonts, 15), 15, e.title, p.text);
    y += ImGui::GetStyle().ItemSpacing.y;
    centred(text_font(theme.fonts, 14), 14, e.line, p.text_secondary);
    ImGui::Dummy(ImVec2(width, y - ImGui::GetCursorScreenPos().y));
}

// The footer as this frame lays it out: its text, its pieces and its height, which grows past
// kFooterHeight when several problems need more than two lines, up to a share of the window.
struct FooterLayout {
    FooterText footer;
    FooterPieces pieces;
    float line_height = 0;
    float text_height = 0;  // the lines with the room between problems
    float height = kFooterHeight;
    float button_width = 0;  // Resume Recording at the right end, in the hint's place; 0: none
};

FooterLayout layout_footer(const ListState& state, const ListInput& in, const Theme& theme, std::size_t visible_count,
                           float width, float list_height) {
    FooterLayout out;
    ImFont* font = text_font(theme.fonts, 12);
    const float line_height = measure_text(font, 12, "").y;
    out.line_height = line_height;
    out.footer = footer_text(state, visible_count);
    // Two lines fit the usual height; more take room from the rows, at most 40 % of the list.
    const float tallest = std::max(kFooterHeight, list_height * 0.4f);
    const auto max_lines = static_cast<std::size_t>(
        std::max(2.0f, std::floor((tallest - kFooterHeight) / std::max(line_height, 1.0f)) + 2.0f));
    // Never right of the window's edge.
    const float right = std::min(ImGui::GetCursorScreenPos().x + width, ImGui::GetWindowPos().x + ImGui::GetWindowSize().x);
    float text_room = right - ImGui::GetCursorScreenPos().x;
    std::string_view hint = key_hint(in.prefs.paste_after);
    if (state.paused) {
        // The pause is ended where it is read.
        out.button_width = plain_button_size(theme, kGlyphNone, kResumeButton).x;
        text_room -= out.button_width + kFooterButtonGap;
        hint = {};
    }
    out.pieces = footer_pieces(font, 12, out.footer.text, hint, text_room, max_lines);
    const auto breaks = std::count(out.pieces.begins_problem.begin(), out.pieces.begins_problem.end(), true);
    out.text_height = line_height * static_cast<float>(out.pieces.lines.size()) +
                      kFooterProblemGap * static_cast<float>(breaks);
    out.height = std::max(kFooterHeight, out.text_height + (kFooterHeight - 2 * line_height));
    return out;
}

// Draws the footer; true when its Resume Recording button was clicked. The button takes part in the
// keyboard focus through `bar_theme`, after the search bar's.
bool draw_footer(ListState& state, const ListInput& in, const Theme& theme, const Theme& bar_theme,
                 const FooterLayout& layout) {
    const Palette& p = *theme.palette;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = layout.height;
    ImGui::Dummy(ImVec2(width, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImFont* font = text_font(theme.fonts, 12);
    const float mid = pos.y + height * 0.5f;
    const FooterText& footer = layout.footer;
    const FooterPieces& pieces = layout.pieces;
    if (footer.is_error && in.on_screen) {
        for (ListProblem& problem : state.problems) problem.seen = true;
    }
    const std::string_view hint = key_hint(in.prefs.paste_after);
    const float line_height = layout.line_height;
    float y = mid - layout.text_height * 0.5f;
    for (std::size_t i = 0; i < pieces.lines.size(); ++i) {
        if (pieces.begins_problem[i]) y += kFooterProblemGap;
        paint_text(draw, font, 12, ImVec2(pos.x + pieces.text_left, y),
                   im_col(footer.is_error ? p.warning : p.text_secondary), pieces.lines[i]);
        y += line_height;
    }
    bool resume = false;
    if (layout.button_width > 0) {
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const ImVec2 size = plain_button_size(theme, kGlyphNone, kResumeButton);
        ImGui::SetCursorScreenPos(ImVec2(pos.x + width - kFooterButtonGap - size.x, mid - size.y * 0.5f));
        resume = plain_button(bar_theme, kGlyphNone, kResumeButton).clicked;
        ImGui::SetCursorScreenPos(after);
    } else if (pieces.hint) {
        const ImVec2 hs = measure_text(font, 12, hint);
        paint_text(draw, font, 12, ImVec2(pos.x + pieces.hint_left, mid - hs.y * 0.5f), im_col(p.text_hint), hint);
    }
    // What had to be cut stays readable in full.
    if (pieces.cut) {
        const ImVec2 text_min(pos.x + pieces.text_left, pos.y);
        const ImVec2 text_max(pos.x + pieces.text_right, pos.y + height);
        if (ImGui::IsMouseHoveringRect(text_min, text_max) && ImGui::IsWindowHovered()) {
            show_tooltip(theme, footer.text, text_min, text_max);
        }
    }
    return resume;
}

const ClipItem* find_item(const ListState& state, const std::string& id) {
    for (const ClipItem& item : state.items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// The item menu of state.menu_item; an entry's click (or Enter on the highlighted entry) sets
// the action and closes the menu.
void draw_item_menu(ListState& state, const ListInput& in, const Theme& theme, ImGuiID menu_id, bool pick,
                    bool close, std::optional<ListAction>& action) {
    // 1.86 draws no shadow: the menu paints shadow, fill and outline itself, first thing.
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kSmallPopupMargin, kSmallPopupMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    const bool open = ImGui::BeginPopupEx(menu_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    if (!open) {
        state.menu_item.reset();
        state.menu_highlight = -1;
        return;
    }
    const ClipItem* item = state.menu_item ? find_item(state, *state.menu_item) : nullptr;
    if (!item || close) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        state.menu_item.reset();
        state.menu_highlight = -1;
        return;
    }
    const ImVec2 menu_min = ImGui::GetWindowPos();
    const ImVec2 menu_max(menu_min.x + ImGui::GetWindowSize().x, menu_min.y + ImGui::GetWindowSize().y);
    paint_small_popup_frame(ImGui::GetWindowDrawList(), menu_min, menu_max, *theme.palette);
    const std::vector<MenuEntry> entries = item_menu_entries(*item, in.prefs.paste_after);
    const std::size_t separator_after = menu_separator_after(entries);
    ImGui::Dummy(ImVec2(230 - 12, 0));
    int enabled_index = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        if (i == separator_after) {
            ImGui::Dummy(ImVec2(0, 3));
            const ImVec2 pos = ImGui::GetCursorScreenPos();
            const float width = ImGui::GetContentRegionAvail().x;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, pos.y), ImVec2(pos.x + width, pos.y),
                                                im_col(theme.palette->separator));
            ImGui::Dummy(ImVec2(0, 4));
        }
        const bool highlighted = e.enabled && enabled_index == state.menu_highlight;
        const Response r = menu_entry(theme, e.glyph, e.label, e.enabled, highlighted);
        if (r.hovered && e.enabled) state.menu_highlight = enabled_index;
        if (r.clicked || (pick && highlighted)) {
            action = e.action;
            if (!r.clicked) ImGui::CloseCurrentPopup();
        }
        if (e.enabled) ++enabled_index;
    }
    ImGui::EndPopup();
}

int enabled_menu_entries(const ListState& state, bool paste_after) {
    const ClipItem* item = state.menu_item ? find_item(state, *state.menu_item) : nullptr;
    if (!item) return 0;
    int n = 0;
    for (const MenuEntry& e : item_menu_entries(*item, paste_after)) n += e.enabled ? 1 : 0;
    return n;
}

}  // namespace

std::optional<ListAction> draw_list(ListState& state, const ListInput& in) {
    // The rows and the item menu keep their own keys: only the search bar takes part in focus,
    // whose frame comes first, so that Enter or Space on the focused settings button is its own.
    const Theme theme{in.palette, in.fonts};
    const Theme bar_theme{in.palette, in.fonts, in.focus};
    const FocusFrame focus_frame(bar_theme, kFocusList);
    const Palette& p = *in.palette;
    const ImGuiStyle& style = ImGui::GetStyle();
    std::optional<ListAction> action;

    // 1. Items in view and the selection.
    std::vector<const ClipItem*> visible = visible_items(state);
    const std::optional<std::size_t> selected = select_visible(state, visible);

    // 2. Keys, before anything is drawn. While a popup is open only its keys act.
    const ImGuiID search_id = ImGui::GetID("##search");
    const ImGuiID menu_id = ImGui::GetID("##item-menu");
    const KeyFrame keys = read_keys();
    const bool menu_open = ImGui::IsPopupOpen(menu_id, 0);
    const bool any_popup = ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopup);
    bool menu_pick = false, menu_close = false, open_menu_by_key = false;
    if (menu_open) {
        const MenuKeyOutcome m = menu_keys(keys, state.menu_highlight, enabled_menu_entries(state, in.prefs.paste_after));
        take_keys(m.taken);
        state.menu_highlight = m.highlight;
        menu_pick = m.pick;
        menu_close = m.close;
    } else if (!any_popup) {
        KeyOutcome k = list_keys(keys, visible, selected, state.query.empty(), in.prefs.paste_after);
        take_keys(k.taken);
        if (k.select) state.selected = visible[*k.select]->id;
        if (k.scroll_to_selected) state.scroll_to_selected = true;
        if (k.clear_query) {
            state.query.clear();
            state.focus_search = true;
        }
        action = std::move(k.action);
        if (selected && opens_menu(keys)) {
            open_menu_by_key = true;
            take_key(kVkApps);
            take_key(kVkF10);
        }
    }

    // 3. Top bar: search field and settings button, padded 12 / 12 / 12 / 8.
    const ImVec2 origin = ImGui::GetCursorPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::GetContentRegionAvail().y;
    const bool keep_focus = !any_popup && !ImGui::IsAnyMouseDown() && ImGui::GetActiveID() == 0;
    ImGui::SetCursorPos(ImVec2(origin.x + 12, origin.y + 12));
    draw_search_bar(state, bar_theme, search_id, keep_focus, width - 24, action);
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + 12 + kSearchHeight + 8 + style.ItemSpacing.y));

    // 4. Separator, rows, separator, footer (laid out first: several problems make it taller).
    const FooterLayout footer = layout_footer(state, in, theme, visible.size(), width, height);
    draw_separator_strip(p);
    const float rows_height =
        std::max(0.0f, origin.y + height - ImGui::GetCursorPosY() - footer.height - 1 - 2 * style.ItemSpacing.y);
    const std::vector<Heading> headings = row_headings(visible, state.query);
    if (state.scroll_to_selected && selected) {
        // Scrolls by the least movement that shows the selected row, before the child is begun,
        // so the rows are built at their new place in this same frame.
        std::size_t index = *selected;
        for (std::size_t i = 0; i < visible.size(); ++i) {
            if (state.selected && visible[i]->id == *state.selected) index = i;
        }
        float top = row_top(headings, index, style.ItemSpacing.y);
        const float bottom = top + kRowHeight;
        // A row under a heading brings its heading along; the first row, the top of the list.
        if (headings[index] != Heading::None) top -= kHeadingHeight + style.ItemSpacing.y;
        if (index == 0) top = style.ItemSpacing.y;
        float scroll = state.rows_scroll_y;
        if (top < scroll) scroll = top - style.ItemSpacing.y;
        if (bottom > scroll + rows_height) scroll = bottom - rows_height + style.ItemSpacing.y;
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, std::max(0.0f, scroll)));
        state.scroll_to_selected = false;
    } else if (state.scroll_to_selected) {
        state.scroll_to_selected = false;
    }
    const ImVec2 rows_min = ImGui::GetCursorScreenPos();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool over_rows = mouse.x >= rows_min.x && mouse.x < rows_min.x + width && mouse.y >= rows_min.y &&
                           mouse.y < rows_min.y + rows_height;
    ImVec4 grab = im_vec4(p.text_hint);
    grab.w *= over_rows ? kScrollbarGrabAreaAlpha : kScrollbarGrabIdleAlpha;
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, grab);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    RowsResult rows;
    if (ImGui::BeginChild("##rows", ImVec2(width, rows_height), false, ImGuiWindowFlags_NoSavedSettings)) {
        if (visible.empty()) {
            ImGui::Dummy(ImVec2(0, kRowsTopSpace));
            draw_empty_state(theme, state.items.empty(), state.paused);
        } else {
            const RowsInput rows_in{&theme, visible, &state, &in};
            rows = draw_history_rows(rows_in);
        }
        state.rows_scroll_y = ImGui::GetScrollY();
        state.rows_built = rows.rows_built;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    draw_separator_strip(p);
    if (draw_footer(state, in, theme, bar_theme, footer)) action = list_action::ResumeRecording{};

    // 5. Clicks replace what the keys chose; the menu's entries replace both.
    if (rows.action) action = rows.action;
    if (rows.open_menu_for || (open_menu_by_key && state.selected)) {
        state.menu_item = rows.open_menu_for ? rows.open_menu_for : state.selected;
        state.menu_highlight = rows.open_menu_for ? -1 : 0;
        ImGui::OpenPopupEx(menu_id);
        if (!rows.open_menu_for && rows.selected_row_min) {
            ImGui::SetNextWindowPos(ImVec2(rows.selected_row_min->x + 58, rows.selected_row_min->y + kRowHeight - 4));
        }
    }
    draw_item_menu(state, in, theme, menu_id, menu_pick, menu_close, action);

    // 6. The action, for the App; a delete takes the rows as this frame showed them.
    if (auto* del = action ? std::get_if<list_action::Delete>(&*action) : nullptr)
        del->neighbour = neighbour_of_selected(visible, selected);
    return action;
}

void reload_items(ListState& state, Core& core) { reload_items(state, core.engine); }

}  // namespace tavrin::gui
