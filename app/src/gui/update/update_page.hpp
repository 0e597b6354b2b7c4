// The Software Update view: the after-update note, the updater's state with the offered release,
// and the buttons whose meaning depends on the status. Drawn every frame from a copy of the update
// state; the App carries out the action after drawing. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "gui/widgets/widget_text.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// What the view's buttons and keys ask. Close: the header's close glyph; Dismiss: OK, Later, Hide
// or Escape.
enum class UpdateAction : std::uint8_t {
    Close,
    Dismiss,
    Install,
    SkipVersion,
    CheckAgain,
    OpenDownloadPage,
};

// Glyphs of the "icons" family the page uses.
inline constexpr char32_t kGlyphCheckMark = 0xE73E;
inline constexpr char32_t kGlyphWarning = 0xE7BA;
inline constexpr char32_t kGlyphDownload = 0xE896;

// The host shown on the download button: the maker's web site, a fixed text.
inline constexpr std::string_view kMakerWebHost = "tavrin.app";

// The status block's headline: what the updater is doing, or what it last did. A failure says
// whether the check or the update failed; idle without a running check says so.
std::string update_headline(const UpdateState& snapshot);
// The line under the idle headline: when the last check was, or that none has run.
std::string idle_line(std::string_view last_checked);
// A failure's message as the page says it under its headline: without the sentence that sends the
// user to this page to check again, since its Try Again stands right below; the system's codes are
// left to updates.log.
std::string failure_text(std::string_view message);

// The Update view's state between frames: the status its buttons were last drawn for, which an
// action refers to (Skip This Version skips the version the user saw). The update state itself
// lives in Core.
struct UpdateViewState {
    UpdateStatus drawn;
};

// What the Update view reads each frame: the theme, this frame's copy of the update state, the
// program's icon and version, and when the last check was ("Last checked today at 09:05", the
// Settings page's status line while idle; empty: never).
struct UpdateViewInput {
    Theme theme;
    UpdateState update;
    ImTextureID app_icon = nullptr;
    std::string running_version;
    std::string last_checked;
};

// The content of the main window in View Update: the page header with its close glyph, then the
// after-update note, the status and the buttons inside a 24-point margin. Answers the frame's
// action (Escape without a button gives Dismiss); the App carries it out. No effects.
std::optional<UpdateAction> draw_update_view(UpdateViewState& state, const UpdateViewInput& input);

// What the actions do outside the update state.
struct UpdatePageEffects {
    std::function<void()> install;
    std::function<void()> check_again;
    std::function<void(const std::string& address)> open;
};

// Carries out an action with the status the view drew; true when the window closes.
bool carry_out_update_action(Core& core, UpdateAction action, const UpdateStatus& drawn,
                             const UpdatePageEffects& effects);

// The real effects: install_update with the program's quit, Try Again as the asked check over the
// real check thread, shell_open. (Windows only.)
UpdatePageEffects real_update_page_effects(const std::shared_ptr<Core>& core);

}  // namespace tavrin::gui
