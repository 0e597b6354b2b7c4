// Test support: reads back what an MP4 file's boxes say about its tracks, independently of the
// muxer that wrote them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavrin::recording {

// Filled by read_mp4 from one trak box. A box that is absent leaves its fields at their defaults,
// and the per-sample vectors line up by index: sample i has durations[i], sample_sizes[i] and
// offsets[i].
struct Mp4Track {
    std::string handler;
    std::string sample_entry;
    std::uint32_t width = 0, height = 0;
    std::uint32_t timescale = 0;
    // Taken from the edit list as stored, in units of the movie timescale, so it is in
    // milliseconds only for a movie whose timescale is 1000. That timescale isn't read here.
    std::uint64_t empty_edit_ms = 0;
    std::vector<std::uint8_t> codec_config;  // the avcC body
    std::vector<std::uint32_t> durations;    // per sample, expanded from stts
    // Sample numbers as stss stores them, counted from 1: the first sample is 1, not 0.
    std::vector<std::uint32_t> sync_samples;
    std::vector<std::uint32_t> sample_sizes;
    std::vector<std::uint64_t> offsets;
    std::vector<std::vector<std::uint8_t>> samples;
};

struct Mp4File {
    bool ok = false;
    std::string problem;
    std::uint64_t movie_duration_ms = 0;
    std::vector<Mp4Track> tracks;
};

namespace mp4_detail {

struct Reader {
    const std::vector<std::uint8_t>& d;
    // Big-endian, as MP4 stores its numbers: the bytes 00 00 01 2C give 300. The at() call throws
    // std::out_of_range past the end of the data, and n must be at most 8 to fit the result.
    std::uint64_t be(std::size_t at, int n) const {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | d.at(at + i);
        return v;
    }
};

// Calls f(type, body_start, body_end) for each box in [begin, end).
template <class F>
void each_box(const Reader& r, std::size_t begin, std::size_t end, F f) {
    std::size_t at = begin;
    // Fewer than 8 bytes can't hold a size and a type, so such a tail is ignored.
    while (at + 8 <= end) {
        std::uint64_t size = r.be(at, 4);
        std::size_t header = 8;
        // Size 1 means that the real size follows the type in 8 bytes, which makes the header 16
        // bytes. Either size counts its own header, so a size of 0 fails the check below and ends
        // the walk.
        if (size == 1) {
            if (end - at < 16) return;
            size = r.be(at + 8, 8);
            header = 16;
        }
        // Against what is left, so a huge size can't wrap the walk around.
        if (size < header || size > end - at) return;
        const std::string type(r.d.begin() + at + 4, r.d.begin() + at + 8);
        f(type, at + header, at + size);
        at += size;
    }
}

inline void read_stbl(const Reader& r, std::size_t b, std::size_t e, Mp4Track& t) {
    each_box(r, b, e, [&](const std::string& type, std::size_t s, std::size_t end) {
        if (type == "stsd") {
            // The 8 bytes skipped are the version, the flags and the entry count. The entries
            // after them have the same size and type header as boxes, so the same walk serves.
            each_box(r, s + 8, end, [&](const std::string& entry, std::size_t es, std::size_t ee) {
                t.sample_entry = entry;
                if (entry == "avc1") {
                    // An avc1 entry has 78 bytes of fixed fields, with the width at 24 and the
                    // height at 26; its own boxes, avcC among them, begin after those fields.
                    t.width = static_cast<std::uint32_t>(r.be(es + 24, 2));
                    t.height = static_cast<std::uint32_t>(r.be(es + 26, 2));
                    each_box(r, es + 78, ee, [&](const std::string& c, std::size_t cs, std::size_t ce) {
                        if (c == "avcC") t.codec_config.assign(r.d.begin() + cs, r.d.begin() + ce);
                    });
                }
            });
        } else if (type == "stts") {
            const auto n = r.be(s + 4, 4);
            for (std::uint64_t i = 0; i < n; ++i) {
                // Each run is 8 bytes, a count and then a duration, and is spread out to one entry
                // per sample: (2, 1024) becomes 1024, 1024.
                const auto count = r.be(s + 8 + 8 * i, 4), delta = r.be(s + 12 + 8 * i, 4);
                t.durations.insert(t.durations.end(), count, static_cast<std::uint32_t>(delta));
            }
        } else if (type == "stss") {
            const auto n = r.be(s + 4, 4);
            for (std::uint64_t i = 0; i < n; ++i) t.sync_samples.push_back(static_cast<std::uint32_t>(r.be(s + 8 + 4 * i, 4)));
        } else if (type == "stsz") {
            // The count sits 4 bytes later than in the other tables, because stsz first stores a
            // size common to the samples. That field isn't looked at, so the file must list each
            // size.
            const auto n = r.be(s + 8, 4);
            for (std::uint64_t i = 0; i < n; ++i) t.sample_sizes.push_back(static_cast<std::uint32_t>(r.be(s + 12 + 4 * i, 4)));
        } else if (type == "co64" || type == "stco") {
            const int w = type == "co64" ? 8 : 4;
            const auto n = r.be(s + 4, 4);
            for (std::uint64_t i = 0; i < n; ++i) t.offsets.push_back(r.be(s + 8 + w * i, w));
        }
    });
}

}  // namespace mp4_detail

