// The screenshot worker's outcomes, the capture slot, starting a screenshot and the shutter sound,
// with the system steps replaced by a journal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "features/capture/screenshot.hpp"
#include "platform/folders/folders.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Copies four bytes with memcpy, so the offset needs no alignment. The bytes are taken in the
// machine's own order, which matches the little-endian fields of a WAV header on a little-endian
// machine. There is no bounds check: at + 4 must not pass the end of the string.
std::uint32_t u32_at(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
std::uint16_t u16_at(const std::string& s, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}
// Samples start at byte 44, right after the header, and take two bytes each: sample 7055 sits at
// byte 14154, the last two of 14156. The cast gives the unsigned pair its sign back.
std::int16_t sample_at(const std::string& wav, std::size_t n) { return static_cast<std::int16_t>(u16_at(wav, 44 + 2 * n)); }

// The sizes depend on each other: 7056 samples of 2 bytes make 14112 data bytes, the 44 header
// bytes bring the string to 14156, and the RIFF size leaves out its own first 8 bytes, hence
// 14148. The byte rate is 44100 * 2 = 88200. A change of length or format has to move all of them
// together.
TEST(ShutterSound, HeaderAndLength) {
    const std::string wav = shutter_sound_wav();
    // An ASSERT, not an EXPECT: the reads below don't check their offsets, so a shorter string has
    // to end the test here.
    ASSERT_EQ(wav.size(), 14156u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(wav, 4), 14148u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32_at(wav, 16), 16u);
    EXPECT_EQ(u16_at(wav, 20), 1);
    EXPECT_EQ(u16_at(wav, 22), 1);
    EXPECT_EQ(u32_at(wav, 24), 44100u);
    EXPECT_EQ(u32_at(wav, 28), 88200u);
    EXPECT_EQ(u16_at(wav, 32), 2);
    EXPECT_EQ(u16_at(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32_at(wav, 40), 14112u);
}

// Loudest sample in [from, to).
int peak(const std::string& wav, std::size_t from, std::size_t to) {
    int p = 0;
    // Widened to int before abs, so that the lowest 16-bit value, -32768, has a positive
    // counterpart. The end is exclusive, so 7056 is the largest allowed value of to.
    for (std::size_t n = from; n < to; ++n) p = std::max(p, std::abs(int{sample_at(wav, n)}));
    return p;
}

// Checks the first sample exactly, then the shape by comparing peaks of 100-sample windows, so the
// envelope may be tuned a little without breaking the test.
TEST(ShutterSound, TwoClicksThatDecay) {
    const std::string wav = shutter_sound_wav();
    // The first sample: x after one xorshift step of 0x12345678, low-passed from 0, at full envelope.
    std::uint32_t x = 0x12345678u;
    // The shifts must stay in this order and in 32 unsigned bits, where the overflow of a left
    // shift is simply dropped. From 0x12345678 the three steps give 0x98FB5678, 0x98FB1A05 and
    // 0x87985AA5.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Maps the 32-bit number to -1..1 and takes 0.45 of it, the filter's first step from 0. Here
    // the fraction is about 0.52967, which becomes 0.05934 and then 0.0267.
    const float noise = (static_cast<float>(x) * (1.0f / 4294967296.0f) * 2.0f - 1.0f) * 0.45f;
    // The cast cuts towards zero: about 624.8 becomes 624. The comparison is exact, so a rounding
    // cast in the generator would fail here.
    EXPECT_EQ(sample_at(wav, 0), static_cast<std::int16_t>(0.9f * noise * 26000.0f));
    // 3087 is t = 0.07 s: the second click is far louder than the tail of the first just before it.
    EXPECT_GT(peak(wav, 3087, 3187), 2 * peak(wav, 2987, 3087));
    // The last 100 samples of the sound must be less than a quarter as loud as the first 100.
    EXPECT_GT(peak(wav, 0, 100), 4 * peak(wav, 6956, 7056));
    // Runs over all 7056 samples and keeps the peak under the 16-bit limit of 32767.
    EXPECT_LE(peak(wav, 0, 7056), 32000);
}

// Eight threads ask for the sound at about the same time and note the address they get. Equal
// addresses mean one shared string; the last check compares its content with a freshly built one.
TEST(ShutterSound, BuiltOnceForTheProcess) {
    std::vector<const std::string*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector is never resized, so no lock is needed.
    // The joins below come before the addresses are read.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &shutter_sound(); });
    for (std::thread& t : threads) t.join();
    for (const std::string* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*seen[0], shutter_sound_wav());
}

TEST(ScreenshotTexts, ThumbnailSeconds) {
    // Pairs of stored and used seconds. A value that isn't one of the accepted choices falls back
    // to 15, as 7, 1, 61 and the largest 32-bit number do, while 0 is kept as it is.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},  {5, 5},   {10, 10}, {15, 15}, {30, 30},
                                                             {60, 60}, {7, 15}, {1, 15},  {61, 15}, {4294967295u, 15}};
    for (const auto& [stored, used] : cases) EXPECT_EQ(thumbnail_seconds_for(stored), used) << stored;
}

TEST(ScreenshotTexts, NoticeNamesOnlyTheFolder) {
    const fs::path shots = path_from_utf8("/home/ana/Pictures/Été shots");
    EXPECT_EQ(folder_display_name(shots), "Été shots");
    // A path that ends in a slash has an empty filename in std::filesystem, so the name has to
    // come from the part before it. The root has no such part and gives an empty text.
    EXPECT_EQ(folder_display_name(path_from_utf8("/home/ana/Shots/")), "Shots");
    EXPECT_EQ(folder_display_name(path_from_utf8("/")), "");
    EXPECT_EQ(taken_notice_text(true, shots), "Copied, and saved to Été shots. Click to show it.");
    EXPECT_EQ(taken_notice_text(false, shots), "Saved to Été shots. Click to show it.");
    EXPECT_EQ(saved_log_line(640, 400, path_from_utf8("/s/Screenshot 2026-12-10 090503.png")),
              "screenshot 640x400 saved to /s/Screenshot 2026-12-10 090503.png");
}

// ---- The worker ----

Picture red_picture(std::uint32_t w, std::uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    // Widened to size_t before multiplying, so that the byte count isn't computed in 32 bits. The
    // buffer starts at zero, and the loop sets just red and alpha.
    p.rgba.resize(std::size_t{w} * h * 4, 0);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = 200;
        p.rgba[i + 3] = 255;
    }
    return p;
}

