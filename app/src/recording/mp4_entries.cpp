/*
 * Finds the four-character codec types of a movie file's first video and first audio track. The
 * file is walked header by header up to "moov", which is loaded whole; nested walks then go down
 * trak, mdia, minf, stbl and stsd in memory. Whatever can't be read or found leaves its string
 * empty.
 */
#include "recording/mp4_entries.hpp"

#include <cstdint>
#include <fstream>
#include <vector>

namespace tavrin::recording {

namespace {

// Checked before the buffer is sized, so a huge size field can't cause a huge allocation.
constexpr std::uint64_t kMaxMovieBox = 64ull << 20;  // sample tables of hours of video fit well below

// Reads n big-endian bytes, at most 8: 00 00 01 02 gives 258.
std::uint64_t be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Calls f(type, body, body_end) for each box in [begin, end) of an in-memory box.
template <class F>
void each_box(const std::vector<std::uint8_t>& d, std::size_t begin, std::size_t end, F f) {
    std::size_t at = begin;
    while (at + 8 <= end) {
        std::uint64_t size = be(&d[at], 4);
        std::size_t header = 8;
        // A size of 1 means the real size is in the 8 bytes after the type.
        if (size == 1 && at + 16 <= end) {
            size = be(&d[at + 8], 8);
            header = 16;
        }
        // A size below the header could stall the walk, and one past the end would read outside
        // the buffer; both stop it.
        if (size < header || size > end - at) return;
        f(std::string(d.begin() + at + 4, d.begin() + at + 8), at + header, at + size);
        at += size;
    }
}

}  // namespace

SampleEntries read_sample_entries(const std::filesystem::path& path) {
    SampleEntries out;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    // Walk the top-level boxes by their headers only, so a large "mdat" is skipped, not read.
    std::vector<std::uint8_t> moov;
    std::uint64_t at = 0;
    for (;;) {
        std::uint8_t h[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(h), 8)) break;
        std::uint64_t size = be(h, 4);
        std::uint64_t header = 8;
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(h + 8), 8)) break;
            size = be(h + 8, 8);
            header = 16;
        }
        if (size < header) break;  // 0 ("to the end") only ever ends a file with mdat
        if (std::string(h + 4, h + 8) == "moov") {
            if (size - header > kMaxMovieBox) break;
            // The stream stands just after the 8 or 16 header bytes, so the body is read without a
            // seek.
            moov.resize(size - header);
            if (!in.read(reinterpret_cast<char*>(moov.data()), static_cast<std::streamsize>(moov.size()))) moov.clear();
            break;
        }
        at += size;
    }
    each_box(moov, 0, moov.size(), [&](const std::string& type, std::size_t b, std::size_t e) {
        if (type != "trak") return;
        // Gathered per track and judged after its walk, so "hdlr" and "minf" may come in either
        // order.
        std::string handler, entry;
        each_box(moov, b, e, [&](const std::string& t, std::size_t tb, std::size_t te) {
            if (t != "mdia") return;
            each_box(moov, tb, te, [&](const std::string& m, std::size_t mb, std::size_t me) {
                // The handler type follows 4 bytes of version and flags and 4 more bytes.
                if (m == "hdlr" && mb + 12 <= me) handler.assign(moov.begin() + mb + 8, moov.begin() + mb + 12);
                if (m != "minf") return;
                each_box(moov, mb, me, [&](const std::string& n, std::size_t nb, std::size_t ne) {
                    if (n != "stbl") return;
                    each_box(moov, nb, ne, [&](const std::string& s, std::size_t sb, std::size_t se) {
                        // Version, flags and entry count take 8 bytes; the entries after them are
                        // boxes themselves.
                        if (s != "stsd" || sb + 8 > se) return;
                        each_box(moov, sb + 8, se, [&](const std::string& first, std::size_t, std::size_t) {
                            if (entry.empty()) entry = first;
                        });
                    });
                });
            });
        });
        if (handler == "vide" && out.video.empty()) out.video = entry;
        if (handler == "soun" && out.audio.empty()) out.audio = entry;
    });
    return out;
}

// Both are H.264; they differ in where the parameter sets may be stored.
bool is_h264_entry(const std::string& type) { return type == "avc1" || type == "avc3"; }

bool is_aac_entry(const std::string& type) { return type == "mp4a"; }

}  // namespace tavrin::recording
