// The confirmation that Clear History shows.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "state/engine_client/history_list.hpp"

namespace tavrin {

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