std::string action_text(const NoticeAction& action) {
    if (std::holds_alternative<notice_action::None>(action)) return "None";
    if (std::holds_alternative<notice_action::OpenSettings>(action)) return "OpenSettings";
    if (const auto* f = std::get_if<notice_action::ShowFile>(&action)) return "ShowFile " + path_to_utf8(f->path);
    // Reached by whatever the tests above didn't match, so a new kind of action would also be
    // printed as OpenUpdate until it gets a line of its own.
    return "OpenUpdate";
}

// Steps that write what they are asked into a journal, one entry a line.
struct Journal {
    std::string lines;
    ScreenshotPrefs prefs;
    // The flags choose which step fails. The steps read them when they are called, so they can be
    // set before or after steps() is.
    bool selected = true;
    bool encode_ok = true;
    bool copy_ok = true;
    bool save_ok = true;
    bool keep_ok = true;
    std::optional<FinishedCapture> thumbnail;

    void add(const std::string& line) { lines += line + "\n"; }

    // The lambdas hold a pointer to this journal, so it must outlive the returned steps and stay
    // where it is. Reading the preferences, encoding and asking for the default folder leave no
    // entry, so the expected texts say nothing about when those happen.
    ScreenshotSteps steps() {
        ScreenshotSteps s;
        s.select = [this]() -> std::optional<AreaSelection> {
            add("select");
            if (!selected) return std::nullopt;
            // The picture is 3 x 2 and the rectangle has the same size: 13 - 10 and 22 - 20.
            return AreaSelection{red_picture(3, 2), PixelRect{10, 20, 13, 22}};
        };
        s.release_capture = [this] { add("release"); };
        s.prefs = [this] { return prefs; };
        s.play_shutter = [this] { add("sound"); };
        s.encode_png = [this](const Picture& p) -> Result<std::string, std::string> {
            if (!encode_ok) return err(std::string("too big"));
            // Stands for the encoded bytes. The width in it lets the journal show that the text
            // copied or kept came from the selected picture: "png3".
            return std::string("png") + std::to_string(p.width);
        };
        s.copy_png = [this](const std::string& png) {
            add("copy " + png);
            return copy_ok;
        };
        s.default_folder = [] { return path_from_utf8("/default/Screenshots"); };
        s.save = [this](const fs::path& folder, const Picture&, PictureFormat f) -> Result<fs::path, std::string> {
            add("save " + path_to_utf8(folder) + (f == PictureFormat::Jpeg ? " jpeg" : " png"));
            if (!save_ok) return err(std::string("disk full"));
            return path_from_utf8(path_to_utf8(folder) + (f == PictureFormat::Jpeg ? "/shot.jpg" : "/shot.png"));
        };
        s.log = [this](std::string_view line) { add("log " + std::string(line)); };
        s.notice = [this](std::string_view title, std::string_view text, NoticeAction action) {
            add("notice " + std::string(title) + " | " + std::string(text) + " | " + action_text(action));
        };
        s.keep_copy = [this](const std::string& png) -> std::optional<fs::path> {
            add("keep " + png);
            if (!keep_ok) return std::nullopt;
            return path_from_utf8("/cache/Captures/kept.png");
        };
        s.thumbnail = [this](FinishedCapture capture, std::uint32_t seconds) {
            // The path is written down before the capture is moved away in the next line.
            add("thumbnail " + path_to_utf8(capture.path) + " " + std::to_string(seconds) + "s");
            thumbnail = std::move(capture);
        };
        return s;
    }
};

