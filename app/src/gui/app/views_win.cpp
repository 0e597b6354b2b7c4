// The views of the main window behind one call.
#include <imgui.h>

#include "gui/app/views_win.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/theme/styles.hpp"
#include "gui/update/update_page.hpp"
#include "gui/update/update_status_line.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/widget_text.hpp"
#include "platform/version/version.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"

namespace tavrin::gui {

namespace {

template <class Action>
std::optional<ViewAction> as_view_action(std::optional<Action> action) {
    if (!action) return std::nullopt;
    return ViewAction(std::move(*action));
}

}  // namespace

std::optional<ViewAction> draw_view(View view, ListState& list, Core& core, const ViewInput& in) {
    // The pages take part in keyboard focus; the list only with its search bar.
    const Theme page_theme{in.palette, in.fonts, in.focus};
    switch (view) {
        case View::Settings:
            if (!in.settings) return std::nullopt;
            return as_view_action(draw_settings_view(*in.settings, {page_theme, core, settings_platform()}));
        case View::Update: {
            if (!in.update) return std::nullopt;
            const UpdateViewInput input{page_theme, core.update.get(), in.app_icon, std::string(kVersion),
                                        update_status_line(core).text};
            return as_view_action(draw_update_view(*in.update, input));
        }
        case View::Preview:
            if (in.preview && in.preview->open)
                preview::draw_embedded_preview(*in.preview->open, Theme{in.palette, in.fonts});
            return std::nullopt;
        case View::Hidden:
        case View::List: break;
    }
    // Where the user looks when a shortcut does nothing: which ones another program holds, and which
    // action a clash left without its own.
    const Prefs prefs = current_prefs(core);
    const std::vector<ShortcutConflictEntry> entries = conflict_entries(prefs);
    list.standing.clear();
    if (auto held = refused_shortcuts_line(entries, core.refused.get())) list.standing.push_back(std::move(*held));
    for (const ShortcutLeftWithout& l : shortcuts_left_without(entries)) list.standing.push_back(l.message);
    ListInput input;
    input.palette = in.palette;
    input.fonts = in.fonts;
    input.now_ms = in.now_ms;
    input.prefs = list_prefs(prefs);
    input.thumbnail = in.thumbnail;
    input.on_screen = in.on_screen;
    input.focus = in.focus;
    return as_view_action(draw_list(list, input));
}

void install_style(bool dark) { apply_theme_style(ImGui::GetStyle(), dark); }

void restore_keys() { restore_taken_keys(); }

}  // namespace tavrin::gui
