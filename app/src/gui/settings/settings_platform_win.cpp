/*
 * Fills the table through which the Settings page reaches Windows and the shell thread. Most
 * entries only forward to a function elsewhere; the logic kept here plays the sound, reads back
 * the sign-in value and opens a folder. Opening runs in a fixed order: create the folder, check
 * what the path leads to, then hand it to Explorer, with the first failed check ending it and
 * giving its text to the page.
 */
#include "gui/settings/settings_platform.hpp"

#include <windows.h>
#include <mmsystem.h>

#include <fmt/format.h>

#include <system_error>

#include "base/handles_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/capture/screenshot.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_thread.hpp"
#include "features/updater/install.hpp"
#include "gui/settings/sign_in_value.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/known_folders.hpp"
#include "platform/sys/sign_in.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::gui {

namespace {

void post_shell_message(const Core& core, std::uint32_t message, std::uintptr_t wparam) {
    post_to_shell(core, static_cast<ShellMessage>(message), wparam);
}

void play_shutter() {
    const std::string& wav = shutter_sound();
    if (wav.empty()) return;
    // With SND_MEMORY the first argument points at the sound's bytes, not at a name, hence the
    // cast. SND_ASYNC returns while the sound still plays, so the buffer must stay alive and
    // unchanged after this function ends.
    PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

Status<std::string> open_folder(const std::filesystem::path& folder) {
    std::error_code ignored;  // whether it is there now is what counts, and says why not
    // A folder that already exists is no error. If a file has the name, creation fails and the
    // check below words the reason.
    std::filesystem::create_directories(folder, ignored);
    if (auto openable = openable_folder(folder); !openable) return openable;
    return windows_shell_open_folder(folder);
}

// Each failure on the way, a missing value or an unknown program path, reads as "not set".
bool read_sign_in() {
    // 4096 bytes, zero-filled: a longer value doesn't fit and counts as not set.
    std::wstring buffer(2048, L'\0');
    // Counted in bytes both ways: the buffer's room going in, the value's length with its
    // terminator coming out.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const std::wstring key(kRunKey), name(kRunValueName);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // A value of 30 characters comes back as 62 bytes, so 31 units stay; the loop then drops the
    // terminator, which would otherwise take part in the comparison.
    buffer.resize(std::min<std::size_t>(size / sizeof(wchar_t), buffer.size()));
    while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
    const auto program = program_path();
    if (!program) return false;
    return sign_in_value_names(buffer, program->native());
}

}  // namespace

Status<std::string> openable_folder(const std::filesystem::path& folder) {
    // Converted before the system calls, so that it can't disturb the last error the messages
    // below read.
    const std::string shown = path_to_utf8(folder);
    // What the path leads to, through links and junctions: a OneDrive folder with files on demand is a
    // reparse point, and a share's folder may be one too; Explorer shows them as folders.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
        return err(fmt::format("The folder {} can\u2019t be opened: {}", shown, os_error_words(last_os_error_text())));
    }
    // For a link these are the link's own attributes, so a link made as a file link already ends
    // here.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return err(fmt::format("{} is a file, not a folder, so it isn\u2019t opened. Choose a folder with Change\u2026",
                               shown));
    }
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link to its target, and a folder
    // can be opened only with FILE_FLAG_BACKUP_SEMANTICS. A directory link that points at a file
    // passes the check above and is caught here.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link's own attributes: whether its target is a folder shows only on opening it.
        const KernelHandle target(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!target || !GetFileInformationByHandle(target.get(), &info)) {
            return err(fmt::format("The folder {} can\u2019t be opened: {}", shown, os_error_words(last_os_error_text())));
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return err(fmt::format("{} leads to a file, not a folder, so it isn\u2019t opened. Choose a folder with "
                                   "Change\u2026",
                                   shown));
        }
    }
    return ok_unit;
}

const SettingsPlatform& settings_platform() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries must follow the field order of SettingsPlatform: the two folder calls
    // have the same type, and swapping them would still compile.
    static const SettingsPlatform platform{
        post_shell_message,
        [](const Core& core) { request_shortcut_recording(core); },
        [] { return held_recorder_mods.load(); },
        play_shutter,
        [](WindowId owner, const std::string& title, const std::string& instruction, const std::string& content,
           const std::string& button) {
            return confirm_dialog(reinterpret_cast<WindowHandle>(owner), title, instruction, content, button);
        },
        [](WindowId owner, const std::filesystem::path& start) {
            return pick_folder(reinterpret_cast<WindowHandle>(owner), start);
        },
        open_folder,
        [](bool on) { return set_start_at_sign_in(on); },
        read_sign_in,
        [] { return screenshots_folder(); },
        [] { return recordings_folder(); },
        [](Core& core) { install_update(core, request_quit); },
    };
    return platform;
}

}  // namespace tavrin::gui
