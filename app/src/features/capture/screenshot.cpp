/*
 * Carries a screenshot from the claim of the capture slot to its notice or thumbnail, with the
 * system reached through functions passed in. start_screenshot_with takes the slot by way of
 * begin_capture and starts a worker, which from then on owes the release. run_screenshot is the
 * worker's order of work: select, release the slot, then encode, copy, save and report. The other
 * functions give it the texts, the thumbnail's time and the shutter sound, which is computed
 * rather than loaded.
 */
#include "features/capture/screenshot.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/le_bytes.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"

namespace tavrin {

std::uint32_t thumbnail_seconds_for(std::uint32_t stored) {
    switch (stored) {
        case 0:
        case 5:
        case 10:
        case 15:
        case 30:
        case 60: return stored;
        default: return 15;
    }
}

std::string folder_display_name(const std::filesystem::path& folder) {
    // has_relative_path() keeps a root such as "D:\" out of the second step, so its name stays
    // empty.
    std::filesystem::path name = folder.filename();
    // "D:\Shots\" names the folder "Shots" too.
    if (name.empty() && folder.has_relative_path()) name = folder.parent_path().filename();
    return path_to_utf8(name);
}

std::string taken_notice_text(bool copied, const std::filesystem::path& folder) {
    const std::string name = folder_display_name(folder);
    return copied ? fmt::format("Copied, and saved to {}. Click to show it.", name)
                  : fmt::format("Saved to {}. Click to show it.", name);
}

std::string saved_log_line(std::uint32_t width, std::uint32_t height, const std::filesystem::path& path) {
    return fmt::format("screenshot {}x{} saved to {}", width, height, path_to_utf8(path));
}

namespace {

constexpr std::uint32_t kShutterSamples = 7056;
constexpr std::uint32_t kShutterRate = 44100;

}  // namespace

std::string shutter_sound_wav() {
    const std::uint32_t data_size = kShutterSamples * 2;
    std::string wav;
    wav.reserve(44 + data_size);
    wav += "RIFF";
    // The RIFF size counts what follows this field: 36 more header bytes and the samples, 14112 +
    // 36 = 14148.
    put_u32(wav, data_size + 36);
    wav += "WAVEfmt ";
    put_u32(wav, 16);
    put_u16(wav, 1);
    put_u16(wav, 1);
    put_u32(wav, kShutterRate);
    // Bytes per second: two for each mono sample, so 88200.
    put_u32(wav, kShutterRate * 2);
    put_u16(wav, 2);
    put_u16(wav, 16);
    wav += "data";
    put_u32(wav, data_size);
    // Filtered noise under two decaying clicks 70 ms apart, all in 32-bit floating point.
    std::uint32_t x = 0x12345678u;
    float lp = 0.0f;
    for (std::uint32_t n = 0; n < kShutterSamples; ++n) {
        // Xorshift never reaches 0 from a seed other than 0, and the fixed seed makes each call
        // build the same bytes.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float noise = (static_cast<float>(x) * (1.0f / 4294967296.0f) * 2.0f - 1.0f) * 0.45f;
        // A one-pole low-pass. With noise within 0.45 either way, lp stays within 0.45 / (1 -
        // 0.55) = 1, so the loudest sample, at the first click, is at most about 0.9 * 26000 =
        // 23400 and fits 16 bits.
        lp = lp * 0.55f + noise;
        const float t = static_cast<float>(n) / static_cast<float>(kShutterRate);
        float envelope = 0.9f * std::exp(-70.0f * t);
        if (t >= 0.07f) envelope += 0.7f * std::exp(-70.0f * (t - 0.07f));
        const float sample = std::clamp(envelope * lp * 26000.0f, -32000.0f, 32000.0f);
        // Through int16_t first, so that a negative sample keeps its two's complement bits: -1 is
        // written as 0xFFFF.
        put_u16(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)));
    }
    return wav;
}

const std::string& shutter_sound() {
    // Never freed: a sound may still be playing from it while the process ends.
    static const std::string* const wav = new std::string(shutter_sound_wav());
    return *wav;
}

void run_screenshot(const ScreenshotSteps& steps) {
    std::optional<AreaSelection> selection = steps.select();
    // Before the check below, so that a cancelled selection gives the slot back too.
    steps.release_capture();
    if (!selection || !selection->picture) return;
    Picture& picture = *selection->picture;

    const ScreenshotPrefs prefs = steps.prefs();
    const std::uint32_t seconds = thumbnail_seconds_for(prefs.thumbnail);
    if (prefs.sound) steps.play_shutter();

    bool copied = false;
    std::optional<std::string> png;
    // With saving off the copy is made even if the copy preference is off, or the screenshot would
    // end up nowhere.
    if (prefs.copy || !prefs.save) {
        Result<std::string, std::string> encoded = steps.encode_png(picture);
        if (!encoded) {
            steps.log(fmt::format("screenshot PNG failed: {}", encoded.error()));
        } else {
            png = std::move(encoded).value();
            copied = steps.copy_png(*png);
        }
        // A failed encoding and a failed copy end here alike. With saving on, neither stops the
        // save.
        if (!prefs.save && !copied) {
            steps.notice(kCopyFailedTitle, kCopyFailedText, notice_action::None{});
            return;
        }
    }

    if (prefs.save) {
        const std::filesystem::path folder = capture_folder(prefs.folder, steps.default_folder);
        Result<std::filesystem::path, std::string> saved = steps.save(folder, picture, prefs.format);
        if (!saved) {
            // No return here: a copy that reached the clipboard can still get a thumbnail below.
            steps.notice(kSaveFailedTitle, saved.error(), notice_action::OpenSettings{});
        } else {
            steps.log(saved_log_line(picture.width, picture.height, *saved));
            if (seconds == 0) {
                steps.notice(kTakenTitle, taken_notice_text(copied, folder), notice_action::ShowFile{*saved});
            } else {
                // The pixels are moved out, so anything that reads the picture, like the log line
                // above, has to come first.
                steps.thumbnail(FinishedCapture{*saved, std::move(picture), selection->rect, false}, seconds);
            }
            return;
        }
    }

    // Nothing saved: a copy on the clipboard still gets its thumbnail, from a kept file it can open.
    if (!copied || seconds == 0 || !png) return;
    const std::optional<std::filesystem::path> kept = steps.keep_copy(*png);
    if (!kept) return;
    steps.thumbnail(FinishedCapture{*kept, std::move(picture), selection->rect, false}, seconds);
}

bool begin_capture_with(Core& core, const CaptureSlotSteps& steps) {
    if (!claim_capture(core)) return false;
    // Hidden whatever the view is; the result only decides about the shorter wait.
    const bool thumbnail_was_showing = steps.hide_thumbnail();
    if (current_view(core) == View::List) {
        steps.hide_main_window();
        // This longer wait serves for the thumbnail as well, so the two are not added up.
        steps.sleep_ms(120);
    } else if (thumbnail_was_showing) {
        steps.sleep_ms(80);
    }
    return true;
}

void start_screenshot_with(Core& core, const StartSteps& steps) {
    // The recording test comes first, so a refusal for that reason neither claims the slot nor
    // hides a window.
    if (is_recording(core) || !steps.begin_capture()) {
        steps.beep();
        return;
    }
    if (!steps.start_worker()) {
        release_capture(core);
        steps.beep();
    }
}

}  // namespace tavrin
