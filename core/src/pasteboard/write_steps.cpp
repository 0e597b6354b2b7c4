#include "pasteboard/write_steps.hpp"

#include <fmt/format.h>

#include "base/os_error.hpp"

namespace tavrin {

Result<std::uint64_t, PasteboardWriteError> run_clipboard_write(const ClipboardWriteCalls& calls,
                                                                const std::vector<ClipboardEntry>& entries) {
    if (!calls.open())
        return err(engine_error(error_code::pasteboard,
                                "Another app is holding the clipboard, so the item wasn't put on it"));
    // While the clipboard is open only this write changes it.
    const std::uint64_t opened_at = calls.sequence();
    // The first failure: the step and the system's error, for the log.
    std::optional<std::string> failure;
    if (const std::optional<std::uint32_t> code = calls.empty())
        failure = fmt::format("emptying the clipboard failed: {}", os_error_text(static_cast<int>(*code)));
    for (const ClipboardEntry& entry : entries) {
        const std::optional<std::uint32_t> refused = calls.put(entry);
        if (refused && !failure) {
            failure =
                fmt::format("format {} wasn't taken: {}", entry.format, os_error_text(static_cast<int>(*refused)));
        }
    }
    calls.close();
    const std::uint64_t sequence = calls.sequence();
    if (!failure) return sequence;
    PasteboardWriteError error(engine_error(error_code::pasteboard, "Windows didn't take the item onto the clipboard"),
                               std::nullopt, std::move(*failure));
    if (sequence != opened_at) error.changed_to = sequence;
    return err(std::move(error));
}

}  // namespace tavrin
