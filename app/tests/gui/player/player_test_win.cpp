#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/text.hpp"
#include "gui/player/player_win.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#ifdef TAVRIN_HAVE_TEST_ENCODERS
#include "features/recording/frame_geometry.hpp"
#include "features/recording/mp4_writer.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/test_backends/test_encoders_win.hpp"
#endif

namespace tavrin::gui::player {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path media(const char* name) {
#ifdef TAVRIN_TEST_MEDIA_DIR
    return path_from_utf8(TAVRIN_TEST_MEDIA_DIR) / name;
#else
    (void)name;
    return {};
#endif
}

void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs `step` until it says done or `limit` passes; a short sleep between turns lets the
// engine's threads work.
template <class Step>
bool wait_for(std::chrono::seconds limit, Step step) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pump_messages();
        if (step()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Wine has a sound device only with a PulseAudio server; without one, a file with sound stalls.
// A server started without XDG_RUNTIME_DIR keeps its socket in /tmp/pulse-*/ beside a pid file;
// Wine can't see the socket itself, so the server's process is looked for in /proc.
bool sound_server_running() {
    if (std::getenv("PULSE_SERVER") != nullptr) return true;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"Z:\\tmp\\pulse-*", &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool running = false;
    do {
        const std::string pid =
            testing::read_file(std::filesystem::path(L"Z:\\tmp") / found.cFileName / "pid");
        const std::string digits = pid.substr(0, pid.find_first_not_of("0123456789"));
        std::error_code ec;
        running = !digits.empty() && std::filesystem::exists(path_from_utf8("Z:/proc/" + digits + "/status"), ec);
    } while (!running && FindNextFileW(search, &found));
    FindClose(search);
    return running;
}

void plays_to_the_end_with_its_colour(const std::filesystem::path& file) {
    auto made = create_player(file);
    ASSERT_TRUE(made.ok()) << made.error();
    Player& p = *made;
    p.engine->Play();
    std::optional<VideoFrame> frame;
    ASSERT_TRUE(wait_for(std::chrono::seconds(30), [&] {
        if (auto e = take_player_error(p)) ADD_FAILURE() << *e;
        frame = update_video_frame(p);
        return frame.has_value();
    })) << "no frame";
    EXPECT_EQ(frame->width, 320u);
    EXPECT_EQ(frame->height, 240u);
    const std::size_t centre = (static_cast<std::size_t>(frame->height / 2) * frame->width + frame->width / 2) * 4;
    // 0x3366CC through limited-range YUV and back: within a few steps.
    EXPECT_NEAR(frame->rgba[centre], 0x33, 8);
    EXPECT_NEAR(frame->rgba[centre + 1], 0x66, 8);
    EXPECT_NEAR(frame->rgba[centre + 2], 0xCC, 8);
    EXPECT_EQ(frame->rgba[centre + 3], 255);
    EXPECT_TRUE(wait_for(std::chrono::seconds(30), [&] {
        update_video_frame(p);
        return p.engine->IsEnded() != FALSE;
    })) << "never ended";
    // (Play after the end starts again from 0 on Windows; Wine's engine can't seek, so it isn't
    // checked here.)
}

TEST(Player, PlaysAVideoWithoutSound) {
    const auto file = media("colour.mp4");
    if (file.empty() || !testing::path_exists(file)) GTEST_SKIP() << "no test video (ffmpeg missing at build time)";
    plays_to_the_end_with_its_colour(file);
}

TEST(Player, PlaysAVideoWithSoundWhenThereIsASoundDevice) {
    const auto file = media("colour-sound.mp4");
    if (file.empty() || !testing::path_exists(file)) GTEST_SKIP() << "no test video (ffmpeg missing at build time)";
    if (!sound_server_running()) GTEST_SKIP() << "no PulseAudio server for Wine";
    plays_to_the_end_with_its_colour(file);
}

#ifdef TAVRIN_HAVE_TEST_ENCODERS
// A second of 0x3366CC at 30 fps, 320 × 240, through the recorder's conversion and the writer the
// tests link (openh264 and our muxer), with a second of a 440 Hz tone when `sound`.
void write_recording(const std::filesystem::path& file, bool sound) {
    namespace rec = recording;
    const std::uint32_t w = 320, h = 240, fps = 30, rate = 48000;
    auto sink = rec::create_test_encoder_sink(file, w, h, fps, sound, rate, rec::video_bit_rate(w, h, fps));
    ASSERT_TRUE(sink.ok()) << rec::windows_error_text(sink.error());
    rec::Mp4Writer writer;
    writer.writer = std::move(sink).value();
    writer.audio = sound;
    writer.audio_stream = 1;
    writer.sample_rate = rate;
    std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 0xCC;
        bgra[i + 1] = 0x66;
        bgra[i + 2] = 0x33;
        bgra[i + 3] = 0;
    }
    std::vector<std::uint8_t> nv12(rec::nv12_size(w, h));
    rec::bgra_to_nv12(bgra.data(), std::size_t{w} * 4, 1, w, h, nv12.data());
    const std::int64_t d = rec::frame_duration_units(fps);
    for (std::uint32_t f = 0; f < fps; ++f) {
        auto s = rec::write_media_sample(*writer.writer, writer.video_stream, nv12, f * d, d);
        ASSERT_TRUE(s.ok()) << "frame " << f << ": " << rec::windows_error_text(s.error());
    }
    std::vector<std::int16_t> tone;
    for (std::uint32_t i = 0; sound && i < rate; ++i) {
        const auto v = static_cast<std::int16_t>((i * 440 * 2 / rate) % 2 ? 8000 : -8000);
        tone.push_back(v);
        tone.push_back(v);
    }
    std::uint64_t written = 0;
    auto s = rec::write_audio_samples(writer, tone, written);
    ASSERT_TRUE(s.ok()) << rec::windows_error_text(s.error());
    s = rec::finalize_mp4_writer(writer);
    ASSERT_TRUE(s.ok()) << rec::windows_error_text(s.error());
}

TEST(Player, PlaysOurOwnRecordingWithoutSound) {
    testing::ScratchDir dir("preview-recording");
    ASSERT_NO_FATAL_FAILURE(write_recording(dir / "Recording.mp4", false));
    plays_to_the_end_with_its_colour(dir / "Recording.mp4");
}

TEST(Player, PlaysOurOwnRecordingWithSoundWhenThereIsASoundDevice) {
    if (!sound_server_running()) GTEST_SKIP() << "no PulseAudio server for Wine";
    testing::ScratchDir dir("preview-recording");
    ASSERT_NO_FATAL_FAILURE(write_recording(dir / "Recording.mp4", true));
    plays_to_the_end_with_its_colour(dir / "Recording.mp4");
}
#endif

// An unreadable file is reported whether SetSource refuses it or the engine reports it later.
TEST(Player, ABrokenFileGivesAnErrorText) {
    testing::ScratchDir dir("preview");
    testing::write_file(dir / "broken.mp4", std::string(4096, 'x'));
    auto made = create_player(dir / "broken.mp4");
    if (!made.ok()) {
        EXPECT_EQ(made.error().rfind("the file can't be opened (", 0), 0u) << made.error();
        return;
    }
    Player& p = *made;
    p.engine->Play();
    std::optional<std::string> error;
    ASSERT_TRUE(wait_for(std::chrono::seconds(20), [&] {
        update_video_frame(p);
        error = take_player_error(p);
        return error.has_value();
    })) << "the engine never reported the broken file";
    EXPECT_EQ(error->rfind("Media Foundation error ", 0), 0u) << *error;
    EXPECT_FALSE(take_player_error(p).has_value()) << "an error is taken once";
}

TEST(Player, ErrorTexts) {
    EXPECT_EQ(media_error_text(4, 0xC00D36C4u), "Media Foundation error 4, 0xC00D36C4");
    EXPECT_EQ(media_source_error(E_FAIL).rfind("the file can't be opened (", 0), 0u);
    EXPECT_NE(media_engine_start_error(E_FAIL).find("(0x80004005)"), std::string::npos);
    EXPECT_EQ(media_engine_unavailable_error(E_FAIL).rfind("the Media Engine isn't available (", 0), 0u);
}

}  // namespace
}  // namespace tavrin::gui::player
