// The real file work of an install and the entry point "Restart to Update".
#include <windows.h>

#include <chrono>

#include "base/atomic_file.hpp"
#include "base/env.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/updater/install.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/sign_in.hpp"

namespace tavrin {

namespace {

Status<std::string> last_error() { return err(last_os_error_text()); }

Status<std::string> start_program(const std::filesystem::path& program, std::uint32_t pid) {
    std::wstring command = L"\"" + program.native() + L"\" --background --wait-pid=" + std::to_wstring(pid);
    const std::wstring folder = program.parent_path().native();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                       &process) == FALSE) {
        return last_error();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok_unit;
}

}  // namespace

InstallSteps real_install_steps() {
    InstallSteps steps;
    // The file itself: a link of its name stays, and so does what it leads to.
    steps.delete_file = [](const std::filesystem::path& file) -> Status<std::string> {
        if (delete_file_if_present(file)) return ok_unit;
        return last_error();
    };
    // Made anew: a link left at its name is never copied through (the plain leftover was deleted).
    steps.copy_file = [](const std::filesystem::path& from, const std::filesystem::path& to) -> Status<std::string> {
        if (CopyFileW(from.c_str(), to.c_str(), TRUE) == FALSE) return last_error();
        return ok_unit;
    };
    // A plain rename in one folder: never copies, never replaces; a file held for a moment is waited out.
    steps.rename = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        return move_file_no_replace(from, to);
    };
    steps.read_file = [](const std::filesystem::path& file) { return read_file_bytes(file); };
    // Made anew, never written through a link of its name.
    steps.write_file = [](const std::filesystem::path& file, std::string_view bytes) {
        return write_file_anew(file, bytes, FlushMode::no_flush);
    };
    steps.start_program = start_program;
    steps.log = [](std::string_view line) { log_line(kUpdatesLog, line); };
    // Only a file known to be there counts: in doubt the install puts ".old" back rather than delete it.
    steps.exists = [](const std::filesystem::path& file) {
        return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    steps.pause = [](std::chrono::milliseconds pause) { Sleep(static_cast<DWORD>(pause.count())); };
    return steps;
}

void install_update(Core& core, const QuitRequest& quit) {
    install_update_with(core, InstallProcess{program_path(), current_process_id(), quit}, real_install_steps());
}

}  // namespace tavrin
