// The views of the main window. Preview is an honest placeholder until its own issue brings
// the view.
#include <imgui.h>

#include <algorithm>

#include "ui/settings/settings_page.hpp"
#include "ui/theme/styles.hpp"
#include "ui/update/update_page.hpp"
#include "ui/views_win.hpp"
#include "preview/preview_window_win.hpp"
#include "ui/widgets/keys.hpp"
#include "ui/widgets/widgets.hpp"

namespace tavrin::ui {

namespace {

void page_title(const char* text, const ViewInput& in) {
    ImGui::SetCursorPos(ImVec2(16, 14));
    if (in.fonts && in.fonts->semibold18) ImGui::PushFont(in.fonts->semibold18);
    text_unformatted(text);
    if (in.fonts && in.fonts->semibold18) ImGui::PopFont();
}

void placeholder(const char* title, const char* line, const ViewInput& in) {
    page_title(title, in);
    ImGui::SetCursorPos(ImVec2(16, 48));
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(in.palette->text_secondary));
    text_unformatted(line);
    ImGui::PopStyleColor();
    if (ImGui::IsKeyPressed(0x1B, false) && in.dismiss) *in.dismiss = true;
}

}  // namespace

// Only the list can hand back an action; Settings, Update and Preview act through what they are
// given and return nullopt. Hidden takes the same path as List, so a call in that state still runs
// the list.
std::optional<ListAction> draw_view(View view, ListState& list, Core& core, const ViewInput& in) {
    switch (view) {
        case View::Settings:
            // Without settings state this draws nothing, and still returns nullopt instead of
            // going on to the list.
            if (in.settings) {
                draw_settings_view(Theme{in.palette, in.fonts}, core, *in.settings, settings_platform(), in.dismiss);
            }
            return std::nullopt;
        case View::Update:
            draw_update_view(core, Theme{in.palette, in.fonts}, in.app_icon, real_update_page_effects(core), in.dismiss);
            return std::nullopt;
        case View::Preview:
            preview::draw_embedded_preview(Theme{in.palette, in.fonts});
            return std::nullopt;
        case View::Hidden:
        case View::List: break;
    }
    // Filled anew on each call, with the preferences read from the core again, so a changed
    // preference counts from the next draw. The engine is passed by address and stays owned by the
    // core.
    ListInput input;
    input.palette = in.palette;
    input.fonts = in.fonts;
    input.now_ms = in.now_ms;
    input.prefs = list_prefs(current_prefs(core));
    input.engine = &core.engine;
    input.thumbnail = in.thumbnail;
    return draw_list(list, input);
}

// Writes into the style of the current ImGui context, so a context must exist before the call.
void install_style(bool dark) { apply_theme_style(ImGui::GetStyle(), dark); }

void restore_keys() { restore_taken_keys(); }

// Like reload_list, this passes on only the core's engine; the preferences reach the list through
// draw_view.
void prepare_list(ListState& list, Core& core) { prepare_list_for_opening(list, core.engine); }

void reload_list(ListState& list, Core& core) { reload_items(list, core.engine); }

}  // namespace tavrin::ui
