// Index of this file:
//  [SECTION] Boxes and the tables of a track
//  [SECTION] Access units and the AAC configuration
//  [SECTION] Writing the samples
//  [SECTION] The movie box and finishing

#include "features/recording/test_backends/mp4_mux.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tavrin::recording {

//--------------------------------------------------------------------------------------------------
// [SECTION] Boxes and the tables of a track
//--------------------------------------------------------------------------------------------------

namespace {

constexpr std::int32_t kOpenFailed = static_cast<std::int32_t>(0x8007006E);  // ERROR_OPEN_FAILED
constexpr std::int32_t kWriteFault = static_cast<std::int32_t>(0x8007001D);  // ERROR_WRITE_FAULT
constexpr std::uint32_t kVideoTimescale = 10'000'000;  // the writer's 100 ns units, kept exact
constexpr std::uint32_t kMovieTimescale = 1000;

// Big-endian box builder: begin() opens a box, end() fills in its size.
class Boxes {
public:
    // Keeps the low 8 bits, which the wider writers rely on when they pass unmasked values.
    void u8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u24(std::uint32_t v) {
        u8(v >> 16);
        u16(v & 0xFFFF);
    }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void fourcc(std::string_view t) { bytes_.insert(bytes_.end(), t.begin(), t.begin() + 4); }
    // Remembers where the box starts and leaves four zero bytes for its size. Open boxes form a
    // stack, so boxes nest by nesting the calls.
    void begin(std::string_view type) {
        open_.push_back(bytes_.size());
        u32(0);
        fourcc(type);
    }
    void full(std::string_view type, std::uint32_t version, std::uint32_t flags) {
        begin(type);
        u8(version);
        u24(flags);
    }
    // Closes the innermost open box, so each begin() or full() needs exactly one end(), in reverse
    // order. The size counts from the size field itself and so includes the box header.
    void end() {
        const std::size_t at = open_.back();
        open_.pop_back();
        const auto size = static_cast<std::uint32_t>(bytes_.size() - at);
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
    // The unity matrix of movie and track headers.
    void matrix() {
        for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(v);
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

// Truncates: 333,333 units of 100 ns become 33 ms. The 128-bit product can't overflow, and zero or
// negative values give 0.
std::uint64_t rescale(std::int64_t value, std::uint32_t from, std::uint32_t to) {
    if (value <= 0) return 0;
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(value) * to / from);
}

// Sample-to-time table from the per-sample durations, run-length coded.
void time_to_sample(Boxes& b, const std::vector<std::uint32_t>& deltas) {
    // Durations 333333, 333333, 333334 become two runs: 2 of 333333 and 1 of 333334.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (auto d : deltas) {
        if (!runs.empty() && runs.back().second == d) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, d);
        }
    }
    b.full("stts", 0, 0);
    b.u32(static_cast<std::uint32_t>(runs.size()));
    for (auto [count, delta] : runs) {
        b.u32(count);
        b.u32(delta);
    }
    b.end();
}

// One sample a chunk: chunk offsets are the sample offsets.
void chunk_tables(Boxes& b, const std::vector<std::uint64_t>& offsets, const std::vector<std::uint32_t>& sizes) {
    b.full("stsc", 0, 0);
    b.u32(offsets.empty() ? 0 : 1);
    if (!offsets.empty()) {
        // A single entry serves the whole track, since an entry holds until the next one: from
        // chunk 1 on, one sample a chunk, using sample description 1.
        b.u32(1);
        b.u32(1);
        b.u32(1);
    }
    b.end();
    b.full("stsz", 0, 0);
    // A common sample size of 0 announces that a table of individual sizes follows.
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(sizes.size()));
    for (auto s : sizes) b.u32(s);
    b.end();
    // The 64-bit form of the offset table, so samples beyond 4 GiB can still be located.
    b.full("co64", 0, 0);
    b.u32(static_cast<std::uint32_t>(offsets.size()));
    for (auto o : offsets) b.u64(o);
    b.end();
}

