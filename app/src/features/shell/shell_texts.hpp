// Texts the shell shows: the icon's tips, the start balloon, the paste failure and the
// confirmation that Clear History shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/version/product.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"

namespace tavrin {

inline constexpr std::string_view kTrayTip = kProductName;
inline constexpr std::string_view kStartNoticeTitle = TAVRIN_PRODUCT_NAME " is running";
// A paste that couldn't reach the window the user came from: the list's error line, and the
// balloon's title and text.
inline constexpr std::string_view kNotPasted =
    "Couldn't paste into the window you came from. The item is on the clipboard: press Ctrl+V to paste it.";
inline constexpr std::string_view kNotPastedTitle = "Couldn't paste into the window you came from";
inline constexpr std::string_view kNotPastedText = "The item is on the clipboard: press Ctrl+V to paste it.";

// "It's in the notification area. Win+Alt+V shows the clipboard history." (or how to use the
// icon when no history shortcut is set, and why when another program holds it: `held`).
std::string start_notice_text(const std::optional<Shortcut>& show_history, bool held, KeyCharLookup lookup = key_char);

// "Recording 1:15 · Click to stop".
std::string recording_tip(std::uint64_t seconds);

// Seconds a recording has run: its own count once frames arrived, else the time since it
// started (0 when the start lies ahead).
std::uint64_t recorded_seconds(std::uint64_t elapsed_ms, std::chrono::steady_clock::time_point started,
                               std::chrono::steady_clock::time_point now);

// The small-icon width of the system, clamped to what the icons are drawn for.
std::uint32_t tray_icon_size(int system_small_icon_width);

// The confirmation that Clear History shows.
struct ClearHistoryPrompt {
    std::string title;
    std::string instruction;
    std::string content;
    std::string button;

    friend bool operator==(const ClearHistoryPrompt&, const ClearHistoryPrompt&) = default;
};

// Nothing when no item would go (empty history or every item pinned): then no dialog is shown.
std::optional<ClearHistoryPrompt> clear_history_prompt(std::span<const ClipItem> items);

}  // namespace tavrin
