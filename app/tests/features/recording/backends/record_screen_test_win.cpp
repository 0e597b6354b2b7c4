// record_screen on the test services (GDI grab, test encoders): how a recording ends (stop flag,
// time limit, nothing recorded), what its Outcome says against the file written, and which files
// it leaves. Each recording lasts about a second at most.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/env.hpp"
#include "base/handles_com_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "colour_window_win.hpp"
#include "com_fake_win.hpp"
#include "features/recording/recorder.hpp"
#include "mp4_boxes.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using recording::ColourWindow;
using recording::pump_until;

constexpr RECT kArea{240, 180, 400, 300};  // 160 × 120

class RecordScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(scratch / "cache");
        cache_var = std::make_unique<ScopedEnvVar>("CLIPBOARD_MANAGER_CACHE_DIR", (scratch / "cache").native(),
                                                   ScopedEnvVar::Native{});
        request.path = scratch / "videos" / "Screen Recording.mp4";
        request.area = {kArea.left, kArea.top, kArea.right, kArea.bottom};
        request.longest = 60s;
        request.audio = false;
    }
    void TearDown() override {
        cache_var.reset();
    }

    // Runs the recorder on its own thread, as the recording control does; `while_running` is
    // called on this thread (which keeps the test window's messages flowing) once it has started.
    RecorderRun record(const std::function<void()>& while_running = {}) {
        auto [sender, receiver] = make_channel<StartReport>();
        std::optional<RecorderRun> run;
        finished = false;
        std::thread recording([&, report = std::move(sender)] {
            ComApartment com(COINIT_MULTITHREADED);
            run = record_screen_with(request, stop, elapsed_ms, report, seams);
            finished = true;
        });
        bool started = false;
        EXPECT_TRUE(pump_until([&] {
            started = started || receiver.try_recv().has_value();
            return started || finished.load();
        }));
        if (started && while_running) while_running();
        EXPECT_TRUE(pump_until([&] { return finished.load(); }));
        recording.join();
        started = started || receiver.try_recv().has_value();  // sent just before the end
        EXPECT_EQ(run->reported, started);
        return std::move(*run);
    }

    std::vector<std::filesystem::path> videos() const {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(scratch / "videos", ec)) out.push_back(e.path());
        return out;
    }
    std::string capture_log() const { return read_file(scratch / "cache" / "Logs" / "capture.log"); }

    const testing::ScratchDir scratch{"record"};
    std::unique_ptr<ScopedEnvVar> cache_var;
    RecordRequest request;
    RecorderSeams seams;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> elapsed_ms{0};
    std::atomic<bool> finished{false};
};

// The stop flag ends it within a pass. The Outcome tells the file written, its frames, the time
// recorded and the size; a file that was already there under the wanted name stays as it was.
TEST_F(RecordScreenTest, StopFlagEndsItWithTheOutcome) {
    ColourWindow window(kArea, RGB(200, 40, 90));
    std::filesystem::create_directories(request.path.parent_path());
    std::ofstream(request.path, std::ios::binary) << "the user's own file";
    const auto before = std::chrono::steady_clock::now();
    std::chrono::nanoseconds stopped_at{0};
    const RecorderRun run = record([&] {
        EXPECT_TRUE(pump_until([&] { return elapsed_ms.load() >= 400; }));
        stopped_at = std::chrono::steady_clock::now() - before;
        stop = true;
    });
    const auto took = std::chrono::steady_clock::now() - before;
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    const recording::Outcome& o = run.result.value();

    EXPECT_EQ(read_file(request.path), "the user's own file");
    EXPECT_NE(o.path, request.path);
    EXPECT_EQ(o.path.parent_path(), request.path.parent_path());
    EXPECT_EQ(videos().size(), 2u);

    EXPECT_EQ(o.width, 160u);
    EXPECT_EQ(o.height, 120u);
    EXPECT_FALSE(o.audio);
    EXPECT_FALSE(o.hardware);  // the test encoder refuses to be the hardware one: the fallback was taken
    EXPECT_GE(o.duration, 400ms);
    EXPECT_LE(o.duration, took);
    EXPECT_GE(elapsed_ms.load(), 400u);
    EXPECT_LE(std::chrono::milliseconds(elapsed_ms.load()), o.duration);
    EXPECT_GE(o.frames, 1u);
    // Slots are 1/30 s from the start; each is written at most once.
    EXPECT_LE(o.frames, static_cast<std::uint64_t>(std::chrono::duration<double>(o.duration).count() * 30) + 1);

    const recording::Mp4File file = recording::read_mp4(o.path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].width, 160u);
    EXPECT_EQ(file.tracks[0].height, 120u);
    EXPECT_EQ(file.tracks[0].sample_sizes.size(), o.frames);

    const std::string log = capture_log();
    EXPECT_NE(log.find("recording 160x120 at (240, 180) as 160x120 30 fps, no sound, to "), std::string::npos) << log;
    EXPECT_NE(log.find("recorded " + std::to_string(o.frames) + " frames in "), std::string::npos) << log;
}

