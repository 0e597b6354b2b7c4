/*
 * Turns values the caller passes in into the shell's wording and sizes. Nothing is kept between
 * calls, so the same arguments give the same result, provided the key lookup does too.
 */
#include "features/shell/shell_texts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "features/shell/shell_ids.hpp"
#include "state/engine_client/item_text.hpp"

namespace tavrin {

// `held` counts only when a shortcut is set; without one the icon is the only way offered.
std::string start_notice_text(const std::optional<Shortcut>& show_history, bool held, KeyCharLookup lookup) {
    std::string how;
    if (!show_history) {
        how = "Click its icon to see the clipboard history.";
    } else if (held) {
        how = fmt::format("Click its icon to see the clipboard history: another app holds {}.",
                          shortcut_text(show_history->vk, show_history->mods, lookup));
    } else {
        how = fmt::format("{} shows the clipboard history.", shortcut_text(show_history->vk, show_history->mods, lookup));
    }
    return fmt::format("It's in the notification area. {}", how);
}

// Minutes don't roll over into hours: 3675 seconds reads 61:15.
std::string recording_tip(std::uint64_t seconds) {
    return fmt::format("Recording {}:{:02} \u00B7 Click to stop", seconds / 60, seconds % 60);
}

std::uint64_t recorded_seconds(std::uint64_t elapsed_ms, std::chrono::steady_clock::time_point started,
                               std::chrono::steady_clock::time_point now) {
    // Rounded down: 1999 ms gives 1, and 999 ms gives 0 without a look at the clock.
    if (elapsed_ms != 0) return elapsed_ms / 1000;
    // A negative difference would become a huge number in the unsigned cast below.
    if (now <= started) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - started).count());
}

std::uint32_t tray_icon_size(int system_small_icon_width) {
    // Clamped while still signed, so a zero or negative width gives the minimum.
    return static_cast<std::uint32_t>(std::clamp(system_small_icon_width, static_cast<int>(kTrayIconMinSize),
                                                 static_cast<int>(kTrayIconMaxSize)));
}

std::optional<ClearHistoryPrompt> clear_history_prompt(std::span<const ClipItem> items) {
    const auto unpinned = static_cast<std::uint64_t>(
        std::count_if(items.begin(), items.end(), [](const ClipItem& i) { return !i.pinned; }));
    if (unpinned == 0) return std::nullopt;
    // With 3 items of which 1 is pinned, 2 < 3: the text then says what stays.
    const bool any_pinned = unpinned < items.size();
    return ClearHistoryPrompt{
        std::string(kProductName),
        fmt::format("Clear {} from the history?", count_label(unpinned, "item")),
        any_pinned ? "Pinned items stay." : "This can't be undone.",
        "Clear",
    };
}

}  // namespace tavrin