void track_header(Boxes& b, std::uint32_t id, std::uint64_t movie_duration, bool sound, std::uint32_t width,
                  std::uint32_t height) {
    // Version 1 makes the times and the duration 64 bits wide, so the u64 calls below must match
    // it. The duration is in movie units (ms), not in the track's own timescale.
    b.full("tkhd", 1, 3);  // enabled, in the movie
    b.u64(0);
    b.u64(0);
    b.u32(id);
    b.u32(0);
    b.u64(movie_duration);
    b.zeros(8);
    b.u16(0);                      // layer
    b.u16(sound ? 1 : 0);          // alternate group
    b.u16(sound ? 0x0100 : 0);     // volume
    b.u16(0);
    b.matrix();
    // Width and height are 16.16 fixed point: 1920 is stored as 0x07800000.
    b.u32(width << 16);
    b.u32(height << 16);
    b.end();
}

void media_header(Boxes& b, std::uint32_t timescale, std::uint64_t duration, std::string_view handler,
                  std::string_view name) {
    // Here the duration is in the track's own timescale, the unit in which time_to_sample writes
    // its deltas.
    b.full("mdhd", 1, 0);
    b.u64(0);
    b.u64(0);
    b.u32(timescale);
    b.u64(duration);
    // Three letters of 5 bits, each less 0x60: 21, 14 and 4 give 0x5400 + 0x1C0 + 4.
    b.u16(0x55C4);  // "und"
    b.u16(0);
    b.end();
    b.full("hdlr", 0, 0);
    b.u32(0);
    b.fourcc(handler);
    b.zeros(12);
    b.raw({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    b.u8(0);
    b.end();
}

void data_information(Boxes& b) {
    b.begin("dinf");
    b.full("dref", 0, 0);
    b.u32(1);
    b.full("url ", 0, 1);  // the data is in this file
    b.end();
    b.end();
    b.end();
}

// Length of an MPEG-4 descriptor (all ours are short).
void descriptor(Boxes& b, std::uint8_t tag, std::size_t length) {
    b.u8(tag);
    // A single length byte holds at most 127, because its top bit would announce a further length
    // byte.
    b.u8(static_cast<std::uint32_t>(length));
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// [SECTION] Access units and the AAC configuration
//--------------------------------------------------------------------------------------------------

std::vector<std::span<const std::uint8_t>> split_annex_b(std::span<const std::uint8_t> s) {
    // The returned spans point into `s`, so they are valid only as long as its bytes are. Anything
    // before the first start code is ignored, and input without a start code gives an empty list.
    std::vector<std::span<const std::uint8_t>> units;
    std::size_t i = 0, start = std::string_view::npos;
    while (i + 2 < s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != std::string_view::npos) {
                std::size_t end = i;
                while (end > start && s[end - 1] == 0) --end;  // a four-byte start code's leading zero
                // Two start codes in a row give an empty unit here, which add_video has to skip
                // before it reads the first byte.
                units.push_back(s.subspan(start, end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit runs to the end of the input; trailing zeros are trimmed only in front of a
    // following start code.
    if (start != std::string_view::npos && start < s.size()) units.push_back(s.subspan(start));
    return units;
}

std::vector<std::uint8_t> aac_lc_config(std::uint32_t rate, std::uint16_t channels) {
    static constexpr std::array<std::uint32_t, 13> rates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                          22050, 16000, 12000, 11025, 8000,  7350};
    // A rate that isn't in the table keeps index 3, which is 48000.
    std::uint32_t index = 3;
    for (std::uint32_t i = 0; i < rates.size(); ++i) {
        if (rates[i] == rate) index = i;
    }
    // For 48000 Hz stereo: 0x1000 | 3 << 7 | 2 << 3 = 0x1190, stored as bytes 0x11 0x90.
    const std::uint32_t bits = (2u << 11) | (index << 7) | (std::uint32_t{channels} << 3);  // object type 2: LC
    return {static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

//--------------------------------------------------------------------------------------------------
// [SECTION] Writing the samples
//--------------------------------------------------------------------------------------------------

Result<Mp4Muxer, WindowsError> Mp4Muxer::create(const std::filesystem::path& path, std::uint32_t width,
                                                std::uint32_t height, std::optional<MuxAudioFormat> audio) {
    Mp4Muxer m;
    m.file_.open(path, std::ios::binary | std::ios::trunc);
    if (!m.file_) return err(WindowsError{kOpenFailed});
    m.width_ = width;
    m.height_ = height;
    m.audio_ = std::move(audio);
    Boxes b;
    b.begin("ftyp");
    b.fourcc("isom");
    b.u32(512);
    for (auto brand : {"isom", "iso2", "avc1", "mp41"}) b.fourcc(brand);
    b.end();
    // "mdat" with a 64-bit size, filled in by finish().
    b.u32(1);
    b.fourcc("mdat");
    b.u64(0);
    // The header just written is 4 + 4 + 8 = 16 bytes. After the 32 bytes of "ftyp" this gives 32,
    // the place finish() returns to.
    m.mdat_start_ = b.bytes().size() - 16;
    if (auto w = m.append(b.bytes()); !w) return err(w.error());
    return m;
}

Status<WindowsError> Mp4Muxer::append(std::span<const std::uint8_t> bytes) {
    file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file_) return err(WindowsError{kWriteFault});
    // Advanced only after a successful write. The sample tables take their file offsets from this
    // count, so sample bytes must go through append().
    position_ += bytes.size();
    return ok_unit;
}

Status<WindowsError> Mp4Muxer::add_video(std::span<const std::uint8_t> access_unit, std::int64_t time,
                                         std::int64_t duration) {
    std::vector<std::uint8_t> sample;
    bool key = false;
    // Start codes are replaced by lengths: each kept unit is stored as a four-byte big-endian size
    // and its bytes, the form the "avcC" box declares.
    for (auto unit : split_annex_b(access_unit)) {
        if (unit.empty()) continue;
        const int type = unit[0] & 0x1F;
        // The first parameter sets go into the description; repeats of them are dropped, and
        // different ones stay in the sample, where decoders still find them.
        if (type == 7 || type == 8) {
            std::vector<std::uint8_t>& kept = type == 7 ? sps_ : pps_;
            if (kept.empty()) kept.assign(unit.begin(), unit.end());
            // This also holds for the set just stored above, so the first one leaves the sample
            // too.
            if (std::equal(unit.begin(), unit.end(), kept.begin(), kept.end())) continue;
        }
        if (type == 9) continue;  // access unit delimiters carry nothing a file needs
        // Type 5 is a slice of an IDR picture, from which decoding can start; one such unit marks
        // the whole sample as a sync sample.
        if (type == 5) key = true;
        const auto n = static_cast<std::uint32_t>(unit.size());
        for (int shift = 24; shift >= 0; shift -= 8) sample.push_back(static_cast<std::uint8_t>(n >> shift));
        sample.insert(sample.end(), unit.begin(), unit.end());
    }
    if (sample.empty()) return ok_unit;  // a skipped frame: nothing to store
    // The offset must be taken before append() moves position_ past the sample.
    video_.offsets.push_back(position_);
    video_.sizes.push_back(static_cast<std::uint32_t>(sample.size()));
    video_.times.push_back(time);
    video_.last_duration = duration;
    // Sync samples are numbered from 1, so the count after the push is this sample's own number.
    if (key) video_.sync.push_back(static_cast<std::uint32_t>(video_.sizes.size()));
    return append(sample);
}

Status<WindowsError> Mp4Muxer::add_audio(std::span<const std::uint8_t> frame) {
    // Without an audio format there will be no sound track to list the frame in, so its bytes
    // aren't stored either.
    if (!audio_ || frame.empty()) return ok_unit;
    sound_.offsets.push_back(position_);
    sound_.sizes.push_back(static_cast<std::uint32_t>(frame.size()));
    return append(frame);
}

//--------------------------------------------------------------------------------------------------
// [SECTION] The movie box and finishing
//--------------------------------------------------------------------------------------------------

std::vector<std::uint8_t> Mp4Muxer::movie_box() const {
    // Video sample durations from the time line: a skipped slot lengthens the frame before it.
    std::vector<std::uint32_t> deltas;
    // Times 0, 333333 and 1000000 with a last duration of 333333 give 333333, 666667 and 333333.
    // The last sample has no successor, hence its stored duration.
    for (std::size_t i = 0; i < video_.times.size(); ++i) {
        const std::int64_t d =
            i + 1 < video_.times.size() ? video_.times[i + 1] - video_.times[i] : video_.last_duration;
        // At least 1, so equal or backward times can't turn into a huge unsigned duration.
        deltas.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(d, 1, UINT32_MAX)));
    }
    std::uint64_t video_duration = 0;
    // Summed from the clamped values, so the header's duration agrees with the time table.
    for (auto d : deltas) video_duration += d;
    const std::int64_t video_start = video_.times.empty() ? 0 : std::max<std::int64_t>(video_.times.front(), 0);
    // Each AAC frame counts the same number of samples: 100 frames of 1024 at 48000 Hz are 102400
    // units, or 2133 ms.
    const std::uint64_t sound_duration = audio_ ? std::uint64_t{sound_.sizes.size()} * audio_->frame_length : 0;
    const std::uint64_t video_movie =
        rescale(static_cast<std::int64_t>(video_duration) + video_start, kVideoTimescale, kMovieTimescale);
    const std::uint64_t sound_movie =
        audio_ ? rescale(static_cast<std::int64_t>(sound_duration), audio_->rate, kMovieTimescale) : 0;

    Boxes b;
    b.begin("moov");
    b.full("mvhd", 1, 0);
    b.u64(0);
    b.u64(0);
    b.u32(kMovieTimescale);
    b.u64(std::max(video_movie, sound_movie));
    b.u32(0x00010000);  // rate 1.0
    b.u16(0x0100);      // volume 1.0
    b.zeros(10);
    b.matrix();
    b.zeros(24);
    b.u32(audio_ ? 3 : 2);  // next track id
    b.end();

    // Video track.
    b.begin("trak");
    track_header(b, 1, video_movie, false, width_, height_);
    if (video_start > 0) {
        // The first frame came late: an empty edit keeps it at its time.
        b.begin("edts");
        b.full("elst", 1, 0);
        b.u32(2);
        // A first frame at 2,000,000 units gives an empty edit of 200 ms; the second entry then
        // plays the media from its time 0.
        b.u64(rescale(video_start, kVideoTimescale, kMovieTimescale));
        b.u64(UINT64_MAX);  // media time -1: empty
        b.u32(0x00010000);
        b.u64(rescale(static_cast<std::int64_t>(video_duration), kVideoTimescale, kMovieTimescale));
        b.u64(0);
        b.u32(0x00010000);
        b.end();
        b.end();
    }
    b.begin("mdia");
    media_header(b, kVideoTimescale, video_duration, "vide", "VideoHandler");
    b.begin("minf");
    b.full("vmhd", 0, 1);
    b.zeros(8);
    b.end();
    data_information(b);
    b.begin("stbl");
    b.full("stsd", 0, 0);
    b.u32(1);
    b.begin("avc1");
    b.zeros(6);
    b.u16(1);  // data reference
    b.zeros(16);
    b.u16(width_);
    b.u16(height_);
    b.u32(0x00480000);  // 72 dpi
    b.u32(0x00480000);
    b.u32(0);
    b.u16(1);  // frames a sample
    b.zeros(32);
    b.u16(0x0018);
    b.u16(0xFFFF);
    b.begin("avcC");
    b.u8(1);
    // Profile, compatibility and level are the three bytes after the unit's header byte. Without a
    // parameter set, Baseline level 3.0 stands in.
    b.u8(sps_.size() > 1 ? sps_[1] : 66);
    b.u8(sps_.size() > 2 ? sps_[2] : 0);
    b.u8(sps_.size() > 3 ? sps_[3] : 30);
    // The low two bits hold the length size less one, so 3 means four bytes. This must change
    // together with the prefix add_video writes.
    b.u8(0xFF);  // four-byte lengths
    b.u8(0xE1);  // one sequence parameter set
    b.u16(static_cast<std::uint32_t>(sps_.size()));
    b.raw(sps_);
    b.u8(1);
    b.u16(static_cast<std::uint32_t>(pps_.size()));
    b.raw(pps_);
    // Closes "avcC", "avc1" and "stsd", so that the tables that follow become their siblings
    // inside "stbl".
    b.end();
    b.end();
    b.end();
    time_to_sample(b, deltas);
    b.full("stss", 0, 0);
    b.u32(static_cast<std::uint32_t>(video_.sync.size()));
    for (auto s : video_.sync) b.u32(s);
    b.end();
    chunk_tables(b, video_.offsets, video_.sizes);
    b.end();
    b.end();
    b.end();
    b.end();

    if (audio_) {
        b.begin("trak");
        track_header(b, 2, sound_movie, true, 0, 0);
        b.begin("mdia");
        media_header(b, audio_->rate, sound_duration, "soun", "SoundHandler");
        b.begin("minf");
        b.full("smhd", 0, 0);
        b.u32(0);
        b.end();
        data_information(b);
        b.begin("stbl");
        b.full("stsd", 0, 0);
        b.u32(1);
        b.begin("mp4a");
        b.zeros(6);
        b.u16(1);
        b.zeros(8);
        b.u16(audio_->channels);
        b.u16(16);
        b.u32(0);
        // 16.16 fixed point again: 48000 becomes 0xBB800000. The media header carries the rate as
        // a plain integer.
        b.u32(audio_->rate << 16);
        b.full("esds", 0, 0);
        const std::size_t config = audio_->config.size();
        // Lengths are written up front, so they must match the bytes below. With a 2-byte
        // configuration the decoder part is 13 + 2 + 2 = 17, and the whole 3 + (2 + 17) + 3 = 25;
        // each nested descriptor adds 2 bytes of tag and length.
        descriptor(b, 0x03, 3 + (2 + 13 + 2 + config) + 3);
        b.u16(0);  // ES id
        b.u8(0);
        descriptor(b, 0x04, 13 + 2 + config);
        b.u8(0x40);  // MPEG-4 audio
        b.u8(0x15);  // audio stream
        b.u24(0);
        b.u32(audio_->bit_rate);
        b.u32(audio_->bit_rate);
        descriptor(b, 0x05, config);
        b.raw(audio_->config);
        descriptor(b, 0x06, 1);
        b.u8(2);
        b.end();
        b.end();
        b.end();
        // Equal durations collapse into one run, however long the recording.
        time_to_sample(b, std::vector<std::uint32_t>(sound_.sizes.size(), audio_->frame_length));
        chunk_tables(b, sound_.offsets, sound_.sizes);
        b.end();
        b.end();
        b.end();
        b.end();
    }
    b.end();
    return std::move(b.bytes());
}

Status<WindowsError> Mp4Muxer::finish() {
    if (finished_) return ok_unit;
    // Set before the work, so a second call returns success without writing another movie box,
    // even if the first one failed.
    finished_ = true;
    // Measured before the movie box is appended, or the media box would swallow it. The size
    // includes its own 16-byte header.
    const std::uint64_t mdat_size = position_ - mdat_start_;
    if (auto w = append(movie_box()); !w) return w;
    // Skips the 32-bit size field and the type to reach the 64-bit size that create() left at
    // zero.
    file_.seekp(static_cast<std::streamoff>(mdat_start_ + 8));
    std::uint8_t size[8];
    for (int i = 0; i < 8; ++i) size[i] = static_cast<std::uint8_t>(mdat_size >> (56 - 8 * i));
    file_.write(reinterpret_cast<const char*>(size), 8);
    file_.close();
    // Checked after close(), which flushes; a failed seek or size write also leaves the stream
    // failed and is reported here.
    if (file_.fail()) return err(WindowsError{kWriteFault});
    return ok_unit;
}

}  // namespace tavrin::recording