// Tracks of a file whose chunks hold one sample each (as ours do).
inline Mp4File read_mp4(const std::filesystem::path& path) {
    using namespace mp4_detail;
    Mp4File out;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Reader r{data};
    bool moov = false;
    each_box(r, 0, data.size(), [&](const std::string& type, std::size_t b, std::size_t e) {
        if (type != "moov") return;
        moov = true;
        each_box(r, b, e, [&](const std::string& t, std::size_t s, std::size_t end) {
            // Version 1 has 8-byte creation and modification times, which moves the duration from
            // 16 to 24 and widens it to 8 bytes.
            if (t == "mvhd") out.movie_duration_ms = r.d[s] == 1 ? r.be(s + 24, 8) : r.be(s + 16, 4);
            if (t != "trak") return;
            Mp4Track track;
            each_box(r, s, end, [&](const std::string& tt, std::size_t ts, std::size_t te) {
                if (tt == "edts") {
                    each_box(r, ts, te, [&](const std::string& el, std::size_t es, std::size_t) {
                        // A media time of -1, all bits set, marks an empty edit that delays the
                        // track. Only the first entry of a version 1 list is looked at.
                        if (el == "elst" && r.d[es] == 1 && r.be(es + 16, 8) == UINT64_MAX) track.empty_edit_ms = r.be(es + 8, 8);
                    });
                }
                if (tt != "mdia") return;
                each_box(r, ts, te, [&](const std::string& m, std::size_t ms, std::size_t me) {
                    if (m == "mdhd") track.timescale = static_cast<std::uint32_t>(r.d[ms] == 1 ? r.be(ms + 20, 4) : r.be(ms + 12, 4));
                    if (m == "hdlr") track.handler.assign(r.d.begin() + ms + 8, r.d.begin() + ms + 12);
                    if (m != "minf") return;
                    each_box(r, ms, me, [&](const std::string& n, std::size_t ns, std::size_t ne) {
                        if (n == "stbl") read_stbl(r, ns, ne, track);
                    });
                });
            });
            // Pairing offset i with size i is right only while a chunk holds a single sample; the
            // shorter table ends the loop.
            for (std::size_t i = 0; i < track.offsets.size() && i < track.sample_sizes.size(); ++i) {
                const auto at = track.offsets[i];
                if (at + track.sample_sizes[i] > data.size()) {
                    out.problem = "a sample lies beyond the file";
                    // Leaves this trak alone: its track isn't added, later traks are still read,
                    // and the problem text makes ok false.
                    return;
                }
                track.samples.emplace_back(data.begin() + at, data.begin() + at + track.sample_sizes[i]);
            }
            out.tracks.push_back(std::move(track));
        });
    });
    // A file that couldn't be opened reads as no bytes and ends up here too.
    if (!moov) out.problem = "no moov box";
    out.ok = out.problem.empty();
    return out;
}

}  // namespace tavrin::recording