// Compares the whole journal, so an extra step, a missing one or a changed order fails, not just a
// wrong text. A folder of blanks counts as none set and gives the default one.
TEST(ScreenshotWorker, Outcomes) {
    struct Case {
        const char* name;
        bool copy, save, sound;
        std::uint32_t thumbnail;
        bool encode_ok, copy_ok, save_ok, keep_ok;
        std::string folder;
        std::string expected;
    };
    // Shared by all the cases: the slot is released right after the selection, before copying and
    // saving, so a slow disk or clipboard doesn't hold up the next capture.
    const std::string head = "select\nrelease\n";
    const Case cases[] = {
        {"copy and save, thumbnail", true, true, true, 15, true, true, true, true, "",
         head + "sound\ncopy png3\nsave /default/Screenshots png\n"
                "log screenshot 3x2 saved to /default/Screenshots/shot.png\n"
                "thumbnail /default/Screenshots/shot.png 15s\n"},
        {"save only, no thumbnail: notice without 'Copied'", false, true, false, 0, true, true, true, true, "/my/Shots",
         head + "save /my/Shots png\nlog screenshot 3x2 saved to /my/Shots/shot.png\n"
                "notice Screenshot taken | Saved to Shots. Click to show it. | ShowFile /my/Shots/shot.png\n"},
        {"copy and save, no thumbnail", true, true, false, 0, true, true, true, true, "  ",
         head + "copy png3\nsave /default/Screenshots png\nlog screenshot 3x2 saved to /default/Screenshots/shot.png\n"
                "notice Screenshot taken | Copied, and saved to Screenshots. Click to show it. | "
                "ShowFile /default/Screenshots/shot.png\n"},
        {"failed copy with save: only the wording", true, true, false, 0, true, false, true, true, "",
         head + "copy png3\nsave /default/Screenshots png\nlog screenshot 3x2 saved to /default/Screenshots/shot.png\n"
                "notice Screenshot taken | Saved to Screenshots. Click to show it. | "
                "ShowFile /default/Screenshots/shot.png\n"},
        {"copy only, failed", true, false, true, 15, true, false, true, true, "",
         head + "sound\ncopy png3\nnotice The screenshot couldn't be copied | "
                "Another app is using the clipboard. Try again. | None\n"},
        {"copy only, PNG failed: clipboard wording, reason logged", true, false, false, 15, false, true, true, true, "",
         head + "log screenshot PNG failed: too big\nnotice The screenshot couldn't be copied | "
                "Another app is using the clipboard. Try again. | None\n"},
        {"copy only, thumbnail 0: nothing more", true, false, false, 0, true, true, true, true, "", head + "copy png3\n"},
        {"copy only, thumbnail: a kept copy", true, false, false, 7, true, true, true, true, "",
         head + "copy png3\nkeep png3\nthumbnail /cache/Captures/kept.png 15s\n"},
        {"copy only, kept copy fails: silent", true, false, false, 10, true, true, true, false, "",
         head + "copy png3\nkeep png3\n"},
        {"both off still copies", false, false, false, 0, true, true, true, true, "", head + "copy png3\n"},
        {"save fails, copied, thumbnail: notice and a kept copy", true, true, false, 5, true, true, false, true, "",
         head + "copy png3\nsave /default/Screenshots png\n"
                "notice The screenshot couldn't be saved | disk full | OpenSettings\n"
                "keep png3\nthumbnail /cache/Captures/kept.png 5s\n"},
        {"save fails, not copied", false, true, false, 5, true, true, false, true, "",
         head + "save /default/Screenshots png\nnotice The screenshot couldn't be saved | disk full | OpenSettings\n"},
    };
    for (const Case& c : cases) {
        // A new journal for each case, so no lines or flags carry over.
        Journal j;
        j.prefs.copy = c.copy;
        j.prefs.save = c.save;
        j.prefs.sound = c.sound;
        j.prefs.thumbnail = c.thumbnail;
        j.prefs.folder = c.folder;
        j.encode_ok = c.encode_ok;
        j.copy_ok = c.copy_ok;
        j.save_ok = c.save_ok;
        j.keep_ok = c.keep_ok;
        run_screenshot(j.steps());
        EXPECT_EQ(j.lines, c.expected) << c.name;
    }
}