// The time limit ends it: the duration is the limit exactly, and the frames fill it. With sound
// asked for, the Outcome says whether the file got a sound stream (this machine may have none).
TEST_F(RecordScreenTest, TimeLimitEndsIt) {
    ColourWindow window(kArea, RGB(20, 40, 200));
    request.longest = 1s;
    request.audio = true;
    request.fps = 60;
    const RecorderRun run = record();
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    const recording::Outcome& o = run.result.value();
    EXPECT_EQ(o.path, request.path);
    EXPECT_EQ(o.duration, 1s);
    EXPECT_GE(o.frames, 1u);
    EXPECT_LE(o.frames, 60u);
    // Kept current every pass (a loaded machine may take a while over the last one).
    EXPECT_GE(elapsed_ms.load(), 500u);
    EXPECT_LE(elapsed_ms.load(), 1000u);

    const recording::Mp4File file = recording::read_mp4(o.path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), o.audio ? 2u : 1u);
    const recording::Mp4Track& video = file.tracks[0];
    EXPECT_EQ(video.sample_sizes.size(), o.frames);
    std::uint64_t total = 0;
    for (std::uint32_t d : video.durations) total += d;
    // Every frame starts inside the second, and the last one ends with it.
    EXPECT_LE(total, std::uint64_t{video.timescale});
    const std::string log = capture_log();
    EXPECT_NE(log.find(o.audio ? "fps, sound at " : "fps, no sound"), std::string::npos) << log;
    // A machine without a capture endpoint records without sound and says why.
    EXPECT_EQ(log.find("recording without sound: ") != std::string::npos, !o.audio) << log;
}

