// The write step's order and its answer, apart from the calls into Windows so that it runs with
// test doubles too: open, empty, put each entry, close, then the error or the sequence number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "pasteboard/formats.hpp"
#include "pasteboard/pasteboard.hpp"

namespace tavrin {

// The calls one write makes. A failing `empty` or `put` answers the system's error number, read
// at once: the calls that follow (freeing the block, closing the clipboard) may overwrite it.
struct ClipboardWriteCalls {
    std::function<bool()> open;  // with retries; true: the clipboard is open
    std::function<std::optional<std::uint32_t>()> empty;
    std::function<std::optional<std::uint32_t>(const ClipboardEntry&)> put;
    std::function<void()> close;
    std::function<std::uint64_t()> sequence;
};

// "Another app is holding the clipboard, so the item wasn't put on it" when it can't be opened;
// "Windows didn't take the item onto the clipboard", naming the sequence number it left when the
// clipboard changed all the same, with the first failure's step and system error as the detail for
// the log; otherwise the sequence number right after the clipboard was closed. A refused entry
// doesn't stop the others.
Result<std::uint64_t, PasteboardWriteError> run_clipboard_write(const ClipboardWriteCalls& calls,
                                                                const std::vector<ClipboardEntry>& entries);

}  // namespace tavrin
