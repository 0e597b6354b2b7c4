// The shortcut recorder button of the three shortcut rows and the quick-paste modifier chips.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "gui/settings/settings_draw.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/frame_requests.hpp"

namespace tavrin::gui {

namespace {

constexpr Rgba kChipOnHover{0x17, 0x80, 0x63, 0xff};

}  // namespace

void edit_shortcut(PageFrame& page, RowLayout& row, std::uint8_t target, const std::optional<Shortcut>& current) {
    const Palette& p = *page.theme.palette;
    SettingsState& state = page.state;
    const bool recording_this = state.recording == target;
    std::uint32_t held = 0;
    if (recording_this) {
        // The held modifiers live on the shell thread; look again soon.
        ask_repaint_after(50);
        held = page.platform.held_shortcut_recorder_mods ? page.platform.held_shortcut_recorder_mods() : 0;
    }
    const std::string text = shortcut_recorder_text(recording_this, held, current);
    ImFont* font = text_font(page.theme.fonts, 13);
    const ImVec2 text_size = measure_text(font, 13, text);
    const ImVec2 size(std::max(text_size.x + 28, 150.0f), 30);
    const ImVec2 at = row.place(size);
    ImGui::PushID(target);
    const Response r = click_area(page.theme, "##shortcut_recorder", size,
                                  recording_this ? "Press the keys. Esc cancels, Backspace removes the shortcut."
                                                 : "Click, then press the new shortcut");
    ImGui::PopID();
    const bool clicked = r.clicked;
    const bool hovered = r.hovered;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + size.x, at.y + size.y);
    draw->AddRectFilled(at, max, im_col(!recording_this && hovered ? p.hover_bg : p.field_bg), 6.0f);
    if (recording_this) {
        draw->AddRect(ImVec2(at.x + 0.75f, at.y + 0.75f), ImVec2(max.x - 0.75f, max.y - 0.75f), im_col(p.accent),
                      6.0f, 0, 1.5f);
    } else {
        draw->AddRect(ImVec2(at.x + 0.5f, at.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), im_col(p.border_strong),
                      6.0f, 0, 1.0f);
    }
    const Rgba colour = recording_this || !current ? p.text_secondary : p.text;
    paint_text(draw, font, 13, ImVec2(at.x + (size.x - text_size.x) * 0.5f, at.y + (30 - text_size.y) * 0.5f),
               im_col(colour), text);
    if (!clicked) return;
    if (recording_this) {
        page.chosen = settings_action::EndShortcutRecording{};
        return;
    }
    // A click on another button while recording moves the recording there; the shell's hook and
    // its time-out go on.
    if (state.recording == kShortcutRecorderIdle) page.chosen = settings_action::StartShortcutRecorder{};
    state.recording = target;
    state.needs_modifier = false;
}

void pick_quick_paste_mods(PageFrame& page, RowLayout& row) {
    const Palette& p = *page.theme.palette;
    const std::uint32_t mods = page.prefs.quick_mods;
    ImFont* font = semibold_font(page.theme.fonts, 13);
    for (std::uint32_t bit : kQuickChipBits) {
        const std::string_view name = chip_name(bit);
        const bool on = (mods & bit) != 0;
        const ImVec2 label = measure_text(font, 13, name);
        const ImVec2 size(std::max(label.x + 20, 44.0f), 30);
        const ImVec2 at = row.place(size);
        ImGui::PushID(static_cast<int>(bit));
        const Response r = click_area(page.theme, "##chip", size, fmt::format("{} {}", on ? "Without" : "With", name));
        ImGui::PopID();
        const bool clicked = r.clicked;
        const bool hovered = r.hovered;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 max(at.x + size.x, at.y + size.y);
        if (on) {
            draw->AddRectFilled(at, max, im_col(hovered ? kChipOnHover : p.accent_strong), 6.0f);
        } else {
            draw->AddRectFilled(at, max, im_col(hovered ? p.hover_bg : p.control_bg), 6.0f);
            draw->AddRect(ImVec2(at.x + 0.5f, at.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                          im_col(p.border_strong), 6.0f, 0, 1.0f);
        }
        paint_text(draw, font, 13, ImVec2(at.x + (size.x - label.x) * 0.5f, at.y + (30 - label.y) * 0.5f),
                   im_col(on ? p.on_accent : p.text), name);
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (!clicked) continue;
        // Without Ctrl, Alt or Win the digits alone would be taken from every program: refused.
        const std::optional<std::uint32_t> flipped = flip_quick_mod(mods, bit);
        if (!flipped) continue;
        apply_prefs(page, [quick_mods = *flipped](Prefs& prefs) { prefs.quick_mods = quick_mods; });
        also_register_shortcuts(page);
    }
}

}  // namespace tavrin::gui
