// A capture worker's thumbnail request, handed to the shell window.
#include <windows.h>

#include "features/capture/thumbnail_window.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

// One store for the whole process, so the worker that hands a request over and the thread that
// takes it meet in the same place.
PostedPayloads<ThumbnailRequest>& posted_thumbnails() {
    static PostedPayloads<ThumbnailRequest> requests;
    return requests;
}

void request_thumbnail(const Core& core, ThumbnailRequest request) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return;
    const std::uintptr_t key = posted_thumbnails().hand_over(std::make_unique<ThumbnailRequest>(std::move(request)));
    // The message carries only the key. If it can't be posted nobody will come for the request, so
    // it is taken back out of the store here.
    if (PostMessageW(shell, message_id(ShellMessage::ShowThumbnail), 0, static_cast<LPARAM>(key)) == FALSE) {
        posted_thumbnails().take(key);
    }
}

}  // namespace tavrin
