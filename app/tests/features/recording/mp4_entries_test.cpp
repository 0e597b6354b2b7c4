/*
 * Checks which video and sound entries read_sample_entries finds in a movie, and whether
 * is_h264_entry and is_aac_audio judge them rightly. The first tests read files written by
 * Mp4Muxer; the later ones build theirs byte by byte, so that sizes, lengths and flags can be
 * wrong on purpose. The builders nest from the inside out: descriptors go into an esds box, that
 * into a sound entry, and that through the sample table into a trak, which is joined to a video
 * trak inside a moov. Each file goes to the fixture's one path, and its stream has to be closed
 * before the reader opens it.
 */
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
#include "features/recording/test_backends/mp4_mux.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

class Mp4EntriesTest : public ::testing::Test {
protected:
    // Must stay above path, which is built from it: members are initialised in the order they are
    // declared.
    testing::ScratchDir dir_{"entries"};
    std::filesystem::path path = dir_ / "entries.mp4";
    // Makes a movie of one key frame and, if asked, one sound packet. A failed ASSERT here returns
    // from this helper only, so the calling test still goes on to read whatever is at the path.
    void write(bool sound) {
        std::optional<MuxAudioFormat> audio;
        if (sound) audio = MuxAudioFormat{48000, 2, 1024, 192000, aac_lc_config(48000, 2)};
        auto mux = Mp4Muxer::create(path, 16, 16, audio);
        ASSERT_TRUE(mux.ok());
        // Three units, each after a 0 0 1 start code: the sequence parameter set (0x67), the
        // picture parameter set (0x68) and a key frame slice (0x65).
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
    EXPECT_EQ(e.audio_object_type, std::optional<std::uint8_t>(0x40));
    EXPECT_TRUE(is_aac_audio(e));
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
    // The path lies beneath a regular file, so it can't be opened; the reader has to return empty
    // entries for it.
    EXPECT_EQ(read_sample_entries(path / "missing").video, "");
    EXPECT_FALSE(is_h264_entry("hvc1"));
    // The object type alone isn't enough: 0x40 counts as AAC only in an mp4a entry.
    EXPECT_FALSE(is_aac_audio(SampleEntries{"avc1", "ac-3", 0x40}));
}

// Box builders for hand-made files: a 32-bit size, or size 1 with the 64-bit size given.
using Bytes = std::vector<std::uint8_t>;
// Most significant byte first: put_be(out, 1, 4) appends 0, 0, 0, 1. Bits of v above n bytes are
// dropped.
void put_be(Bytes& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes the size as given, whatever the body really holds, which is how the tests make boxes that
// lie.
Bytes box_with_size(std::uint32_t size, const std::string& type, const Bytes& body = {}) {
    Bytes out;
    put_be(out, size, 4);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
// The truthful form: 4 bytes of size, 4 of type, then the body, so an 8-byte body gives a size of
// 16. The type has to be four characters for the sum to be right.
Bytes box(const std::string& type, const Bytes& body = {}) {
    return box_with_size(static_cast<std::uint32_t>(8 + body.size()), type, body);
}
// The size is again written as given and should count a 16-byte header: the marker 1, the type and
// the 8-byte size.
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
// One entry, with the 78 fixed bytes of a video sample entry all zero and no boxes after them.
// That is enough for a reader that wants only the entry's type.
Bytes stsd_of(const std::string& entry) {
    Bytes body(4, 0);
    put_be(body, 1, 4);
    return box("stsd", cat({body, box(entry, Bytes(78, 0))}));
}

// A "trak" of a sound track whose sample description is `entry` with `body`.
Bytes sound_trak(const std::string& entry, const Bytes& body) {
    // The same layout as in video_trak: version, flags and the pre-defined field make 8 bytes, and
    // the 13 after the handler type are the reserved bytes and an empty name.
    Bytes hdlr(8, 0);
    hdlr.insert(hdlr.end(), {'s', 'o', 'u', 'n'});
    hdlr.resize(hdlr.size() + 13, 0);
    Bytes stsd(4, 0);
    put_be(stsd, 1, 4);
    const Bytes stbl = box("stbl", box("stsd", cat({stsd, box(entry, body)})));
    return box("trak", box("mdia", cat({box("hdlr", hdlr), box("minf", stbl)})));
}
// The fields of a sound sample entry before its boxes: 28 bytes, 16 or 36 more in QuickTime's
// versions 1 and 2.
Bytes sound_fields(int version = 0) {
    // Six reserved bytes open each sample entry. The version follows the data reference, and the 6
    // zero bytes after it are the revision and the vendor.
    Bytes out(6, 0);
    put_be(out, 1, 2);  // data reference
    put_be(out, static_cast<std::uint64_t>(version), 2);
    out.resize(out.size() + 6, 0);
    put_be(out, 2, 2);  // channels
    put_be(out, 16, 2);
    out.resize(out.size() + 4, 0);
    // The sample rate is a 16.16 fixed-point number, so 48000 goes into the upper half and is
    // stored as BB 80 00 00.
    put_be(out, 48000u << 16, 4);
    out.resize(out.size() + (version == 1 ? 16 : version == 2 ? 36 : 0), 0);
    return out;
}
// An "mp4a" track whose entry holds `boxes` after its fields.
Bytes mp4a_trak(const Bytes& boxes, int version = 0) { return sound_trak("mp4a", cat({sound_fields(version), boxes})); }
// A descriptor with its length in one byte, or in `length_bytes` bytes of seven bits.
Bytes descriptor(std::uint8_t tag, const Bytes& body, int length_bytes = 1) {
    Bytes out{tag};
    // Seven bits a byte, highest group first, with the top bit set on all but the last: a body of
    // 17 bytes with a four-byte length gives 80 80 80 11. A length that needs more bits than
    // length_bytes offers would be cut.
    for (int i = length_bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(((body.size() >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0)));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
// An "esds" box (version and flags, then `descriptors`).
Bytes esds_box(const Bytes& descriptors) { return box("esds", cat({Bytes(4, 0), descriptors})); }
// An "esds" naming `object_type`; `es_extra` follows the ES descriptor's flags byte `flags`.
Bytes esds(std::uint8_t object_type, std::uint8_t flags = 0, const Bytes& es_extra = {}, int length_bytes = 1) {
    // After the object type come 0x15 (stream type 5, audio, shifted left by two, with the
    // reserved low bit set), a 3-byte buffer size, and the maximum and average bit rates, both 00
    // 02 EE 00, or 192000.
    const Bytes fields{object_type, 0x15, 0, 0, 0, 0, 2, 0xEE, 0, 0, 2, 0xEE, 0};
    // The configuration descriptor (0x04) holds the decoder's own bytes in a nested one (0x05).
    // Only the outer two descriptors use length_bytes; the nested one and the closing 0x06 keep
    // one-byte lengths.
    const Bytes config = descriptor(0x04, cat({fields, descriptor(0x05, Bytes{0x11, 0x90})}), length_bytes);
    // The ES descriptor starts with a 2-byte id, here 1, and the flags byte. What the flags
    // announce has to come next, ahead of the configuration.
    const Bytes es = cat({Bytes{0, 1, flags}, es_extra, config, descriptor(0x06, {2})});
    return esds_box(descriptor(0x03, es, length_bytes));
}

// "mp4a" holds AAC and MP3 alike: the "esds" object type tells them apart, however the
// descriptors are written, and a file that doesn't say isn't called AAC.
TEST_F(Mp4EntriesTest, SoundObjectTypeFromEsds) {
    const Bytes video = video_trak(stsd_of("avc1"));
    // QuickTime can put the esds one level deeper, in a wave box after a frma. Object type 0x6B
    // shows that the value was read from in there and not assumed to be AAC.
    const Bytes wave = box("wave", cat({box("frma", {'m', 'p', '4', 'a'}), esds(0x6B)}));
    // Goes with flags 0xE0: 0x80 announces a 2-byte stream id (0, 2), 0x40 a URL with its length
    // in front (3, then abc), and 0x20 a 2-byte clock stream id (0, 3).
    const Bytes dependent_url_clock{0, 2, 3, 'a', 'b', 'c', 0, 3};
    struct Case {
        const char* name;
        Bytes trak;
        // Empty where the file doesn't give a usable object type; aac must then be false.
        std::optional<std::uint8_t> object_type;
        bool aac;
    };
    // The broken cases each fail at one step. The too-long ES descriptor claims 0x7F, or 127,
    // bytes where 6 follow; the URL claims 200 in a descriptor of 26; the five-byte length would
    // come to 1 if a fifth byte were accepted; and the cut entry has 20 of its 28 field bytes.
    const std::vector<Case> cases{
        {"AAC (MPEG-4 audio)", mp4a_trak(esds(0x40)), 0x40, true},
        {"MP3 (MPEG-1 audio)", mp4a_trak(esds(0x6B)), 0x6B, false},
        {"MP3 (MPEG-2 audio)", mp4a_trak(esds(0x69)), 0x69, false},
        {"MPEG-2 AAC LC", mp4a_trak(esds(0x67)), 0x67, true},
        {"lengths in four bytes (as ffmpeg writes them)", mp4a_trak(esds(0x6B, 0, {}, 4)), 0x6B, false},
        {"depends-on stream, URL and clock stream before the configuration",
         mp4a_trak(esds(0x6B, 0xE0, dependent_url_clock)), 0x6B, false},
        {"QuickTime version 1 entry", mp4a_trak(esds(0x40), 1), 0x40, true},
        {"QuickTime version 2 entry", mp4a_trak(esds(0x6B), 2), 0x6B, false},
        {"esds inside a wave box", mp4a_trak(wave, 1), 0x6B, false},
        {"no esds", mp4a_trak({}), std::nullopt, false},
        {"a configuration without its object type",
         mp4a_trak(esds_box(descriptor(0x03, cat({Bytes{0, 1, 0}, descriptor(0x04, {})})))), std::nullopt, false},
        {"an ES descriptor longer than its box", mp4a_trak(esds_box({0x03, 0x7F, 0, 1, 0, 0x04, 1, 0x40})),
         std::nullopt, false},
        {"a URL longer than its descriptor", mp4a_trak(esds(0x40, 0x40, {200})), std::nullopt, false},
        {"a length of five bytes", mp4a_trak(esds_box({0x03, 0x80, 0x80, 0x80, 0x80, 0x01, 0})), std::nullopt, false},
        {"an entry cut short", sound_trak("mp4a", Bytes(20, 0)), std::nullopt, false},
        {"another codec", sound_trak("ac-3", cat({sound_fields(), esds(0x40)})), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = cat({box("ftyp", Bytes(8, 0)), box("moov", cat({video, c.trak}))});
        {
            // The inner block closes the stream, so the bytes are on file before the read, and
            // trunc removes what a longer earlier case left behind.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        const SampleEntries e = read_sample_entries(path);
        EXPECT_EQ(e.video, "avc1");
        // The std::string makes this compare the text; two plain char pointers would be compared
        // by address.
        EXPECT_EQ(e.audio, c.name == std::string("another codec") ? "ac-3" : "mp4a");
        EXPECT_EQ(e.audio_object_type, c.object_type);
        EXPECT_EQ(is_aac_audio(e), c.aac);
    }
}

// Every byte of a sound entry changed in turn (sizes, lengths, flags): the reader stays inside the
// file's boxes (the sanitizer build sees every stray read) and the video track before it is found.
TEST_F(Mp4EntriesTest, ChangedBytesOfASoundEntryAreReadSafely) {
    const Bytes video = video_trak(stsd_of("avc1"));
    // Uses all three optional fields, four-byte lengths and a version 1 entry, so the changed
    // bytes fall on as many of the reader's branches as one entry can offer.
    const Bytes sound = mp4a_trak(esds(0x40, 0xE0, {0, 2, 3, 'a', 'b', 'c', 0, 3}, 4), 1);
    // Worked out once: changing a byte never changes the length of the sound track, so the moov
    // size stays true for each variant.
    const auto movie_size = static_cast<std::uint32_t>(8 + video.size() + sound.size());
    const Bytes head = cat({box("ftyp", Bytes(8, 0)), box_with_size(movie_size, "moov"), video});
    for (std::size_t at = 0; at < sound.size(); ++at) {
        // No bits, the top bit alone and all bits: as a length byte these mean zero, "another byte
        // follows" with no value, and the largest value that also continues.
        for (const std::uint8_t value : {0x00, 0x80, 0xFF}) {
            Bytes changed = sound;
            changed[at] = value;
            const Bytes file = cat({head, changed});
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            }
            // The video trak comes first and is never altered, so it must be found whatever the
            // sound bytes say. The int keeps the value from being printed as a character.
            ASSERT_EQ(read_sample_entries(path).video, "avc1") << "byte " << at << " set to " << int{value};
        }
    }
}

// A file of boxes that lie about their sizes: the reader ends on each (a wrapped walk used to
// spin for ever), reads nothing beyond the file and finds no entry it wasn't given.
TEST_F(Mp4EntriesTest, HostileBoxLayoutsEndTheWalk) {
    // Comes to zero only for a box that starts at 16, which is why the first case puts a 16-byte
    // free box in front.
    constexpr std::uint64_t kWrapsToZero = 0 - std::uint64_t{16};  // at 16: 16 + size ≡ 0
    const Bytes good_trak = video_trak(stsd_of("avc1"));
    struct Case {
        const char* name;
        Bytes file;
        const char* video;  // the entry the reader may still find
    };
    // The rule behind the expected values: a box with an impossible size ends the walk at its
    // level. A good movie behind it is therefore not found, while one in front of it is. Size 0
    // means "to the end of the file", so a moov appended after such an mdat belongs to the mdat,
    // but a moov of size 0 is itself read.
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
        // Has to be taken before the task is moved into the thread. The task holds its own copy of
        // the path, so a thread that outlives the case doesn't touch the fixture.
        std::future<SampleEntries> read = task.get_future();
        ASSERT_TRUE(start_detached_thread("mp4-walk", std::move(task)).ok());
        // Destroying a future from a packaged_task doesn't wait for the task, so after a timeout
        // the loop can go on to the next case; calling get() then would block.
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the walk did not end";
            continue;
        }
        const SampleEntries e = read.get();
        EXPECT_EQ(e.video, c.video);
        // None of these files holds a sound track, so any text here would come from misread bytes.
        EXPECT_EQ(e.audio, "");
    }
}

}  // namespace
}  // namespace tavrin::recording
