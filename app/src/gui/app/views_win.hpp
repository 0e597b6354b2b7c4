// The five views of the main window behind one call, and the list's reloads. Each view draws
// from its state and a frame's input and answers what it chose; the App carries that out.
// GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "gui/list/list_view.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/theme/fonts.hpp"
#include "gui/theme/palette.hpp"
#include "gui/update/update_page.hpp"
#include "gui/widgets/focus.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

struct ViewInput {
    const Palette* palette = nullptr;
    const Fonts* fonts = nullptr;
    std::int64_t now_ms = 0;
    ThumbnailLookup thumbnail;
    ImTextureID app_icon = nullptr;
    SettingsState* settings = nullptr;       // the Settings view's state
    UpdateViewState* update = nullptr;       // the Update view's state
    KeyFocus* focus = nullptr;               // the window's keyboard focus (the pages use it)
    bool on_screen = true;                   // the main window is shown
    preview::PreviewWindowState* preview = nullptr;  // the Preview's state (View Preview draws it embedded)
};

// What a view chose, for the App.
using ViewAction = std::variant<ListAction, SettingsAction, UpdateAction>;

// Draws `view` into the current ImGui window (which fills the main window). Hidden draws the list,
// which is what a window on its way out last showed.
std::optional<ViewAction> draw_view(View view, ListState& list, Core& core, const ViewInput& input);

// The toolkit style of the light or dark theme, in the current context.
void install_style(bool dark);

// Undoes the frame's key taking before the next NewFrame.
void restore_keys();

}  // namespace tavrin::gui
