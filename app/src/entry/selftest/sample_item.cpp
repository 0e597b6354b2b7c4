/*
 * Builds a history item by hand from a few values and fills in the rest: the counts come from the
 * preview text, and a picture gets a fixed 800 × 600.
 */
#include "entry/selftest/sample_item.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tavrin {

std::size_t sample_line_count(std::string_view text) {
    if (text.empty()) return 1;
    std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // With two breaks in "a\nb\n" this leaves 1, so the result is 2; a lone "\n" gives 1.
    if (text.back() == '\n') --breaks;
    return breaks + 1;
}

ClipItem make_sample_item(std::string_view id, std::string_view preview, std::int64_t copied, bool pinned,
                          std::int64_t pinned_at, bool image) {
    ClipItem item;
    item.id = std::string(id);
    item.kind = image ? "image" : "text";
    item.preview = std::string(preview);
    item.chars = count_scalars(preview);
    item.lines = sample_line_count(preview);
    item.rich = false;
    item.width = image ? 800 : 0;
    item.height = image ? 600 : 0;
    item.bytes = 0;
    item.pinned = pinned;
    item.pinned_at = pinned ? pinned_at : 0;
    item.copied = copied;
    item.times = 1;
    item.source = "Notepad";
    return item;
}

}  // namespace tavrin