TEST(ScreenshotWorker, JpegFormatIsSavedAsJpeg) {
    Journal j;
    j.prefs.format = PictureFormat::Jpeg;
    j.prefs.copy = false;
    run_screenshot(j.steps());
    // Searches for one entry, because the rest of the journal depends on the default preferences.
    EXPECT_NE(j.lines.find("save /default/Screenshots jpeg\n"), std::string::npos) << j.lines;
}

// The slot must be released on this path too, or no later capture could claim it.
TEST(ScreenshotWorker, CancelDoesNothingButReleaseTheSlot) {
    Journal j;
    j.selected = false;
    run_screenshot(j.steps());
    EXPECT_EQ(j.lines, "select\nrelease\n");
}

// Relies on the default preferences asking for a thumbnail. The picture's 24 bytes are 3 * 2
// pixels of 4 bytes.
TEST(ScreenshotWorker, ThumbnailCarriesPictureAndArea) {
    Journal j;
    run_screenshot(j.steps());
    ASSERT_TRUE(j.thumbnail.has_value());
    EXPECT_EQ(j.thumbnail->picture.width, 3u);
    EXPECT_EQ(j.thumbnail->picture.height, 2u);
    EXPECT_EQ(j.thumbnail->picture.rgba.size(), 24u);
    EXPECT_EQ(j.thumbnail->picture.rgba[0], 200);
    EXPECT_EQ(j.thumbnail->area.left, 10);
    EXPECT_EQ(j.thumbnail->area.bottom, 22);
    EXPECT_FALSE(j.thumbnail->is_video);
}

// ---- The capture slot and the start ----

class CaptureSlot : public ::testing::Test {
protected:
    // The argument is what hide_thumbnail reports: whether one was on screen. Sleeping is only
    // written down, so the tests don't wait.
    CaptureSlotSteps slot_steps(bool thumbnail_showing) {
        CaptureSlotSteps s;
        s.hide_thumbnail = [this, thumbnail_showing] {
            journal_ += "hide thumbnail\n";
            return thumbnail_showing;
        };
        s.hide_main_window = [this] { journal_ += "hide window\n"; };
        s.sleep_ms = [this](std::uint32_t ms) { journal_ += "sleep " + std::to_string(ms) + "\n"; };
        return s;
    }

