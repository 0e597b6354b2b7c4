// The road of a screenshot from the shortcut to the clipboard, the file and the thumbnail: the
// capture slot, the shutter sound, and the worker's steps. The steps that touch the system are
// replaceable (ScreenshotSteps, CaptureSlotSteps, StartSteps), so the rules run in plain tests;
// screenshot_win.cpp supplies the real ones. Any thread unless said otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/picture.hpp"
#include "base/result.hpp"
#include "features/capture/overlay.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/core.hpp"
#include "state/shared/finished_capture.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

inline constexpr std::string_view kCopyFailedTitle = "The screenshot couldn't be copied";
inline constexpr std::string_view kCopyFailedText = "Another app is using the clipboard. Try again.";
inline constexpr std::string_view kSaveFailedTitle = "The screenshot couldn't be saved";
inline constexpr std::string_view kTakenTitle = "Screenshot taken";

// 0 stays 0 (no thumbnail); 5, 10, 15, 30 and 60 stay; anything else is 15.
std::uint32_t thumbnail_seconds_for(std::uint32_t stored);

// The folder's own name for a notice (a trailing separator ignored); empty for a root.
std::string folder_display_name(const std::filesystem::path& folder);

// "Copied, and saved to {}. Click to show it." or "Saved to {}. Click to show it.".
std::string taken_notice_text(bool copied, const std::filesystem::path& folder);

// "screenshot {w}x{h} saved to {path}".
std::string saved_log_line(std::uint32_t width, std::uint32_t height, const std::filesystem::path& path);

// The shutter sound: a 16-bit mono 44.1 kHz WAV of 14,156 bytes, built fresh on each call.
std::string shutter_sound_wav();
// The same bytes, built once per process on first use and kept for its life.
const std::string& shutter_sound();

// What the worker does to the world, in the order it does it.
struct ScreenshotSteps {
    std::function<std::optional<AreaSelection>()> select;
    std::function<void()> release_capture;
    std::function<ScreenshotPrefs()> prefs;
    std::function<void()> play_shutter;
    std::function<Result<std::string, std::string>(const Picture&)> encode_png;
    std::function<bool(const std::string& png)> copy_png;  // true when the clipboard holds it
    std::function<std::filesystem::path()> default_folder;
    std::function<Result<std::filesystem::path, std::string>(const std::filesystem::path& folder, const Picture&,
                                                             PictureFormat)>
        save;
    std::function<void(std::string_view line)> log;  // capture.log
    std::function<void(std::string_view title, std::string_view text, NoticeAction action)> notice;
    // Writes the PNG into the kept-captures folder; its path, or none when that failed.
    std::function<std::optional<std::filesystem::path>(const std::string& png)> keep_copy;
    std::function<void(FinishedCapture, std::uint32_t seconds)> thumbnail;
};

// The worker's body: the overlay, the slot released as soon as it closes, then sound, copy, save,
// log line, and a notice or a thumbnail request.
void run_screenshot(const ScreenshotSteps& steps);

// Claiming the capture slot and clearing the screen of the program's own windows.
struct CaptureSlotSteps {
    std::function<bool()> hide_thumbnail;  // true when one was showing
    std::function<void()> hide_main_window;
    std::function<void(std::uint32_t ms)> sleep_ms;
};

// False, and nothing done, when another capture holds the slot. The caller owns the slot after
// true and must release it once its overlay has closed.
bool begin_capture_with(Core& core, const CaptureSlotSteps& steps);

struct StartSteps {
    std::function<bool()> begin_capture;
    std::function<bool()> start_worker;  // false when the thread could not be started
    std::function<void()> beep;
};

// Refuses with a beep while a recording runs or another capture holds the slot; a worker that
// can't start gives the slot back and beeps, so later captures are not refused for ever.
void start_screenshot_with(Core& core, const StartSteps& steps);

#ifdef _WIN32
// Shell thread: sends HideThumbnail, hides the List view and waits for the windows to go.
bool begin_capture(Core& core);
// The "screenshot" thread's body; holds its Core reference until it ends.
void screenshot_thread_main(std::shared_ptr<Core> core);
// Shell thread: the screenshot shortcut or menu item. The worker keeps a copy of `core`.
void start_screenshot(const std::shared_ptr<Core>& core);
#endif

}  // namespace tavrin
