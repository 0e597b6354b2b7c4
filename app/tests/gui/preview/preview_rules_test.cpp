#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/preview/preview_rules.hpp"

namespace tavrin::gui::preview {
namespace {

struct SizeCase {
    const char* what;
    double width, height, work_w, work_h, frame_w, frame_h, scale;
    bool video;
    ClientSize expected;
};

TEST(PreviewWindowSize, Table) {
    const double nan = std::nan("");
    const SizeCase cases[] = {
        {"800 x 500 picture at 100 %", 800, 500, 3840, 2160, 0, 0, 1.0, false, {832, 592}},
        {"1280 x 720 recording at 100 %", 1280, 720, 3840, 2160, 0, 0, 1.0, true, {1312, 856}},
        {"tiny picture at 100 %", 10, 10, 1920, 1040, 0, 0, 1.0, false, {660, 420}},
        {"tiny picture at 150 %", 10, 10, 2560, 1400, 0, 0, 1.5, false, {990, 630}},
        {"tiny picture at 200 %", 10, 10, 3840, 2080, 0, 0, 2.0, false, {1320, 840}},
        {"tiny recording at 200 %", 10, 10, 3840, 2080, 0, 0, 2.0, true, {1320, 840}},
        {"300 x 200 picture at 150 % stays pixel for pixel", 300, 200, 2560, 1400, 16, 39, 1.5, false, {990, 630}},
        // 0.7 x 1920 - 16 - 32 = 1296 across; 0.7 x 1040 - 39 - 92 = 597 down: k = 597 / 1080.
        {"full-screen picture at 100 % with a frame", 1920, 1080, 1920, 1040, 16, 39, 1.0, false, {1093, 689}},
        // Same with the player's room: k = (728 - 39 - 136) / 1080.
        {"full-screen recording at 100 % with a frame", 1920, 1080, 1920, 1040, 16, 39, 1.0, true, {1015, 689}},
        // 200 %: k = (0.7 x 2080 - 78 - 184) / 2160 = 1194 / 2160.
        {"4K recording at 200 %", 3840, 2160, 3840, 2080, 32, 78, 2.0, true, {2030, 1378}},
        {"huge picture: at most 70 % of the work area", 20000, 20000, 1920, 1040, 16, 39, 1.0, false, {660, 689}},
        {"never larger than the work area", 10, 10, 600, 400, 16, 39, 1.0, false, {584, 361}},
        {"a side of 0 counts as 1", 0, 0, 1920, 1040, 0, 0, 1.0, false, {660, 420}},
        {"a work area that is not a number leaves the minimum", 800, 500, nan, nan, 0, 0, 1.0, false, {660, 420}},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(preview_window_size(c.width, c.height, c.work_w, c.work_h, c.frame_w, c.frame_h, c.scale, c.video),
                  c.expected)
            << c.what;
    }
}

TEST(PreviewTitle, IsTheFileName) {
    EXPECT_EQ(preview_title(std::filesystem::path("Screenshots") / "Screenshot 2026-12-10 090503.png"),
              "Screenshot 2026-12-10 090503.png");
    EXPECT_EQ(preview_title(std::filesystem::path()), "");
}

TEST(PlayTime, Texts) {
    EXPECT_EQ(play_time_text(0), "0:00");
    EXPECT_EQ(play_time_text(7), "0:07");
    EXPECT_EQ(play_time_text(65), "1:05");
    EXPECT_EQ(play_time_text(3600), "60:00");
    EXPECT_EQ(position_text(7.9, 65.2), "0:07 / 1:05");
    EXPECT_EQ(position_text(-3, std::nan("")), "0:00 / 0:00");
    EXPECT_EQ(position_text(5, std::numeric_limits<double>::infinity()), "0:05 / 0:00");
}

TEST(PreviewStatusLine, ShortAndLongLives) {
    const Clock::time_point now{};
    EXPECT_EQ(make_status("x", false, now).until - now, std::chrono::milliseconds(2200));
    EXPECT_EQ(make_status("x", true, now).until - now, std::chrono::milliseconds(6000));
    EXPECT_TRUE(make_status("x", true, now).long_kind);
}

TEST(SaveAs, FileTypesByCapture) {
    const FileType mp4{"MP4 video", "*.mp4", "mp4"};
    const FileType png{"PNG picture", "*.png", "png"};
    const FileType jpeg{"JPEG picture", "*.jpg;*.jpeg", "jpg"};
    EXPECT_EQ(save_as_file_types(true, "Recording 2026-12-10 090503.mp4"), (std::vector{mp4}));
    EXPECT_EQ(save_as_file_types(false, "Screenshot 2026-12-10 090503.png"), (std::vector{png, jpeg}));
    EXPECT_EQ(save_as_file_types(false, "Screenshot.JPG"), (std::vector{jpeg, png}));
    EXPECT_EQ(save_as_file_types(false, "Screenshot.jpeg"), (std::vector{jpeg, png}));
    EXPECT_EQ(save_as_file_types(false, ".jpg"), (std::vector{png, jpeg}));
}

TEST(SaveAs, LowerExtension) {
    EXPECT_EQ(lower_extension("a.PNG"), "png");
    EXPECT_EQ(lower_extension("a.tar.Gz"), "gz");
    EXPECT_EQ(lower_extension(".png"), "");
    EXPECT_EQ(lower_extension("noext"), "");
    EXPECT_EQ(lower_extension("a."), "");
}

TEST(SaveAs, StartFolderFollowsTheCaptureFolderRule) {
    const std::filesystem::path fallback = "default";
    Prefs prefs;
    EXPECT_EQ(save_as_start_folder(false, prefs, fallback), fallback);
    prefs.screenshot.folder = " \t ";
    EXPECT_EQ(save_as_start_folder(false, prefs, fallback), fallback);
    prefs.recording.folder = "D:\\Clips";
    EXPECT_EQ(save_as_start_folder(true, prefs, fallback), std::filesystem::path("D:\\Clips"));
    EXPECT_EQ(save_as_start_folder(false, prefs, fallback), fallback);
    // Captures go to a folder setting as written, so Save As starts in that very folder.
    prefs.screenshot.folder = " Shots ";
    EXPECT_EQ(save_as_start_folder(false, prefs, fallback), std::filesystem::path(" Shots "));
}

TEST(PreviewTexts, Messages) {
    const std::filesystem::path file = std::filesystem::path("shots") / "Screenshot 1.png";
    EXPECT_EQ(file_name_text(file), "Screenshot 1.png");
    EXPECT_EQ(file_name_text(std::filesystem::path("")), "");
    EXPECT_EQ(gone_message(file), "Screenshot 1.png isn't there any more.");
    EXPECT_EQ(saved_as_message(std::filesystem::path("shots") / "Copy.jpg"), "Saved as Copy.jpg in shots.");
    EXPECT_EQ(saved_as_message(std::filesystem::path("Copy.jpg")), "Saved as Copy.jpg in .");
    EXPECT_EQ(cant_be_saved_message(std::filesystem::path("x.png"), "denied"), "x.png can't be saved (denied).");
    // The system's words without the error number.
    EXPECT_EQ(cant_be_saved_message(std::filesystem::path("x.png"), "Access is denied. (os error 5)"),
              "x.png can't be saved (Access is denied.).");
    EXPECT_EQ(cant_be_read_message(std::filesystem::path("x.png"), "The system cannot find the file specified. (os error 2)"),
              "x.png can't be read (The system cannot find the file specified.).");
    EXPECT_EQ(delete_instruction(false), "Delete this screenshot?");
    EXPECT_EQ(delete_instruction(true), "Delete this recording?");
    EXPECT_EQ(delete_content(file), "\u201CScreenshot 1.png\u201D goes to the Recycle Bin.");
    EXPECT_EQ(not_deleted_message(file),
              "Screenshot 1.png is a link or a file with another name too: nothing is deleted.");
}

}  // namespace
}  // namespace tavrin::gui::preview
