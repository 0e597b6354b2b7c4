// The controls that edit one value: the engine's history settings, Clear History, the switches
// and choices of the preferences, and the thumbnail-time dropdown.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "gui/settings/settings_draw.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/focus.hpp"

namespace tavrin::gui {

namespace {

constexpr char32_t kGlyphMore = 0xE710;
constexpr char32_t kGlyphFewer = 0xE738;
constexpr char32_t kGlyphCheck = 0xE73E;

// "settings.set" with one setting; the engine's answer becomes the page's state.
void change_engine_setting(PageFrame& page, std::string_view key, json::Value value) {
    // One change would save the stand-ins beside it as the user's own: they are kept only by asking.
    if (page.state.engine.stand_in) return;
    // Only notes the request: carry_out_settings_action sends it to the engine. `chosen` holds one
    // action, so a later assignment in the same frame replaces it.
    page.chosen = settings_action::ChangeEngineSetting{std::string(key), std::move(value)};
}

void engine_toggle(PageFrame& page, RowLayout& row, std::string_view id, bool current, std::string_view key) {
    // The switch flips a copy. The page keeps showing the engine's value until a reply replaces
    // it, so a refused change falls back by itself.
    bool value = current;
    row.place(toggle_switch_size());
    if (toggle_switch(page.theme, id, value).changed) change_engine_setting(page, key, json::Value(value));
}

}  // namespace

// Placed from the right: More, the count, then Fewer, which reads on screen as Fewer, count, More.
void edit_max_items(PageFrame& page, RowLayout& row) {
    const std::uint64_t count = page.state.engine.max_items;
    // No value means there is no further step that way; the button is then disabled and its click
    // ignored.
    const std::optional<std::uint64_t> more = more_items(count);
    const std::optional<std::uint64_t> fewer = fewer_items(count);
    row.place(icon_text_button_size());
    const bool more_clicked = icon_text_button(page.theme, kGlyphMore, "More", more.has_value()).clicked;

    const ImVec2 box = row.place(ImVec2(48, 30));
    // Text painted on the draw list takes no room in the layout, so an empty item of the same size
    // stands for it.
    ImGui::Dummy(ImVec2(48, 30));
    const std::string text = fmt::format("{}", count);
    ImFont* font = semibold_font(page.theme.fonts, 14);
    const ImVec2 size = measure_text(font, 14, text);
    // Centred in the 48 x 30 box: a count 20 wide starts 14 from its left edge.
    paint_text(ImGui::GetWindowDrawList(), font, 14, ImVec2(box.x + (48 - size.x) * 0.5f, box.y + (30 - size.y) * 0.5f),
               im_col(page.theme.palette->text), text);

    row.place(icon_text_button_size());
    const bool fewer_clicked = icon_text_button(page.theme, kGlyphFewer, "Fewer", fewer.has_value()).clicked;
    if (more_clicked && more) change_engine_setting(page, "max_items", json::Value::from_u64(*more));
    // Fewer may remove items: the App asks first.
    if (fewer_clicked && fewer && !page.state.engine.stand_in) page.chosen = settings_action::FewerItems{*fewer, count};
}

void toggle_keep_all(PageFrame& page, RowLayout& row) {
    engine_toggle(page, row, "##keep-all", page.state.engine.keep_all, "keep_all");
}

void toggle_skip_concealed(PageFrame& page, RowLayout& row) {
    engine_toggle(page, row, "##skip-concealed", page.state.engine.skip_concealed, "skip_concealed");
}

void keep_stand_in_settings(PageFrame& page, RowLayout& row, std::string_view button) {
    // The same text must be measured and drawn, or the button misses the right edge it was placed
    // against.
    row.place(accent_button_size(page.theme, kGlyphNone, button));
    if (accent_button(page.theme, kGlyphNone, button).clicked) page.chosen = settings_action::KeepEngineSettings{};
}

void request_clear_history(PageFrame& page, RowLayout& row) {
    row.place(plain_button_size(page.theme, kGlyphNone, "Clear History\u2026"));
    if (plain_button(page.theme, kGlyphNone, "Clear History\u2026").clicked) page.chosen = settings_action::ClearHistory{};
}

void pref_toggle(PageFrame& page, RowLayout& row, std::string_view id, bool current,
                 const std::function<void(Prefs&, bool)>& write, const std::function<void(bool)>& extra) {
    // A local copy for the widget to flip; the preference itself changes only through apply_prefs.
    bool value = current;
    row.place(toggle_switch_size());
    if (!toggle_switch(page.theme, id, value).changed) return;
    // Captured by copy, so the change can outlive this call and the caller's `write`.
    apply_prefs(page, [write, value](Prefs& p) { write(p, value); });
    // Runs after apply_prefs, only when the switch moved, and with the new value; an empty
    // function is allowed.
    if (extra) extra(value);
}

void pref_choice(PageFrame& page, RowLayout& row, std::string_view id, std::span<const std::string_view> options,
                 int selected, const std::function<void(Prefs&, int)>& write) {
    row.place(segmented_choice_size(page.theme, options));
    const std::optional<int> picked = segmented_choice(page.theme, id, options, selected);
    // `picked` is empty in a frame without a choice, and no change is made then.
    if (picked) apply_prefs(page, [write, i = *picked](Prefs& p) { write(p, i); });
}

// Draws the button and, while it is open, its list. The answer is {true, seconds} only in the
// frame where another entry is clicked; otherwise the 0 is a filler, so test the flag and not the
// number.
std::pair<bool, std::uint32_t> choose_delay(PageFrame& page, RowLayout& row, std::string_view id,
                                            std::uint32_t stored) {
    const Palette& p = *page.theme.palette;
    const std::span<const DelayChoice> choices = delay_choices();
    const std::size_t current = delay_index(stored);
    ImFont* font = text_font(page.theme.fonts, 13);
    // Sized for the widest label, so the button keeps its width whichever time is chosen: 60 for
    // the text gives 108.
    float widest = 0;
    for (const DelayChoice& c : choices) widest = std::max(widest, measure_text(font, 13, c.label).x);
    const ImVec2 size(widest + 48, 30);
    const ImVec2 at = row.place(size);

    // Keeps "##delay" and the popup apart between rows. Both ends are passed because a string_view
    // needn't end in a null.
    ImGui::PushID(id.data(), id.data() + id.size());
    const ImGuiID popup_id = ImGui::GetID("##delay-menu");
    // Read before the button is handled, and kept for the press below.
    const bool was_open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
    const Response button = click_area(page.theme, "##delay", size);
    const bool hovered = button.hovered;
    const bool held = button.held;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + size.x, at.y + size.y);
    draw->AddRectFilled(at, max, im_col(held ? p.pressed_bg : hovered ? p.hover_bg : p.field_bg), 6.0f);
    draw->AddRect(ImVec2(at.x + 0.5f, at.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), im_col(p.border_strong), 6.0f,
                  0, 1.0f);
    const std::string_view label = choices[current].label;
    const ImVec2 label_size = measure_text(font, 13, label);
    paint_text(draw, font, 13, ImVec2(at.x + 12, at.y + (30 - label_size.y) * 0.5f), im_col(p.text), label);
    const ImVec2 chevron(max.x - 16, at.y + 15);
    draw_icon_glyph(draw, page.theme, ImVec2(chevron.x - 6, chevron.y - 6), ImVec2(chevron.x + 6, chevron.y + 6),
                    kGlyphChevronDown, 10, im_col(p.text_secondary));
    // A click on the button opens the list, or closes it when it was open. The press itself
    // closes an open popup (a click outside it), so whether it was open is noted at the press.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // A key of its own beside the popup's id. The window's storage lasts between frames, which is
    // needed because press and release usually fall in different ones: pressing with the list open
    // stores true, and the release then doesn't open it again.
    const ImGuiID open_at_press = popup_id + 1;
    if (ImGui::IsItemActivated()) storage->SetBool(open_at_press, was_open);
    // Space or Enter on the focused button opens the list (the focus is in the list while it is open).
    if (button.clicked && (button.keyboard || !storage->GetBool(open_at_press, false))) ImGui::OpenPopup(popup_id);

