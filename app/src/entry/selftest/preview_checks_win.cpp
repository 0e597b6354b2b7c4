// Group "Preview": the Preview window's size rule, the player's time text and the file actions.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/samples.hpp"
#include "entry/selftest/selftest.hpp"
#include "features/capture/capture_files.hpp"
#include "gui/preview/preview_files.hpp"
#include "gui/preview/preview_rules.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/known_folders.hpp"

namespace tavrin {

namespace {

namespace preview = gui::preview;
using preview::ClientSize;
using preview::preview_window_size;

// A 1920 × 1080 screen with a 1920 × 1040 work area; the window frame is left out.
constexpr double kWorkWidth = 1920;
constexpr double kWorkHeight = 1040;

// Passes 0 for both frame sizes, so what comes back is the picture plus the margins the rule adds.
// Callers give a work area of their own only where the default would cap the result.
ClientSize window_for(double width, double height, double scale, bool is_video, double work_width = kWorkWidth,
                      double work_height = kWorkHeight) {
    return preview_window_size(width, height, work_width, work_height, 0, 0, scale, is_video);
}

}  // namespace

// The size checks are pure arithmetic. From the test folder on, the checks work on real files and
// build on each other: the PNG is written first, the JPEG is made from it, and both are read back
// before the folder goes.
void run_preview_checks(CheckRun& run) {
    print_group_header(run, "Preview");
    // At scale 1.0 a screenshot gets 32 added to its width and 92 to its height: 800 + 32 = 832
    // and 500 + 92 = 592.
    report_check(run, "a screenshot opens at 100 % with room for the bar",
                 window_for(800, 500, 1.0, false) == ClientSize{832, 592});
    const ClientSize big = window_for(6000, 4000, 1.0, false);
    report_check(run, "a big one is at most 70 % of the screen",
                 big.width <= 0.7 * kWorkWidth + 1 && big.height <= 0.7 * kWorkHeight + 1);
    report_check(run, "a tiny one still gets a usable window", window_for(16, 16, 1.0, false) == ClientSize{660, 420});
    // The minimum of 660 × 420 is multiplied by the scale. The 840 is above 70 % of the work
    // height (0.7 × 1040 = 728), so here the minimum wins over that cap.
    report_check(run, "at 200 % the smallest window is twice as large",
                 window_for(16, 16, 2.0, false) == ClientSize{1320, 840});
    // On a 2560 × 1440 screen, where 70 % leaves the video its own size.
    report_check(run, "a recording gets room for its controls",
                 window_for(1280, 720, 1.0, true, 2560, 1400) == ClientSize{1312, 856});
    bool within = true;
    for (double scale : {1.0, 1.5, 2.0, 3.0})
        for (bool video : {false, true}) {
            // A frame of 16 × 39 leaves 1264 × 681 for the client area. The minimum alone would be
            // 1980 × 1260 at scale 3.0, so the screen limit has to win over it.
            const ClientSize s = preview_window_size(16, 16, 1280, 720, 16, 39, scale, video);
            if (s.width > 1280 - 16 || s.height > 720 - 39) within = false;
        }
    report_check(run, "never larger than the screen", within);
    const ClientSize fitted = window_for(4000, 1000, 1.0, false);
    const ClientSize small = window_for(700, 400, 1.0, false);
    report_check(run, "the picture is fitted, never enlarged",
                 fitted.width <= 0.7 * kWorkWidth + 1 && fitted.width - 32 < 4000 && small == ClientSize{732, 492});
    // The room beside and below scales with the display; the picture's pixels don't.
    report_check(run, "100 % at 150 % scaling is a pixel for a pixel",
                 window_for(1000, 500, 1.5, false) == ClientSize{1000 + 48, 500 + 138});
    report_check(run, "times read 0:07 and 1:05",
                 preview::play_time_text(7) == "0:07" && preview::play_time_text(65) == "1:05" &&
                     preview::play_time_text(0) == "0:00");
    Prefs prefs;
    prefs.recording.folder = "D:\\Clips";
    report_check(run, "Save As starts in the capture's folder",
                 same_path(preview::save_as_start_folder(false, prefs, screenshots_folder()), screenshots_folder()) &&
                     same_path(preview::save_as_start_folder(true, prefs, recordings_folder()),
                               std::filesystem::path(L"D:\\Clips")));

    // The name is one of kSelfTestFolderNames, which is what lets remove_test_folders recognise
    // the folder at the end of the run.
    const std::filesystem::path folder = make_test_folder("preview");
    const std::filesystem::path png_file = join_path(folder, "Screenshot 2026-12-10 090503.png");
    // The largest values are 23 × 10 = 230 and 15 × 15 = 225, so no colour byte wraps. A failed
    // encode writes an empty file, and the checks for the PNG's first bytes then fail.
    auto png = encode_picture(gradient_picture(24, 16, 10, 15, 120), PictureFormat::Png);
    (void)write_whole_file(png_file, png ? *png : std::string(), FlushMode::no_flush);
    const std::filesystem::path copy = join_path(folder, "Copy.png");
    report_check(run, "Save As copies the file",
                 preview::save_capture_as(png_file, copy).ok() && read_file_bytes(copy) == read_file_bytes(png_file));
    const std::filesystem::path jpeg = join_path(folder, "Copy.jpg");
    // FF D8 opens a JPEG file, so this proves a conversion, not a copy under a new name. The file
    // is also the input of the clipboard check below.
    report_check(run, "saved as .jpg it becomes a JPEG",
                 preview::save_capture_as(png_file, jpeg).ok() &&
                     read_file_bytes(jpeg).value_or("").starts_with("\xFF\xD8"));
    report_check(run, "saving over itself leaves it alone",
                 preview::save_capture_as(png_file, png_file).ok() &&
                     read_file_bytes(png_file).value_or("").starts_with("\x89PNG"));
    auto from_jpeg = preview::picture_file_as_png(jpeg);
    auto from_png = preview::picture_file_as_png(png_file);
    const auto png_bytes = read_file_bytes(png_file);
    report_check(run, "a JPEG goes to the clipboard as a PNG",
                 from_jpeg && from_jpeg->starts_with("\x89PNG") &&
                     (from_png ? png_bytes == *from_png : !png_bytes));
    remove_test_folder(folder);
}

}  // namespace tavrin
