// Snapshot mode's sequence, driven by a fake clock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/picture.hpp"
#include "base/text.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

// Runs the machine frame by frame (every 16 ms); `deliver` says whether a picture arrives. Returns
// the trace of steps other than Wait.
std::string run_all(SnapshotRun& run, const std::function<bool(std::size_t)>& deliver, int* exit_code) {
    std::string trace;
    std::int64_t now = 1'000'000;
    for (int frame = 0; frame < 100'000; ++frame, now += 16) {
        const std::size_t index = run.next;
        SnapshotStep step = advance_snapshot(run, now, true);
        if (auto* s = std::get_if<snapshot_step::SetUp>(&step)) trace += "setup " + std::to_string(s->index) + "\n";
        if (auto* t = std::get_if<snapshot_step::TakePicture>(&step)) {
            trace += "picture " + path_to_utf8(t->path.filename()) + "\n";
            if (deliver(index)) t->state->store(PictureState::Written);
        }
        if (auto* m = std::get_if<snapshot_step::Missing>(&step)) trace += "missing " + std::string(m->name) + "\n";
        if (auto* f = std::get_if<snapshot_step::Finish>(&step)) {
            *exit_code = f->exit_code;
            return trace;
        }
    }
    return trace + "never finished\n";
}

TEST(SnapshotRun, SixPicturesInOrder) {
    SnapshotRun run = make_snapshot_run("out", 5000);
    EXPECT_EQ(run.clock_ms, 35000);
    int code = -1;
    EXPECT_EQ(run_all(run, [](std::size_t) { return true; }, &code),
              "setup 0\npicture list-light.png\nsetup 1\npicture settings-light.png\nsetup 2\npicture preview-light.png\n"
              "setup 3\npicture list-dark.png\nsetup 4\npicture settings-dark.png\nsetup 5\npicture preview-dark.png\n");
    EXPECT_EQ(code, 0);
}

