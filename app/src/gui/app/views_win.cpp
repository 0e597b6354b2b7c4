// The views of the main window behind one call.
#include <imgui.h>

#include "gui/app/views_win.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/theme/styles.hpp"
#include "gui/update/update_page.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/widgets.hpp"

namespace tavrin::ui {

std::optional<ListAction> draw_view(View view, ListState& list, Core& core, const ViewInput& in) {
    // The pages take part in keyboard focus; the list keeps its own keys.
    const Theme page_theme{in.palette, in.fonts, in.focus};
    switch (view) {
        case View::Settings:
            if (in.settings) draw_settings_view(page_theme, core, *in.settings, settings_platform(), in.dismiss);
            return std::nullopt;
        case View::Update:
            draw_update_view(core, page_theme, in.app_icon, real_update_page_effects(core), in.dismiss);
            return std::nullopt;
        case View::Preview:
            if (in.preview && in.preview->open)
                preview::draw_embedded_preview(*in.preview->open, Theme{in.palette, in.fonts});
            return std::nullopt;
        case View::Hidden:
        case View::List: break;
    }
    ListInput input;
    input.palette = in.palette;
    input.fonts = in.fonts;
    input.now_ms = in.now_ms;
    input.prefs = list_prefs(current_prefs(core));
    input.thumbnail = in.thumbnail;
    input.on_screen = in.on_screen;
    return draw_list(list, input);
}

void install_style(bool dark) { apply_theme_style(ImGui::GetStyle(), dark); }

void restore_keys() { restore_taken_keys(); }

void reload_list(ListState& list, Core& core) { reload_items(list, core.engine); }

}  // namespace tavrin::ui
