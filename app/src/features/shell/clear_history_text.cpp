/*
 * Words the question asked before the history is cleared, or returns nothing when it holds no
 * unpinned item.
 */
#include "features/shell/clear_history_text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "state/engine_client/item_text.hpp"

namespace tavrin {

std::optional<ClearHistoryPrompt> clear_history_prompt(std::span<const ClipItem> items) {
    const auto unpinned = static_cast<std::uint64_t>(
        std::count_if(items.begin(), items.end(), [](const ClipItem& i) { return !i.pinned; }));
    if (unpinned == 0) return std::nullopt;
    // The count leaves out pinned items, so 3 unpinned of 5 means some are pinned and will stay.
    const bool any_pinned = unpinned < items.size();
    return ClearHistoryPrompt{
        "Tavrin Clipboard Manager",
        fmt::format("Clear {} from the history?", count_label(unpinned, "item")),
        any_pinned ? "Pinned items stay." : "This can't be undone.",
        "Clear",
    };
}

}  // namespace tavrin
