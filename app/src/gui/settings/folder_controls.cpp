// The folder rows, the "Open at sign-in" switch and the version row.
#include <imgui.h>

#include <algorithm>

#include "base/text.hpp"
#include "gui/settings/settings_draw.hpp"
#include "gui/theme/styles.hpp"
#include "gui/update/update_status_line.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/tooltips.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::gui {

namespace {

// A label that keeps to the room left of the row's widgets, cut between two characters with "…"
// when it is longer, with its whole text as hover text.
void clipped_label(PageFrame& page, RowLayout& row, std::string_view text, std::string_view hover) {
    ImFont* font = text_font(page.theme.fonts, 14);
    const float room = std::max(row.room() - ImGui::GetStyle().ItemSpacing.x, 0.0f);
    const std::string shown = fit_text(font, 14, text, room);
    const ImVec2 size = measure_text(font, 14, shown);
    const ImVec2 at = row.place(size);
    ImGui::Dummy(size);
    paint_text(ImGui::GetWindowDrawList(), font, 14, at, im_col(page.theme.palette->text_secondary), shown);
    if (ImGui::IsItemHovered()) show_tooltip(page.theme, hover, at, ImVec2(at.x + size.x, at.y + size.y));
}

}  // namespace

void edit_folder(PageFrame& page, RowLayout& row, const std::string& shown, bool screenshots) {
    row.place(plain_button_size(page.theme, kGlyphNone, "Change\u2026"));
    if (plain_button(page.theme, kGlyphNone, "Change\u2026").clicked)
        page.chosen = settings_action::ChooseFolder{screenshots, shown};
    row.place(icon_button_size(30));
    if (icon_button(page.theme, kGlyphFolder, "Open the folder", 30).clicked)
        page.chosen = settings_action::OpenFolder{screenshots, shown};
    clipped_label(page, row, folder_label(shown), shown);
}

void toggle_open_at_sign_in(PageFrame& page, RowLayout& row) {
    SettingsState& state = page.state;
    bool value = state.sign_in;
    row.place(toggle_switch_size());
    // A switch that can't change the startup list doesn't move; the note under its row says why.
    const bool fixed = !state.sign_in_fixed.empty() || (!page.core.snapshot && !page.platform.set_sign_in);
    if (fixed) ImGui::BeginDisabled();
    const bool changed = toggle_switch(page.theme, "##sign-in", value).changed;
    if (fixed) ImGui::EndDisabled();
    if (!changed || fixed) return;
    if (page.core.snapshot) {
        state.sign_in = value;
        return;
    }
    page.chosen = settings_action::SetSignIn{value};
}

void show_version_and_update(PageFrame& page, RowLayout& row) {
    const UpdateStatusLine line = update_status_line(page.core);
    if (line.update_ready) {
        row.place(accent_button_size(page.theme, kGlyphNone, "Restart to Update"));
        if (accent_button(page.theme, kGlyphNone, "Restart to Update").clicked) page.chosen = settings_action::InstallUpdate{};
    } else {
        row.place(plain_button_size(page.theme, kGlyphNone, "Check Now"));
        if (plain_button(page.theme, kGlyphNone, "Check Now").clicked) page.chosen = settings_action::CheckUpdatesNow{};
    }
    clipped_label(page, row, version_label(), line.text);
}

}  // namespace tavrin::gui
