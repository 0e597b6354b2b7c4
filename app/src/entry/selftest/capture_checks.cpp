// Groups "Screenshots" and "Thumbnail": capture file names and encodings, the thumbnail's picture
// and place, and the clean-up of kept captures.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/text.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/pixels.hpp"
#include "entry/selftest/samples.hpp"
#include "entry/selftest/selftest.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/overlay.hpp"
#include "features/capture/thumbnail_render.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

namespace {

// One byte is enough, as the checks look at names, times and existence. The write's result is
// dropped: a file that wasn't made fails the check that counts on it.
void write_x(const std::filesystem::path& file) { (void)write_whole_file(file, "x", FlushMode::no_flush); }

// The optional is handed on as it is. Compared with a pixel, an empty one is unequal, so a missing
// pixel fails its check instead of being read.
std::optional<PixelRgba> thumbnail_pixel(const RenderedThumbnail& t, std::int32_t x, std::int32_t y) {
    return pixel_at(t.rgba, t.width, t.height, x, y);
}

constexpr PixelRgba kPureWhite{255, 255, 255, 255};

}  // namespace

void run_screenshot_checks(CheckRun& run) {
    print_group_header(run, "Screenshots");
    // Hour 9, minute 5 and second 3 have one digit each, so the expected 090503 also proves the
    // padding with zeros.
    const std::string stem = capture_stem(kScreenshotWord, LocalTime{2026, 12, 10, 9, 5, 3});
    report_check(run, "files are named like Windows names them", stem == "Screenshot 2026-12-10 090503");

    const std::filesystem::path folder = make_test_folder("capture");
    // This file is what makes the name taken. The next check depends on it and expects the
    // numbering to begin at 2.
    write_x(join_path(folder, "Screenshot 2026-12-10 090503.png"));
    report_check(run, "an existing name gets a number",
                 unique_capture_path(folder, "Screenshot 2026-12-10 090503", "png").filename() ==
                     path_from_utf8("Screenshot 2026-12-10 090503 (2).png"));

    const Picture sample = gradient_picture(30, 20, 8, 12, 90);
    const auto png = encode_picture(sample, PictureFormat::Png);
    // When encoding failed there is nothing to decode. An error result stands in, so that the
    // check fails without reading an empty value.
    const auto png_back = png ? decode_png(*png) : Result<Picture, std::string>(err(std::string()));
    report_check(run, "PNG keeps every pixel",
                 png_back && png_back->width == 30 && png_back->height == 20 && png_back->rgba == sample.rgba);
    // JPEG loses detail, so the pixels aren't compared as they are for PNG: the check takes the
    // two bytes that begin a JPEG and the decoded size.
    const auto jpeg = encode_picture(sample, PictureFormat::Jpeg);
    report_check(run, "JPEG writes a JPEG of the same size",
                 jpeg && jpeg->starts_with("\xFF\xD8") && decoded_size(*jpeg) == PictureSize{30, 20});
    const auto saved = save_screenshot(folder, sample, PictureFormat::Jpeg);
    std::error_code ec;
    report_check(run, "a screenshot is saved as .jpg",
                 saved && saved->extension() == ".jpg" && std::filesystem::exists(*saved, ec));
    // The pointer moved 2 px across and 3 px up, which still counts as a click. The drag goes left
    // and down, so its corners must be put in order; right and bottom lie one past the last pixel,
    // 100 + 1 = 101 and 300 + 1 = 301.
    const auto click = selection_rect({100, 100}, {102, 97});
    const auto drag = selection_rect({100, 100}, {40, 300});
    report_check(run, "a click selects nothing, a drag its area",
                 !click && drag && drag->left == 40 && drag->top == 100 && drag->right == 101 && drag->bottom == 301);
    remove_test_folder(folder);
}

