#include "pasteboard/write_steps.hpp"

#include <fmt/format.h>

namespace tavrin {

Result<std::uint64_t, PasteboardWriteError> run_clipboard_write(const ClipboardWriteCalls& calls,
                                                                const std::vector<ClipboardEntry>& entries) {
    if (!calls.open())
        return err(engine_error(error_code::pasteboard,
                                "Another app is holding the clipboard, so the item wasn't put on it"));
    // While the clipboard is open only this write changes it.
    const std::uint64_t opened_at = calls.sequence();
    std::optional<std::uint32_t> failure = calls.empty();
    for (const ClipboardEntry& entry : entries) {
        const std::optional<std::uint32_t> refused = calls.put(entry);
        if (refused && !failure) failure = refused;
    }
    calls.close();
    const std::uint64_t sequence = calls.sequence();
    if (!failure) return sequence;
    PasteboardWriteError error(engine_error(
        error_code::pasteboard, fmt::format("Windows didn't take the item onto the clipboard (error {})", *failure)));
    if (sequence != opened_at) error.changed_to = sequence;
    return err(std::move(error));
}

}  // namespace tavrin