// Sound is never essential. A capture that can't be opened, or whose thread can't start, leaves
// the recording silent, a sound write that fails drops that batch; the recording goes on either
// way, and capture.log says why.
TEST_F(RecordScreenTest, SoundFailuresAreLoggedAndTheRecordingGoesOn) {
    // The writer's sink with every write on the sound stream refused.
    class NoSoundSink : public recording::MediaSink {
    public:
        explicit NoSoundSink(std::unique_ptr<recording::MediaSink> inner) : inner_(std::move(inner)) {}
        Status<recording::WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes,
                                                     std::int64_t time, std::int64_t duration) override {
            if (stream == 1) return err(recording::WindowsError{static_cast<std::int32_t>(E_FAIL)});
            return inner_->write_sample(stream, bytes, time, duration);
        }
        Status<recording::WindowsError> finalize() override { return inner_->finalize(); }

    private:
        std::unique_ptr<recording::MediaSink> inner_;
    };
    ColourWindow window(kArea, RGB(20, 160, 90));
    request.longest = 1s;
    request.audio = true;
    struct Case {
        const char* name;
        bool opens;
        bool thread_starts;
        bool sound;  // the Outcome's sound
    };
    const std::string refused = recording::windows_error_text({static_cast<std::int32_t>(E_FAIL)});
    const std::string cant_open = "the sound output can't be opened (" +
                                  recording::windows_error_text({static_cast<std::int32_t>(0x80070490)}) + ")";
    const std::error_code no_thread = std::make_error_code(std::errc::resource_unavailable_try_again);
    const std::string cant_start = "the sound thread can't start (" + error_code_text(no_thread) + ")";
    for (const Case& c : {Case{"the capture endpoint can't be opened", false, true, false},
                          Case{"the sound's thread can't start", true, false, false},
                          Case{"every sound write fails", true, true, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(scratch / "cache" / "Logs" / "capture.log");
        seams.start_sound_thread = [&](std::function<void()> body) -> Result<std::thread, std::error_code> {
            if (!c.thread_starts) return err(no_thread);
            return std::thread(std::move(body));
        };
        seams.open_sound = [&]() -> Result<recording::AudioCapture, std::string> {
            if (!c.opens) return err(cant_open);
            // A capture that hears nothing: the pump fills the time with silence and writes it.
            recording::AudioCapture quiet;
            quiet.format = recording::MixFormat{2, 16, false, 48000};
            quiet.out_rate = 48000;
            return quiet;
        };
        seams.wrap_sink = [](std::unique_ptr<recording::MediaSink> inner) -> std::unique_ptr<recording::MediaSink> {
            return std::make_unique<NoSoundSink>(std::move(inner));
        };
        const RecorderRun run = record();
        ASSERT_TRUE(run.result.ok()) << run.result.error();
        const recording::Outcome& o = run.result.value();
        EXPECT_EQ(o.audio, c.sound);
        EXPECT_GE(o.frames, 1u);
        const std::string log = capture_log();
        if (c.sound) {
            EXPECT_NE(log.find("sound couldn't be written: " + refused + "\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("recording without sound: "), std::string::npos) << log;
            EXPECT_NE(log.find("fps, sound at 48000 Hz, to "), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("recording without sound: " + (c.opens ? cant_start : cant_open) + "\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(log.find("sound couldn't be written: "), std::string::npos) << log;
            EXPECT_NE(log.find("fps, no sound, to "), std::string::npos) << log;
        }
        EXPECT_NE(log.find("recorded " + std::to_string(o.frames) + " frames in "), std::string::npos) << log;
        EXPECT_EQ(recording::read_mp4(o.path).tracks.size(), c.sound ? 2u : 1u);
        std::filesystem::remove(o.path);
    }
}

// A capture client whose every call waits a quarter of a second; it hands out a packet of
// silence every other look.
class SlowCapture final : public recording::ComFake<IAudioCaptureClient> {
public:
    HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override {
        Sleep(250);
        *frames = (calls_++ % 2 == 0) ? kFrames : 0;  // a packet, then nothing until the next pass
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*, UINT64*) override {
        Sleep(250);
        *data = reinterpret_cast<BYTE*>(samples_);
        *frames = kFrames;
        *flags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32) override { return S_OK; }

private:
    static constexpr UINT32 kFrames = 480;
    std::atomic<unsigned> calls_{0};
    std::int16_t samples_[kFrames * 2] = {};
};

// A capture whose every call waits a quarter of a second, as Wine's does while its audio thread
// holds the driver's lock: the pictures don't wait with it, and the sound still fills the time.
TEST_F(RecordScreenTest, ASlowSoundCaptureDoesNotHoldUpThePictures) {
    ColourWindow window(kArea, RGB(120, 40, 160));
    request.longest = 1s;
    request.audio = true;
    seams.open_sound = []() -> Result<recording::AudioCapture, std::string> {
        recording::AudioCapture slow;
        slow.format = recording::MixFormat{2, 16, false, 48000};
        slow.out_rate = 48000;
        *slow.capture.put() = new SlowCapture;
        return slow;
    };
    const RecorderRun run = record();
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    const recording::Outcome& o = run.result.value();
    EXPECT_TRUE(o.audio);
    // About 30 frames in the second; with the capture read between pictures, a pass took half a
    // second and the second held 3 or 4.
    EXPECT_GE(o.frames, 15u);
    const recording::Mp4File file = recording::read_mp4(o.path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 2u);
    const recording::Mp4Track& sound = file.tracks[1];
    ASSERT_GT(sound.timescale, 0u);
    // Silence stands in for what the slow capture didn't deliver: the sound lasts the second.
    const double sound_s = static_cast<double>(sound.sample_sizes.size()) * 1024 / sound.timescale;
    EXPECT_GE(sound_s, 0.9);
    EXPECT_LE(sound_s, 1.2);
}

// Stopped before the first frame, or a limit of 0: "Nothing was recorded.", after the start
// report, and no file of ours is left; the user's file under the wanted name is untouched.
TEST_F(RecordScreenTest, NothingRecordedLeavesNoFile) {
    for (const bool by_stop : {true, false}) {
        std::filesystem::create_directories(request.path.parent_path());
        std::ofstream(request.path, std::ios::binary) << "keep me";
        stop = by_stop;
        request.longest = by_stop ? 60s : 0s;
        const RecorderRun run = record();
        ASSERT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), "Nothing was recorded.");
        EXPECT_TRUE(run.reported);
        EXPECT_EQ(videos(), std::vector<std::filesystem::path>{request.path});
        EXPECT_EQ(read_file(request.path), "keep me");
    }
}

// Failures before the start report: no report, and no file made.
TEST_F(RecordScreenTest, SetupFailuresSendNoReport) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    request.area = {w + 100, h + 100, w + 300, h + 300};
    std::optional<RecorderRun> run = record();
    ASSERT_FALSE(run->result.ok());
    EXPECT_EQ(run->result.error(), "The area is too small to record.");
    EXPECT_FALSE(run->reported);
    EXPECT_TRUE(videos().empty());

    // The folder can't be made: a file stands where it would go.
    std::ofstream(scratch / "videos", std::ios::binary) << "x";
    request.area = {kArea.left, kArea.top, kArea.right, kArea.bottom};
    request.path = scratch / "videos" / "inner" / "a.mp4";
    run = record();
    ASSERT_FALSE(run->result.ok());
    EXPECT_EQ(run->result.error().rfind("The folder " + path_to_utf8(scratch / "videos" / "inner") + " can't be made (", 0),
              0u)
        << run->result.error();
    EXPECT_EQ(run->result.error().find("os error"), std::string::npos) << run->result.error();
    EXPECT_FALSE(run->reported);
    EXPECT_EQ(read_file(scratch / "videos"), "x");
}

// A failure after the start report is the recording's error. The test encoder opens for a 2 × 2
// picture but can't encode one, so the first frame's write fails: the file holds no frame and,
// being ours, is removed; the user's file under the wanted name stays.
TEST_F(RecordScreenTest, WriteFailureAfterTheStart) {
    std::filesystem::create_directories(request.path.parent_path());
    std::ofstream(request.path, std::ios::binary) << "keep me";
    request.area = {kArea.left, kArea.top, kArea.left + 2, kArea.top + 2};
    const RecorderRun run = record();
    ASSERT_FALSE(run.result.ok());
    // The sentence alone: the encoder's words and code go to capture.log.
    EXPECT_EQ(run.result.error(), "The video couldn't be written any more.");
    EXPECT_TRUE(run.reported);
    EXPECT_EQ(videos(), std::vector<std::filesystem::path>{request.path});
    EXPECT_EQ(read_file(request.path), "keep me");
    EXPECT_EQ(capture_log().find("recorded "), std::string::npos);
}

}  // namespace
}  // namespace tavrin::recording
