#include "features/recording/mp4_entries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "base/start_thread.hpp"
#include "features/recording/mp4_mux.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

class Mp4EntriesTest : public ::testing::Test {
protected:
    testing::ScratchDir dir_{"entries"};
    std::filesystem::path path = dir_ / "entries.mp4";
    void write(bool sound) {
        std::optional<MuxAudioFormat> audio;
        if (sound) audio = MuxAudioFormat{48000, 2, 1024, 192000, aac_lc_config(48000, 2)};
        auto mux = Mp4Muxer::create(path, 16, 16, audio);
        ASSERT_TRUE(mux.ok());
        const std::vector<std::uint8_t> key{0, 0, 1, 0x67, 0x42, 0, 0x0A, 0, 0, 1, 0x68, 1, 0, 0, 1, 0x65, 1};
        ASSERT_TRUE(mux->add_video(key, 0, 10).ok());
        if (sound) {
            ASSERT_TRUE(mux->add_audio(std::vector<std::uint8_t>{0x21, 0x10}).ok());
        }
        ASSERT_TRUE(mux->finish().ok());
    }
};

TEST_F(Mp4EntriesTest, VideoAndSound) {
    write(true);
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "avc1");
    EXPECT_EQ(e.audio, "mp4a");
    EXPECT_TRUE(is_h264_entry(e.video));
    EXPECT_TRUE(is_aac_entry(e.audio));
}

TEST_F(Mp4EntriesTest, VideoOnly) {
    write(false);
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "avc1");
    EXPECT_EQ(e.audio, "");
}

TEST_F(Mp4EntriesTest, NotAnMp4) {
    std::ofstream(path, std::ios::binary) << "this is not a movie at all";
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "");
    EXPECT_EQ(e.audio, "");
    EXPECT_EQ(read_sample_entries(path / "missing").video, "");
    EXPECT_FALSE(is_h264_entry("hvc1"));
    EXPECT_FALSE(is_aac_entry("ac-3"));
}

// Box builders for hand-made files: a 32-bit size, or size 1 with the 64-bit size given.
using Bytes = std::vector<std::uint8_t>;
void put_be(Bytes& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes box_with_size(std::uint32_t size, const std::string& type, const Bytes& body = {}) {
    Bytes out;
    put_be(out, size, 4);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
Bytes box(const std::string& type, const Bytes& body = {}) {
    return box_with_size(static_cast<std::uint32_t>(8 + body.size()), type, body);
}
Bytes large_box(std::uint64_t size, const std::string& type, const Bytes& body = {}) {
    Bytes out = box_with_size(1, type);
    put_be(out, size, 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A "trak" of a video track whose sample table holds `stbl_body`.
Bytes video_trak(const Bytes& stbl_body) {
    Bytes hdlr(4, 0);                                       // version and flags
    put_be(hdlr, 0, 4);                                     // pre-defined
    hdlr.insert(hdlr.end(), {'v', 'i', 'd', 'e'});
    hdlr.resize(hdlr.size() + 12 + 1, 0);                   // reserved, empty name
    return box("trak", box("mdia", cat({box("hdlr", hdlr), box("minf", box("stbl", stbl_body))})));
}
Bytes stsd_of(const std::string& entry) {
    Bytes body(4, 0);
    put_be(body, 1, 4);
    return box("stsd", cat({body, box(entry, Bytes(78, 0))}));
}

// A file of boxes that lie about their sizes: the reader ends on each (a wrapped walk used to
// spin for ever), reads nothing beyond the file and finds no entry it wasn't given.
TEST_F(Mp4EntriesTest, HostileBoxLayoutsEndTheWalk) {
    constexpr std::uint64_t kWrapsToZero = 0 - std::uint64_t{16};  // at 16: 16 + size ≡ 0
    const Bytes good_trak = video_trak(stsd_of("avc1"));
    struct Case {
        const char* name;
        Bytes file;
        const char* video;  // the entry the reader may still find
    };
    const std::vector<Case> cases{
        {"64-bit size that wraps the walk to the start", cat({box("free", Bytes(8, 0)), large_box(kWrapsToZero, "free")}),
         ""},
        {"64-bit size 2^64 - 1", large_box(~std::uint64_t{0}, "mdat", Bytes(16, 0)), ""},
        {"64-bit size beyond the file", cat({large_box(4096, "mdat", Bytes(8, 0)), box("moov", good_trak)}), ""},
        {"64-bit size below its 16-byte header", cat({large_box(8, "free", Bytes(8, 0)), box("moov", good_trak)}), ""},
        {"64-bit size 0", cat({large_box(0, "free", Bytes(8, 0)), box("moov", good_trak)}), ""},
        {"64-bit size cut off", Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0}, ""},
        {"32-bit size below the header", cat({box_with_size(4, "free"), box("moov", good_trak)}), ""},
        {"size 0 runs to the end of the file", cat({box_with_size(0, "mdat", Bytes(40, 0)), box("moov", good_trak)}), ""},
        {"a header cut off", Bytes{0, 0, 0, 8, 'f'}, ""},
        {"a movie box longer than the file", box_with_size(100000, "moov", good_trak), ""},
        {"a track overrunning its movie box",
         box("moov", cat({box_with_size(static_cast<std::uint32_t>(good_trak.size() + 64), "trak"),
                          Bytes(good_trak.begin() + 8, good_trak.end())})),
         ""},
        {"a nested 64-bit size that would wrap", box("moov", cat({large_box(kWrapsToZero, "free"), good_trak})), ""},
        {"a nested size 0", box("moov", cat({box_with_size(0, "free"), good_trak})), ""},
        {"a nested size below the header", box("moov", cat({box_with_size(3, "free"), good_trak})), ""},
        {"a sample table cut short", box("moov", video_trak(box_with_size(200, "stsd", Bytes(8, 0)))), ""},
        {"a good movie, then a box that would wrap", cat({box("moov", good_trak), large_box(kWrapsToZero, "free")}),
         "avc1"},
        {"a movie box of size 0, to the end of the file", cat({box("ftyp", Bytes(8, 0)), box_with_size(0, "moov", good_trak)}),
         "avc1"},
        {"a lying box after the movie box", cat({box("ftyp", Bytes(8, 0)), box("moov", good_trak), large_box(1, "x")}),
         "avc1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        }
        // On its own thread, so a walk that never ends fails the case instead of hanging the run.
        std::packaged_task<SampleEntries()> task([p = path] { return read_sample_entries(p); });
        std::future<SampleEntries> read = task.get_future();
        ASSERT_TRUE(start_detached_thread("mp4-walk", std::move(task)).ok());
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the walk did not end";
            continue;
        }
        const SampleEntries e = read.get();
        EXPECT_EQ(e.video, c.video);
        EXPECT_EQ(e.audio, "");
    }
}

}  // namespace
}  // namespace tavrin::recording