void run_thumbnail_checks(CheckRun& run) {
    print_group_header(run, "Thumbnail");
    const Picture wide = plain_picture(1920, 1080, 200, 30, 30);
    // The width decides the scale: 240 / 1920 = 0.125, against 150 / 1080 = 0.139 for the height.
    // That gives a picture of 240 × 135, and the expected 260 × 155 has 20 px more each way for
    // the space around it.
    const RenderedThumbnail t = render_thumbnail(wide, false, 1.0f);
    report_check(run, "a wide picture is scaled into 240 × 150", t.width == 260 && t.height == 155,
                 fmt::format("{}x{}", t.width, t.height));
    const auto corner = thumbnail_pixel(t, 0, 0);
    report_check(run, "its corners are clear and its middle is the picture",
                 corner && corner->a < 10 && thumbnail_pixel(t, t.width / 2, t.height / 2) == PixelRgba{200, 30, 30, 255});
    // The plain picture is (200, 30, 30), so a pure white pixel in the middle of the rectangle
    // must come from the button's drawing.
    const PixelRect close = t.close_rect;
    report_check(run, "the close button sits in the top-right corner of the picture",
                 close.top >= 6 && close.right <= t.width - 6 &&
                     thumbnail_pixel(t, (close.left + close.right) / 2, (close.top + close.bottom) / 2) == kPureWhite);
    // Twice 260 is 520, so the probe is at x = 258, just left of the centre. White there must come
    // from the play sign, since the picture itself is red.
    const RenderedThumbnail video = render_thumbnail(wide, true, 2.0f);
    report_check(run, "at 200 % it is twice the size; a video shows a play sign",
                 video.width == 2 * t.width && thumbnail_pixel(video, video.width / 2 - 2, video.height / 2) == kPureWhite);
    // The expected 60 is the picture's own 40 px plus the same 20 px of space. Enlarged to fill
    // 240 × 150 it would be 200 px wide before that space.
    const RenderedThumbnail small = render_thumbnail(plain_picture(40, 30, 0, 0, 255), false, 1.0f);
    report_check(run, "a small picture isn't blown up", small.width == 60);
    // 1656 + 260 = 1916 and 881 + 155 = 1036, so the thumbnail ends 4 px short of the work area's
    // right and bottom edges.
    report_check(run, "it goes to the work area's bottom right",
                 thumbnail_position(PixelRect{0, 0, 1920, 1040}, 260, 155, 1.0f) == PixelPoint{1656, 881});

    const std::filesystem::path folder = make_test_folder("captures");
    const auto kept_old = keep_capture_file(folder, "Screenshot 2026-12-09 090503", "x");
    const auto kept_new = keep_capture_file(folder, "Screenshot 2026-12-10 090503", "x");
    // The user's own screenshot, named as kept copies are, and another file: neither is ours.
    const std::filesystem::path users_file = join_path(folder, "Screenshot 2026-12-08 090503.png");
    const std::filesystem::path foreign_file = join_path(folder, "Recording 2026-12-09 090503.mp4");
    write_x(users_file);
    write_x(foreign_file);
    std::error_code ec;
    // Both kept files must exist before either result is dereferenced. If one is missing, the
    // user's file takes its place in the loop below, and the check fails on this flag first.
    const bool kept = kept_old && kept_new;
    // All three files are set back 25 hours, an hour past the limit. Two of them must survive at
    // the same age as the one removed, which shows that age alone doesn't decide. The newer kept
    // copy keeps its fresh time.
    for (const std::filesystem::path& aged : {kept ? *kept_old : users_file, users_file, foreign_file}) {
        std::filesystem::last_write_time(aged, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25),
                                         ec);
    }
    const std::vector<std::string> removed = remove_old_captures(folder, file_time_now());
    report_check(run, "kept screenshots older than a day are removed",
                 kept && removed.size() == 1 && !std::filesystem::exists(*kept_old, ec) &&
                     std::filesystem::exists(*kept_new, ec) && std::filesystem::exists(users_file, ec) &&
                     std::filesystem::exists(foreign_file, ec));
    remove_test_folder(folder);
}

}  // namespace tavrin