TEST(SnapshotRun, MissingPictureFailsTheRunButTheRestAreTaken) {
    SnapshotRun run = make_snapshot_run("out", 0);
    int code = -1;
    const std::string trace = run_all(run, [](std::size_t i) { return i != 2; }, &code);
    EXPECT_NE(trace.find("picture preview-light.png\nmissing preview-light\nsetup 3\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("picture preview-dark.png\n"), std::string::npos);
    EXPECT_EQ(code, 1);
}

TEST(SnapshotRun, SettlesMoreThan1200MsAndWaits11Seconds) {
    SnapshotRun run = make_snapshot_run("out", 0);
    EXPECT_TRUE(std::holds_alternative<snapshot_step::SetUp>(advance_snapshot(run, 100, true)));
    EXPECT_TRUE(std::holds_alternative<snapshot_step::Wait>(advance_snapshot(run, 1300, true)));
    EXPECT_TRUE(std::holds_alternative<snapshot_step::Wait>(advance_snapshot(run, 50, true)));  // clock went back
    EXPECT_TRUE(std::holds_alternative<snapshot_step::TakePicture>(advance_snapshot(run, 1301, true)));
    EXPECT_TRUE(std::holds_alternative<snapshot_step::Wait>(advance_snapshot(run, 12300, true)));
    EXPECT_TRUE(std::holds_alternative<snapshot_step::Missing>(advance_snapshot(run, 12301, true)));
    EXPECT_TRUE(run.failed->load());
    EXPECT_EQ(run.next, 1u);
}

// A frame held up on a busy machine: the shot is pictured in the third frame after its set-up at the
// earliest, however long the frames took.
TEST(SnapshotRun, SettlesForFramesTooWhenFramesAreSlow) {
    SnapshotRun run = make_snapshot_run("out", 0);
    std::int64_t now = 0;
    EXPECT_TRUE(std::holds_alternative<snapshot_step::SetUp>(advance_snapshot(run, now, true)));
    for (int frame = 1; frame < kSnapshotSettleFrames; ++frame) {
        now += 5000;
        EXPECT_TRUE(std::holds_alternative<snapshot_step::Wait>(advance_snapshot(run, now, true))) << frame;
    }
    EXPECT_TRUE(std::holds_alternative<snapshot_step::TakePicture>(advance_snapshot(run, now + 5000, true)));
}

// A window that Wine put back at its earlier size is set up again after each settling, three
// times at most, and then pictured as it is (the size the picture reports tells).
TEST(SnapshotRun, AShotOutOfPlaceIsSetUpAgain) {
    for (const int out_of_place : {1, 3, 5}) {
        SCOPED_TRACE(out_of_place);
        SnapshotRun run = make_snapshot_run("out", 0);
        std::string trace;
        std::int64_t now = 0;
        int misplaced = 0;
        while (run.next == 0 && now < 60'000) {
            const bool in_place = misplaced >= out_of_place;
            const SnapshotStep step = advance_snapshot(run, now, in_place);
            if (std::holds_alternative<snapshot_step::SetUp>(step)) {
                // Wine undoes the first `out_of_place` set-ups; the first is not a retry.
                if (!trace.empty()) ++misplaced;
                trace += "setup ";
            }
            if (const auto* t = std::get_if<snapshot_step::TakePicture>(&step)) {
                trace += "picture";
                t->state->store(PictureState::Written);
            }
            now += 16;
        }
        const int setups = std::min(out_of_place, kSnapshotSetUpRetries) + 1;
        std::string expected;
        for (int i = 0; i < setups; ++i) expected += "setup ";
        EXPECT_EQ(trace, expected + "picture");
        EXPECT_EQ(run.retries, 0) << "the next shot starts with its own retries";
    }
}

// A picture that comes back at another size than the shot's (Wine moved the window back after it
// was seen in place) is not written: the shot is set up again, and the last try is written as it is.
TEST(SnapshotRun, APictureOutOfPlaceIsTakenAgain) {
    SnapshotRun run = make_snapshot_run("out", 0);
    std::string trace;
    std::int64_t now = 0;
    while (run.next == 0 && now < 120'000) {
        const SnapshotStep step = advance_snapshot(run, now, true);
        if (std::holds_alternative<snapshot_step::SetUp>(step)) trace += "setup ";
        if (const auto* t = std::get_if<snapshot_step::TakePicture>(&step)) {
            trace += t->last_try ? "last-picture " : "picture ";
            t->state->store(t->last_try ? PictureState::Written : PictureState::OutOfPlace);
        }
        now += 16;
    }
    std::string expected = "setup ";
    for (int i = 0; i < kSnapshotSetUpRetries; ++i) expected += "picture setup ";
    EXPECT_EQ(trace, expected + "last-picture ");
    EXPECT_FALSE(run.failed->load());
    EXPECT_EQ(run.next, 1u);
}

TEST(SnapshotRun, ThemeFollowsTheShot) {
    SnapshotRun run = make_snapshot_run("out", -5);
    EXPECT_EQ(run.clock_ms, 30000);
    EXPECT_FALSE(snapshot_dark(run));
    run.next = 3;
    EXPECT_TRUE(snapshot_dark(run));
    run.next = 6;
    EXPECT_FALSE(snapshot_dark(run));
}

TEST(SnapshotPicture, UndoesPremultipliedAlpha) {
    std::vector<std::uint8_t> px{64, 10, 0, 128, 7, 8, 9, 0, 200, 100, 50, 255, 255, 255, 255, 254};
    unpremultiply(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{128, 20, 0, 128, 7, 8, 9, 0, 200, 100, 50, 255, 255, 255, 255, 254}));
}

TEST(SnapshotPicture, WritesAPngAndSaysSo) {
    const testing::ScratchDir scratch("snapshot-test");
    const std::filesystem::path dir = scratch.path();
    const auto path = dir / "shot.png";
    {
        std::ofstream earlier(path, std::ios::binary);  // an earlier run's picture, replaced
        earlier << "an earlier run's picture";
    }
    const SavedPicture saved = save_snapshot_picture(path, std::vector<std::uint8_t>(2 * 3 * 4, 255), 2, 3);
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.line, "snapshot: wrote " + path_to_utf8(path) + " (2x3)");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);  // closed before the folder goes
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto decoded = decode_png(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2u);
    EXPECT_EQ(decoded->height, 3u);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_FALSE(ec) << ec.message();
}

TEST(SnapshotPicture, ShortPixelsOrBadFolderFail) {
    const auto missing = std::filesystem::temp_directory_path() / "tavrin-no-such-dir" / "x" / "a.png";
    const SavedPicture bad_folder = save_snapshot_picture(missing, std::vector<std::uint8_t>(4, 1), 1, 1);
    EXPECT_FALSE(bad_folder.ok);
    EXPECT_EQ(bad_folder.line, "snapshot: couldn't write " + path_to_utf8(missing));
    EXPECT_FALSE(save_snapshot_picture("a.png", std::vector<std::uint8_t>(3, 1), 1, 1).ok);
}

std::string rect_text(const PixelRect& r) { return fmt::format("{},{} {}x{}", r.left, r.top, r.width(), r.height()); }

TEST(SnapshotWindow, ViewSizeCutToTheWorkArea) {
    struct Case {
        View view;
        PixelRect work;
        const char* expected;
    } cases[] = {
        {View::List, {0, 0, 1920, 1040}, "0,0 920x1024"},
        {View::Settings, {0, 0, 1920, 1040}, "0,0 1080x1024"},  // 2 x (520 - 8)
        {View::Preview, {0, 0, 1920, 1040}, "0,0 1344x984"},
        {View::Update, {0, 0, 1920, 1040}, "0,0 1040x800"},
        {View::List, {0, 0, 1920, 1000}, "0,0 920x984"},
        {View::List, {10, 20, 1000, 36}, "10,20 920x0"},  // no room at all
    };
    for (const Case& c : cases) EXPECT_EQ(rect_text(snapshot_window_rect(c.view, c.work)), c.expected);
}

}  // namespace
}  // namespace tavrin::gui
