/*
 * Joins the portable drop entries to Windows: the system's format registration supplies the id,
 * and the finished list goes to the shell's clipboard write.
 */
#include "features/capture/file_drop.hpp"

#include "pasteboard/windows/clipboard.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

std::vector<ClipboardEntry> file_drop_entries(const std::filesystem::path& path) {
    return file_drop_entries_with(path, register_clipboard_format);
}

bool copy_file_to_clipboard(const Core& core, const std::filesystem::path& path) {
    return write_clipboard_via_shell(core, file_drop_entries(path));
}

}  // namespace tavrin
