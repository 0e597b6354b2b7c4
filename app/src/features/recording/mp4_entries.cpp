#include "features/recording/mp4_entries.hpp"

#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace tavrin::recording {

namespace {

constexpr std::uint64_t kMaxMovieBox = 64ull << 20;  // sample tables of hours of video fit well below

std::uint64_t be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

struct BoxSize {
    std::uint64_t size = 0;    // the whole box, header included
    std::uint64_t header = 0;  // 8, or 16 with a 64-bit size
};

// The size of the box whose first `have` bytes (up to 16) are `h`, among `room` bytes left in its
// parent (or the file). A box must lie inside what is left, so the walk always moves forward and
// ends: none for a header that is cut off, a size below its own header, or one that overruns.
// Size 0 means "to the end", which only a box at the top level may say.
std::optional<BoxSize> box_size(const std::uint8_t* h, std::uint64_t have, std::uint64_t room, bool top_level) {
    if (have < 8 || room < 8) return std::nullopt;
    BoxSize box{be(h, 4), 8};
    if (box.size == 1) {
        if (have < 16 || room < 16) return std::nullopt;
        box = {be(h + 8, 8), 16};
    } else if (box.size == 0) {
        if (!top_level) return std::nullopt;
        box.size = room;
    }
    if (box.size < box.header || box.size > room) return std::nullopt;
    return box;
}

// Calls f(type, body, body_end) for each box in [begin, end) of an in-memory box.
template <class F>
void each_box(const std::vector<std::uint8_t>& d, std::size_t begin, std::size_t end, F f) {
    std::size_t at = begin;
    while (at < end) {
        const std::optional<BoxSize> box = box_size(&d[at], end - at, end - at, false);
        if (!box) return;
        f(std::string(d.begin() + at + 4, d.begin() + at + 8), at + box->header, at + box->size);
        at += box->size;
    }
}

// An MPEG-4 descriptor at `at` (a tag byte and a length of one to four 7-bit bytes) inside
// [at, end): its tag and body, the body bounded by `end`; none when the header is cut off.
struct Descriptor {
    std::uint8_t tag = 0;
    std::size_t body = 0, end = 0;
};
std::optional<Descriptor> descriptor_at(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t end) {
    if (at >= end) return std::nullopt;
    Descriptor out{d[at], at + 1, 0};
    std::size_t length = 0;
    for (int i = 0;; ++i) {
        if (i == 4 || out.body >= end) return std::nullopt;
        const std::uint8_t byte = d[out.body++];
        length = (length << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    if (length > end - out.body) return std::nullopt;
    out.end = out.body + length;
    return out;
}

// The object type of an "esds" body: its ES descriptor (0x03) holds the decoder configuration
// (0x04), whose first byte it is.
std::optional<std::uint8_t> esds_object_type(const std::vector<std::uint8_t>& d, std::size_t b, std::size_t e) {
    const auto es = descriptor_at(d, b + 4, e);  // after the version and flags
    if (!es || es->tag != 0x03) return std::nullopt;
    std::size_t at = es->body + 3;  // the stream id and the flags
    if (at > es->end) return std::nullopt;
    const std::uint8_t flags = d[es->body + 2];
    if ((flags & 0x80) != 0) at += 2;  // the stream it depends on
    if ((flags & 0x40) != 0) {         // a URL, after its length
        if (at >= es->end) return std::nullopt;
        at += 1 + std::size_t{d[at]};
    }
    if ((flags & 0x20) != 0) at += 2;  // the clock stream
    while (at < es->end) {
        const auto inner = descriptor_at(d, at, es->end);
        if (!inner) return std::nullopt;
        if (inner->tag == 0x04) {
            if (inner->body == inner->end) return std::nullopt;
            return d[inner->body];
        }
        at = inner->end;
    }
    return std::nullopt;
}

// The object type of a sound sample entry's "esds" ([b, e) is the entry's body): after the
// sample entry's fields, which QuickTime's versions 1 and 2 lengthen; also inside a "wave" box.
std::optional<std::uint8_t> sound_entry_object_type(const std::vector<std::uint8_t>& d, std::size_t b, std::size_t e) {
    if (e - b < 28) return std::nullopt;
    const std::uint64_t version = be(&d[b + 8], 2);
    const std::size_t fields = version == 1 ? 44 : (version == 2 ? 64 : 28);
    if (e - b < fields) return std::nullopt;
    std::optional<std::uint8_t> found;
    each_box(d, b + fields, e, [&](const std::string& type, std::size_t cb, std::size_t ce) {
        if (found) return;
        if (type == "esds") found = esds_object_type(d, cb, ce);
        if (type != "wave") return;
        each_box(d, cb, ce, [&](const std::string& inner, std::size_t ib, std::size_t ie) {
            if (!found && inner == "esds") found = esds_object_type(d, ib, ie);
        });
    });
    return found;
}

}  // namespace

SampleEntries read_sample_entries(const std::filesystem::path& path) {
    SampleEntries out;
    std::error_code ec;
    const std::uint64_t file_size = std::filesystem::file_size(path, ec);
    if (ec) return out;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    // Walk the top-level boxes by their headers only, so a large "mdat" is skipped, not read.
    std::vector<std::uint8_t> moov;
    std::uint64_t at = 0;
    while (at < file_size) {
        std::uint8_t h[16];
        const std::uint64_t room = file_size - at;
        const std::uint64_t have = room < sizeof h ? room : sizeof h;
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(h), static_cast<std::streamsize>(have))) break;
        const std::optional<BoxSize> box = box_size(h, have, room, true);
        if (!box) break;
        if (std::string(h + 4, h + 8) == "moov") {
            if (box->size - box->header > kMaxMovieBox) break;
            moov.resize(box->size - box->header);
            in.seekg(static_cast<std::streamoff>(at + box->header));
            if (!in.read(reinterpret_cast<char*>(moov.data()), static_cast<std::streamsize>(moov.size()))) moov.clear();
            break;
        }
        at += box->size;
    }
    each_box(moov, 0, moov.size(), [&](const std::string& type, std::size_t b, std::size_t e) {
        if (type != "trak") return;
        std::string handler, entry;
        std::optional<std::uint8_t> object_type;
        each_box(moov, b, e, [&](const std::string& t, std::size_t tb, std::size_t te) {
            if (t != "mdia") return;
            each_box(moov, tb, te, [&](const std::string& m, std::size_t mb, std::size_t me) {
                if (m == "hdlr" && mb + 12 <= me) handler.assign(moov.begin() + mb + 8, moov.begin() + mb + 12);
                if (m != "minf") return;
                each_box(moov, mb, me, [&](const std::string& n, std::size_t nb, std::size_t ne) {
                    if (n != "stbl") return;
                    each_box(moov, nb, ne, [&](const std::string& s, std::size_t sb, std::size_t se) {
                        if (s != "stsd" || sb + 8 > se) return;
                        each_box(moov, sb + 8, se, [&](const std::string& first, std::size_t fb, std::size_t fe) {
                            if (!entry.empty()) return;
                            entry = first;
                            if (first == "mp4a") object_type = sound_entry_object_type(moov, fb, fe);
                        });
                    });
                });
            });
        });
        if (handler == "vide" && out.video.empty()) out.video = entry;
        if (handler == "soun" && out.audio.empty()) {
            out.audio = entry;
            out.audio_object_type = object_type;
        }
    });
    return out;
}

bool is_h264_entry(const std::string& type) { return type == "avc1" || type == "avc3"; }

bool is_aac_audio(const SampleEntries& entries) {
    if (entries.audio != "mp4a" || !entries.audio_object_type) return false;
    const std::uint8_t type = *entries.audio_object_type;
    return type == 0x40 || (type >= 0x66 && type <= 0x68);
}

}  // namespace tavrin::recording
