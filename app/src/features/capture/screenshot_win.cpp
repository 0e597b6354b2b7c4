// The real steps of a screenshot: the shell thread claims the slot and starts the "screenshot"
// thread, which runs the overlay, plays the shutter, and goes through the shell for the clipboard,
// the notices and the thumbnail.
#include <windows.h>
#include <mmsystem.h>

#include "base/start_thread.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/screenshot.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/folder_cleanup.hpp"
#include "platform/sys/known_folders.hpp"
#include "state/shared/view_requests.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

namespace {

// The thread's function owns its own reference to the Core, and is mutable so that it can move
// that reference on. A false result makes start_screenshot_with release the slot, which no worker
// would do then.
bool start_worker(std::shared_ptr<Core> core) {
    if (core == nullptr) return false;
    return start_detached_thread("screenshot", [core = std::move(core)]() mutable {
               screenshot_thread_main(std::move(core));
           }).ok();
}

std::optional<std::filesystem::path> keep_copy(const std::string& png) {
    const std::filesystem::path folder = cache_subdir(kKeptCapturesFolder);
    // Old captures go before the new one is written, and the log gets a line only when something
    // was removed.
    const std::vector<std::string> removed = remove_old_captures(folder, file_time_now());
    if (!removed.empty()) log_line(kCaptureLog, cleanup_log_line(path_to_utf8(folder), removed));
    Result<std::filesystem::path, std::string> written =
        keep_capture_file(folder, capture_stem(kScreenshotWord, local_time_now()), png);
    // The error text is dropped here; run_screenshot then ends without a thumbnail, and the copy
    // stays on the clipboard.
    if (!written) return std::nullopt;
    return std::move(written).value();
}

}  // namespace

bool begin_capture(Core& core) {
    CaptureSlotSteps steps;
    // The shell's answer is taken as whether a thumbnail was showing, which picks the wait in
    // begin_capture_with.
    steps.hide_thumbnail = [&core] { return send_to_shell(core, ShellMessage::HideThumbnail); };
    steps.hide_main_window = [&core] { hide_main_window(core); };
    steps.sleep_ms = [](std::uint32_t ms) { Sleep(ms); };
    return begin_capture_with(core, steps);
}

void screenshot_thread_main(std::shared_ptr<Core> core) {
    // The steps below hold this plain reference. That works because `core` lives until this
    // function returns, and run_screenshot is done by then.
    Core& c = *core;
    ScreenshotSteps steps;
    steps.select = [] { return select_area(SelectionMode::Screenshot); };
    steps.release_capture = [&c] { release_capture(c); };
    steps.prefs = [&c] { return current_prefs(c).screenshot; };
    steps.play_shutter = [] {
        const std::string& wav = shutter_sound();
        // SND_MEMORY makes the first argument a pointer to the WAV bytes, hence the cast.
        // SND_ASYNC returns while the sound still plays from them, so they must be
        // shutter_sound()'s lasting string and not a local one. SND_NODEFAULT keeps Windows from
        // playing its default sound instead.
        PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
    };
    // PNG whatever format the preferences name: that format applies to the saved file alone.
    steps.encode_png = [](const Picture& picture) { return encode_picture(picture, PictureFormat::Png); };
    steps.copy_png = [&c](const std::string& png) { return copy_picture_to_clipboard(c, png); };
    steps.default_folder = [] { return screenshots_folder(); };
    steps.save = [](const std::filesystem::path& folder, const Picture& picture, PictureFormat format) {
        return save_screenshot(folder, picture, format);
    };
    steps.log = [](std::string_view line) { log_line(kCaptureLog, line); };
    steps.notice = [&c](std::string_view title, std::string_view text, NoticeAction action) {
        post_notice(c, title, text, std::move(action));
    };
    steps.keep_copy = keep_copy;
    steps.thumbnail = [&c](FinishedCapture capture, std::uint32_t seconds) {
        request_thumbnail(c, std::move(capture), seconds);
    };
    run_screenshot(steps);
}

void start_screenshot(const std::shared_ptr<Core>& core) {
    StartSteps steps;
    steps.begin_capture = [&core] { return begin_capture(*core); };
    // Captured by reference, since the steps run before this function returns; start_worker takes
    // its parameter by value, and that copy goes to the thread.
    steps.start_worker = [&core] { return start_worker(core); };
    steps.beep = [] { MessageBeep(MB_OK); };
    start_screenshot_with(*core, steps);
}

}  // namespace tavrin
