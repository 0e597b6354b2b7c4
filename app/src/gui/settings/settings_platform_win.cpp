#include "gui/settings/settings_platform.hpp"

#include <windows.h>
#include <mmsystem.h>

#include <system_error>

#include "features/shell/shell_state_win.hpp"
#include "gui/settings/shutter_sound.hpp"
#include "gui/settings/sign_in_value.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/known_folders.hpp"
#include "platform/sys/sign_in.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::ui {

namespace {

void post_to_shell(const Core& core, std::uint32_t message, std::uintptr_t wparam) {
    const auto shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell != nullptr) PostMessageW(shell, message, static_cast<WPARAM>(wparam), 0);
}

void play_shutter() {
    const std::string& wav = shutter_sound_bytes();
    if (wav.empty()) return;
    PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void open_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A file or a link under that name is not opened: the shell would run or follow it.
    if (is_plain_folder(folder)) shell_open_path(folder);
}

bool read_sign_in() {
    // 4096 bytes, zero-filled: a longer value doesn't fit and counts as not set.
    std::wstring buffer(2048, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const std::wstring key(kRunKey), name(kRunValueName);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    buffer.resize(std::min<std::size_t>(size / sizeof(wchar_t), buffer.size()));
    while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
    const auto program = program_path();
    if (!program) return false;
    return sign_in_value_names(buffer, program->native());
}

}  // namespace

bool is_plain_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, ec);
    if (ec || status.type() != std::filesystem::file_type::directory) return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

const SettingsPlatform& settings_platform() {
    static const SettingsPlatform platform{
        post_to_shell,
        [](const Core& core) { request_shortcut_recording(core); },
        [] { return held_recorder_mods.load(); },
        play_shutter,
        [](WindowId owner, const std::filesystem::path& start) {
            return pick_folder(reinterpret_cast<WindowHandle>(owner), start);
        },
        open_folder,
        [](bool on) { return set_start_at_sign_in(on); },
        read_sign_in,
        [] { return screenshots_folder(); },
        [] { return recordings_folder(); },
    };
    return platform;
}

}  // namespace tavrin::ui
