// The Software Update page: the after-update note, the updater's state with the offered release,
// and the buttons whose meaning depends on the status. Drawn every frame from a snapshot of the
// update state; the action is carried out after drawing. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <imgui.h>

#include "gui/widgets/widget_text.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

enum class UpdateAction : std::uint8_t {
    None = 0,
    Dismiss = 1,
    Install = 2,
    SkipVersion = 3,
    CheckAgain = 4,
    OpenDownloadPage = 5,
};

// Glyphs of the "icons" family the page uses.
inline constexpr char32_t kGlyphCheckMark = 0xE73E;
inline constexpr char32_t kGlyphWarning = 0xE7BA;
inline constexpr char32_t kGlyphDownload = 0xE896;

// The host shown on the download button: the maker's web site, a fixed text.
inline constexpr std::string_view kMakerWebHost = "tavrin.app";

// What the page needs besides the snapshot.
struct UpdatePageLook {
    Theme theme;
    ImTextureID app_icon = nullptr;
    std::string running_version;
    // "Last checked today at 09:05" (the Settings page's status line while idle); empty: never.
    std::string last_checked;
};

// The status block's headline: what the updater is doing, or what it last did. A failure says
// whether the check or the update failed; idle without a running check says so.
std::string update_headline(const UpdateState& snapshot);
// The line under the idle headline: when the last check was, or that none has run.
std::string idle_line(std::string_view last_checked);

// Draws the page into the current window and returns the frame's action (Escape without a
// button gives Dismiss). No effects.
UpdateAction draw_update_page_view(const UpdateState& snapshot, const UpdatePageLook& look);

// What the actions do outside the update state.
struct UpdatePageEffects {
    std::function<void()> install;
    std::function<void()> check_again;
    std::function<void(const std::string& address)> open;
};

// Carries out an action with the status the page drew; true when the window closes.
bool perform_update_action(Core& core, UpdateAction action, const UpdateStatus& drawn,
                           const UpdatePageEffects& effects);

// The whole page: snapshot, drawing, action. True when the window closes.
bool draw_update_page(Core& core, const UpdatePageLook& look, const UpdatePageEffects& effects);

// The Update view's state between frames: none, the update state lives in Core.
struct UpdateViewState {};

// What the Update view reads each frame: the theme, the shared state whose update state it shows
// and changes, the program's icon, and what its buttons do outside that state.
struct UpdateViewInput {
    Theme theme;
    Core& core;
    ImTextureID app_icon = nullptr;
    const UpdatePageEffects& effects;
};

// What the view leaves to the App: Close hides the window.
enum class UpdateViewAction : std::uint8_t { Close };

// The content of the main window in View Update: the page header with its close glyph, then the
// page inside a 24-point margin. The page's own actions act on the update state as they are
// chosen; Close comes back for the header's glyph and an action that ends the page.
std::optional<UpdateViewAction> draw_update_view(UpdateViewState& state, const UpdateViewInput& input);

// The real effects: install_update, Try Again over the real check thread, shell_open.
// (Windows only.)
UpdatePageEffects real_update_page_effects(Core& core);

}  // namespace tavrin::gui
