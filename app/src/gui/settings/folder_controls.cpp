// The folder rows, the "Open at sign-in" switch and the version row.
#include <imgui.h>

#include <algorithm>

#include "base/text.hpp"
#include "features/updater/install.hpp"
#include "features/updater/update_services.hpp"
#include "gui/settings/settings_draw.hpp"
#include "gui/settings/update_line.hpp"
#include "gui/theme/styles.hpp"
#include "platform/folders/folders.hpp"
#include "state/shared/view_requests.hpp"

namespace tavrin::ui {

namespace {

constexpr std::string_view kSignInNotKept = "Windows didn't change the startup list.";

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
    if (plain_button(page.theme, kGlyphNone, "Change\u2026").clicked && page.platform.pick_folder) {
        if (const auto chosen = page.platform.pick_folder(page.owner, path_from_utf8(shown))) {
            const std::string text = path_to_utf8(*chosen);
            apply_prefs(page, [&](Prefs& p) { (screenshots ? p.screenshot.folder : p.recording.folder) = text; });
        }
    }
    row.place(icon_button_size(30));
    if (icon_button(page.theme, kGlyphFolder, "Open the folder", 30).clicked && page.platform.open_folder) {
        // Only a plain folder path reaches the shell: the stored text is the user's file to edit.
        if (const auto folder = folder_to_open(shown)) page.platform.open_folder(*folder);
    }
    clipped_label(page, row, folder_label(shown), shown);
}

void toggle_open_at_sign_in(PageFrame& page, RowLayout& row) {
    SettingsState& state = page.state;
    bool value = state.sign_in;
    row.place(toggle_switch_size());
    if (!toggle_switch(page.theme, "##sign-in", value).changed) return;
    if (data_dir_overridden() || page.core.snapshot || !page.platform.set_sign_in) {
        state.sign_in = value;
        return;
    }
    const Status<std::string> set = page.platform.set_sign_in(value);
    if (!set) {
        state.error = set.error();
        state.error_is_unsaved = false;
        return;
    }
    // The switch shows what the registry now holds, not what was asked for.
    const bool now = page.platform.sign_in_is_set ? page.platform.sign_in_is_set() : value;
    state.sign_in = now;
    if (now != value) {
        state.error.emplace(kSignInNotKept);
        state.error_is_unsaved = false;
    }
}

void show_version_and_update(PageFrame& page, RowLayout& row) {
    const UpdateLine line = settings_update_line(page.core);
    if (line.ready) {
        row.place(accent_button_size(page.theme, kGlyphNone, "Restart to Update"));
        if (accent_button(page.theme, kGlyphNone, "Restart to Update").clicked) install_update(page.core);
    } else {
        row.place(plain_button_size(page.theme, kGlyphNone, "Check Now"));
        if (plain_button(page.theme, kGlyphNone, "Check Now").clicked) {
            check_updates_now(page.core);
            request_view(page.core, View::Update);
        }
    }
    clipped_label(page, row, version_label(), line.text);
}

}  // namespace tavrin::ui
