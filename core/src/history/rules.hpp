// The rules that change the history list, and the look-ups of the requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/engine_error.hpp"
#include "base/result.hpp"
#include "history/item.hpp"
#include "history/store.hpp"
#include "pasteboard/clip_content.hpp"

namespace tavrin {

// Records a copied content: a known id moves to the front, a new one is added (pictures are decoded
// and thumbnailed first, and kept in memory until the save writes their files). Errors: "image",
// "io" (the save, or the pictures not saved yet would hold more than the store's pending_picture_limit).
Status<EngineError> add_item(HistoryStore& store, const ClipContent& content, std::string_view source,
                             std::int64_t now);

// What add_item did. `recorded`: the list took the copy (it stays in memory even when the save
// then failed). `error`: what failed, before the change or in the save after it.
struct AddOutcome {
    bool recorded = false;
    std::optional<EngineError> error;
};
AddOutcome record_copy(HistoryStore& store, const ClipContent& content, std::string_view source, std::int64_t now);

// Errors (nothing changed): "not_found"; for a pin, a file that would gain the item and can't be
// written yet.
Result<ListChange, EngineError> set_pinned(HistoryStore& store, std::string_view id, bool pinned, std::int64_t now);
Result<ListChange, EngineError> delete_item(HistoryStore& store, std::string_view id);
Result<ListChange, EngineError> mark_pasted(HistoryStore& store, std::string_view id, std::int64_t now);

// Removes every item, or every unpinned one with keep_pinned; with `only`, just those of the
// listed ids (unknown ids are passed over), so that items that came after the list was made stay.
struct Cleared {
    std::uint64_t removed = 0;
    std::optional<EngineError> unsaved;  // as ListChange
};
Cleared clear_history(HistoryStore& store, bool keep_pinned,
                      const std::optional<std::vector<std::string>>& only = std::nullopt);

// Null when no item has the id. The pointer lives until the list changes.
const Item* find_item(const HistoryStore& store, std::string_view id);

// What to put on the clipboard for an item. Errors: "not_found".
Result<ClipContent, EngineError> item_content(const HistoryStore& store, std::string_view id, bool plain);

}  // namespace tavrin
