// Group "Windows": the application core's Windows services.
#include <algorithm>
#include <filesystem>
#include <string>

#include "base/text.hpp"
#include "entry/selftest/check_groups.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/screenshot.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/known_folders.hpp"
#include "platform/sys/sign_in.hpp"

namespace tavrin {

void run_windows_checks(CheckRun& run) {
    print_group_header(run, "Windows");
    const std::string wav = shutter_sound_wav();
    // Bytes 4 to 7 hold the RIFF chunk size, so "WAVE" is looked for at 8. The length test comes
    // first because substr throws when its start lies past the end.
    report_check(run, "the shutter sound is a WAV",
                 wav.starts_with("RIFF") && wav.size() > 10'000 && wav.substr(8, 4) == "WAVE");
    const std::string program = "D:\\Apps\\Tavrin Clipboard Manager.exe";
    const std::string command = wide_to_utf8(sign_in_command(utf8_to_wide(program)));
    // The path has 36 characters, the two quotes make 38, and " --background" adds 13: 51.
    report_check(run, "the login command quotes the path",
                 command == "\"" + program + "\" --background" && command.size() == 51);
    report_check(run, "Pictures\\Screenshots is known", screenshots_folder().filename() == kScreenshotsFolderName);
    const std::filesystem::path recordings = recordings_folder();
    report_check(run, "Videos\\Screen Recordings", recordings.filename() == kRecordingsFolderName);
    // The default is passed as a function, which capture_folder calls for the blank setting;
    // "D:\x" must come back unchanged.
    report_check(run, "an empty folder setting means the default",
                 same_path(capture_folder("", recordings_folder), recordings) &&
                     same_path(capture_folder("D:\\x", recordings_folder), std::filesystem::path(L"D:\\x")));
    const std::string name = instance_name();
    const bool own_folder =
        data_dir_overridden() && canonical_folder_text(data_dir()) != canonical_folder_text(default_data_dir());
    // Comparing two booleans checks both directions: a separate folder needs the "." suffix, and
    // an override that names the default folder must not have it.
    report_check(run, "a test data folder has its own lock",
                 name.starts_with(std::string(kInstanceIdBase) + ".") == own_folder);
}

}  // namespace tavrin