    std::optional<std::size_t> picked;
    // The list can't leave the main window: it keeps inside it, and opens upwards near the bottom.
    const float list_w = std::max({size.x, 180.0f, 200.0f}) + 8;
    // Reckoned ahead, since the position must be set before the popup begins: 32 for each entry
    // and 4 of padding at top and bottom, so 5 entries take 168.
    const float list_h = 32.0f * static_cast<float>(choices.size()) + 8;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float view_right = viewport->Pos.x + viewport->Size.x;
    const float view_bottom = viewport->Pos.y + viewport->Size.y;
    // The left edge wins if both can't be kept. In a view 400 wide from 0, a list of 208 wanted at
    // 250 moves to 188.
    const float list_x = std::max(std::min(at.x, view_right - list_w - 4), viewport->Pos.x);
    // With the button from 500 to 530, a list of 168 and the view ending at 600, 702 is too low,
    // so the list goes up to 328.
    const float list_y = max.y + 4 + list_h > view_bottom ? std::max(at.y - 4 - list_h, viewport->Pos.y) : max.y + 4;
    ImGui::SetNextWindowPos(ImVec2(list_x, list_y));
    // Window padding is read when the popup begins, so it has to be pushed before that.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    if (ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
        const float content = std::max(size.x, 180.0f);
        // Has no height; it only gives the self-sizing popup its least width.
        ImGui::Dummy(ImVec2(content, 0));
        for (std::size_t i = 0; i < choices.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool is_current = i == current;
            // The keyboard that opened the list starts on the current time.
            if (is_current) focus_prefer_next(page.theme.focus);
            // A click on the entry already in use picks nothing, so the caller sees no change.
            if (menu_entry(page.theme, is_current ? kGlyphCheck : kGlyphNone, choices[i].label, true).clicked &&
                !is_current) {
                picked = i;
            }
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
    // Outside the `if`, because the two styles are pushed whether or not the list is open;
    // EndPopup belongs only to a popup that began.
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    if (picked) return {true, choices[*picked].seconds};
    return {false, 0};
}

}  // namespace tavrin::gui
