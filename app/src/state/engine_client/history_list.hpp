// The application's typed reading of the history: ClipItem rows in the one order every view shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "state/engine_client/engine_client.hpp"

namespace tavrin {

// One history item as the "history.list" reply gives it.
struct ClipItem {
    std::string id;
    std::string kind;  // "text" or "image"; any text is accepted
    std::string preview;
    std::size_t chars = 0;
    std::size_t lines = 0;
    bool rich = false;  // the text also has an RTF or HTML flavour
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;
    bool pinned = false;
    std::int64_t pinned_at = 0;  // ms since 1970; 0 when not pinned
    std::int64_t copied = 0;     // ms since 1970
    std::uint32_t times = 0;
    std::string source;
    std::optional<std::string> image;  // picture file
    std::optional<std::string> thumb;  // thumbnail file

    friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

struct HistoryList {
    std::vector<ClipItem> items;  // in order_items order
    std::uint64_t max_items = 50;

    friend bool operator==(const HistoryList&, const HistoryList&) = default;
};

inline constexpr std::uint64_t kDefaultMaxItems = 50;

// One "history.list" request.
Result<HistoryList, std::string> history_list(const EngineClient& client);

// The reading of the request's "ok" value, apart from the engine.
Result<HistoryList, std::string> history_list_from_value(const json::Value& ok);
Result<ClipItem, std::string> clip_item_from_value(const json::Value& element);

// Pinned items first by pin time (then id), then the others newest first; both stable.
std::vector<ClipItem> order_items(std::vector<ClipItem> items);

// The self-test's details, in words: item "x": text "Hello", 5 characters, 1 lines, plain, 0x0,
// 5 bytes, not pinned (pin time 0), copied at 1700000000000, 1 times, from "Notepad", picture none,
// thumbnail none.
void describe_clip_item(const ClipItem& item, std::string& out);
std::string describe_clip_item(const ClipItem& item);
std::string describe_clip_items(std::span<const ClipItem> items);     // "a; b", or "no items"
std::string describe_clip_item(const std::optional<ClipItem>& item);  // the item, or "no item"

}  // namespace tavrin
