/*
 * Asks the shell for the user's known folders and passes what it finds, an empty answer included,
 * to the choose_ functions along with the user's temp folder.
 */
#include "platform/sys/known_folders.hpp"

#include "base/handles_com_win.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    CoTaskMemText text;  // freed even after a failure, as Windows asks
    if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, text.put())) || !text || text.get()[0] == L'\0') {
        return std::nullopt;
    }
    // The path copies the text, which is freed when this function returns.
    return std::filesystem::path(text.get());
}

std::filesystem::path recordings_folder() {
    return choose_recordings_folder(known_folder(FOLDERID_Videos), user_temp_folder());
}

std::filesystem::path screenshots_folder() {
    return choose_screenshots_folder(known_folder(FOLDERID_Screenshots), known_folder(FOLDERID_Pictures),
                                     user_temp_folder());
}

}  // namespace tavrin
