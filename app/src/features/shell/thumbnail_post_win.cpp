// A capture worker's thumbnail request, handed to the shell window.
#include <windows.h>

#include "features/shell/neighbour_services.hpp"
#include "features/shell/shell_ids.hpp"

namespace tavrin {

void request_thumbnail(const Core& core, ThumbnailRequest request) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return;
    const std::uintptr_t key = posted_thumbnails().hand_over(std::make_unique<ThumbnailRequest>(std::move(request)));
    if (PostMessageW(shell, message_id(ShellMessage::ShowThumbnail), 0, static_cast<LPARAM>(key)) == FALSE) {
        posted_thumbnails().take(key);
    }
}

}  // namespace tavrin