    // Declared first because the members below are built from it, and members are initialised in
    // the order of declaration. events_ and core_ are references into app_, so they must follow
    // it.
    testing::ScratchAppFolders folders_{"capture"};
    const fs::path& dir_ = folders_.root();
    testing::CoreAndEvents app_ = testing::make_core(EngineClient{}, Prefs{}, folders_.data());
    UiEventReceiver& events_ = app_.events;
    std::shared_ptr<Core>& core_ = app_.core;
    std::string journal_;
};

TEST_F(CaptureSlot, ClearsTheScreenByView) {
    struct Case {
        View view;
        bool thumbnail;
        std::string expected;
    };
    // The list is hidden and waited for with 120 ms, thumbnail or not. The settings stay open, and
    // the 80 ms are spent only if a thumbnail was really there.
    const Case cases[] = {
        {View::List, false, "hide thumbnail\nhide window\nsleep 120\n"},
        {View::List, true, "hide thumbnail\nhide window\nsleep 120\n"},
        {View::Settings, true, "hide thumbnail\nsleep 80\n"},
        {View::Settings, false, "hide thumbnail\n"},
        {View::Hidden, false, "hide thumbnail\n"},
    };
    for (const Case& c : cases) {
        journal_.clear();
        set_view(*core_, c.view);
        EXPECT_TRUE(begin_capture_with(*core_, slot_steps(c.thumbnail)));
        EXPECT_EQ(journal_, c.expected);
        EXPECT_TRUE(core_->capturing.load());
        // Without this the next case would find the slot taken and be refused.
        release_capture(*core_);
    }
}

// The refused call must do nothing at all: the slot is claimed before anything is hidden, and the
// refusal leaves it with its first holder.
TEST_F(CaptureSlot, OneCaptureAtATime) {
    ASSERT_TRUE(begin_capture_with(*core_, slot_steps(false)));
    journal_.clear();
    EXPECT_FALSE(begin_capture_with(*core_, slot_steps(true)));
    EXPECT_EQ(journal_, "");  // the open overlay is left alone
    EXPECT_TRUE(core_->capturing.load());
}

// A running recording is refused before the slot is touched, so "begin" is missing there. When
// another capture holds the slot, the failed start must not release it, so capturing stays true.
TEST_F(CaptureSlot, StartRefusals) {
    struct Case {
        const char* name;
        bool recording;
        bool busy;
        bool worker_starts;
        std::string expected;
        bool capturing_after;
    };
    const Case cases[] = {
        {"starts", false, false, true, "begin\nworker\n", true},
        {"a recording runs", true, false, true, "beep\n", false},
        {"another capture holds the slot", false, true, true, "begin\nbeep\n", true},
        // The slot is given back when no worker will ever release it.
        {"the thread can't start", false, false, false, "begin\nworker\nbeep\n", false},
    };
    for (const Case& c : cases) {
        // Both states are set afresh for each case, since a case may leave the slot taken.
        core_->capturing.store(c.busy);
        core_->recording.set(c.recording ? std::optional<RecordingHandle>(RecordingHandle{}) : std::nullopt);
        journal_.clear();
        StartSteps s;
        s.begin_capture = [this] {
            journal_ += "begin\n";
            // Claims the real slot without the hiding steps, so the core's own flag decides the
            // outcome.
            return claim_capture(*core_);
        };
        s.start_worker = [this, &c] {
            journal_ += "worker\n";
            return c.worker_starts;
        };
        s.beep = [this] { journal_ += "beep\n"; };
        start_screenshot_with(*core_, s);
        EXPECT_EQ(journal_, c.expected) << c.name;
        EXPECT_EQ(core_->capturing.load(), c.capturing_after) << c.name;
    }
}

// If the failed start kept the slot, the second claim would be refused, its worker never called,
// and started would stay false.
TEST_F(CaptureSlot, AfterAFailedStartTheNextOneRuns) {
    StartSteps failing;
    failing.begin_capture = [this] { return claim_capture(*core_); };
    failing.start_worker = [] { return false; };
    failing.beep = [] {};
    start_screenshot_with(*core_, failing);
    bool started = false;
    StartSteps next = failing;
    // The assignment is also the return value: it notes the call and reports that the worker
    // started.
    next.start_worker = [&started] { return started = true; };
    start_screenshot_with(*core_, next);
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace tavrin
