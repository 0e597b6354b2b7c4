// What the Settings page asks of Windows and of the shell thread, behind one table of calls so the
// page itself stays portable and can be driven headless. settings_platform() is the real table
// (Windows); tests hand the page one of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

struct SettingsPlatform {
    // Posts a ShellMessage to Core's shell window, when it is known.
    std::function<void(const Core&, std::uint32_t message, std::uintptr_t wparam)> post_shell;
    // Starts the shell's shortcut recorder (ShortcutRecorder with wParam 1).
    std::function<void(const Core&)> start_shortcut_recorder;
    // The modifier bits the shortcut recorder sees held; 0 when none or no recording runs.
    std::function<std::uint32_t()> held_shortcut_recorder_mods;
    std::function<void()> play_shutter_sound;
    // The confirmation owned by `owner` (a task dialog with one confirming button and Cancel); true when
    // the confirming button was pressed. Modal: the GUI thread's loop runs inside it.
    std::function<bool(WindowId owner, const std::string& title, const std::string& instruction,
                       const std::string& content, const std::string& button)>
        confirm;
    // The folder chooser; none on cancel or failure.
    std::function<std::optional<std::filesystem::path>(WindowId owner, const std::filesystem::path& start)> pick_folder;
    // Creates the folder with its parents and opens it in File Explorer when it then is a folder;
    // the error says why it isn't opened.
    std::function<Status<std::string>(const std::filesystem::path&)> open_folder;
    // The Run value: written or removed; then read back.
    std::function<Status<std::string>(bool on)> set_sign_in;
    std::function<bool()> sign_in_is_set;
    std::function<std::filesystem::path()> screenshots_folder;
    std::function<std::filesystem::path()> recordings_folder;
    // Restart to Update: the updater's install, ended by the program's one quit.
    std::function<void(Core&)> install_update;
};

// Whether the open-folder button may hand the path to the shell: it names a folder, also through a
// link or a junction, on a network share or with files on demand (a reparse point), but never a file,
// which the shell would run. The error says why not, naming the folder. (Windows only.)
Status<std::string> openable_folder(const std::filesystem::path& folder);

// The table of the running Windows. (Windows only.)
const SettingsPlatform& settings_platform();

}  // namespace tavrin::gui
