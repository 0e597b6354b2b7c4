/*
 * Works out which characters one face of a font file can draw, fetching small slices of the file
 * through a SliceReader. A face is located first, then its table directory is read, then its whole
 * character map, and one of the add_format functions turns that map into ranges. Multi-byte
 * numbers go through Be, whose bad flag is tested after a group of reads instead of after each
 * one. Ranges pile up unsorted in a CharCoverage, and finish() must run before has() can search
 * them.
 */
#include "gui/theme/font_cmap.hpp"

#include <algorithm>

namespace tavrin::ui {

namespace {

// A directory record takes 16 bytes, so this holds the directory read to 16384 bytes whatever
// count the file claims.
constexpr std::uint32_t kMaxTables = 1024;
constexpr std::uint32_t kMaxFaces = 4096;
constexpr std::uint32_t kMaxCmapBytes = 16u << 20;
constexpr char32_t kLastChar = 0x10FFFF;

// Big-endian reads that never leave the bytes: a read past the end gives 0 and marks the view bad.
struct Be {
    // Only a view: the string returned by the reader must outlive the Be made from it.
    std::string_view bytes;
    // Never cleared, so one test after several reads covers them all.
    bool bad = false;

    std::uint32_t u8(std::uint64_t at) {
        if (at >= bytes.size()) return fail();
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // number.
        return static_cast<unsigned char>(bytes[at]);
    }
    std::uint32_t u16(std::uint64_t at) {
        // The second test catches an offset so large that adding 2 wraps round to a small number.
        if (at + 2 > bytes.size() || at + 2 < at) return fail();
        return (u8(at) << 8) | u8(at + 1);
    }
    std::uint32_t u32(std::uint64_t at) {
        if (at + 4 > bytes.size() || at + 4 < at) return fail();
        return (u16(at) << 16) | u16(at + 2);
    }
    std::uint32_t fail() {
        bad = true;
        return 0;
    }
};

// Takes four characters plus the terminator and packs them in file order, so the result compares
// directly with a big-endian u32 read.
constexpr std::uint32_t tag(const char (&t)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// The sfnt versions the rasteriser opens.
bool is_font_tag(std::uint32_t t) {
    return t == 0x00010000 || t == tag("1\0\0\0") || t == tag("typ1") || t == tag("OTTO") || t == tag("true");
}

// Where face `face` starts, as the rasteriser finds it; none when there is no such face.
std::optional<std::uint64_t> face_offset(const SliceReader& read, std::uint32_t face) {
    auto head = read(0, 12);
    if (!head) return std::nullopt;
    Be h{*head};
    const std::uint32_t version = h.u32(0);
    if (h.bad) return std::nullopt;
    // A plain font has one face starting at byte 0, so any other index is refused.
    if (is_font_tag(version)) return face == 0 ? std::optional<std::uint64_t>(0) : std::nullopt;
    if (version != tag("ttcf")) return std::nullopt;
    const std::uint32_t major = h.u16(4);
    const std::uint32_t count = h.u32(8);
    if (h.bad || (major != 1 && major != 2) || face >= count || face >= kMaxFaces) return std::nullopt;
    // The collection's offset list follows its 12-byte header, four bytes a face: the entry for
    // face 2 is at byte 20.
    auto entry = read(12 + 4ull * face, 4);
    if (!entry) return std::nullopt;
    Be e{*entry};
    const std::uint32_t at = e.u32(0);
    if (e.bad) return std::nullopt;
    return at;
}

struct TableRecord {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Segments are held as parallel arrays of 16-bit numbers: last characters, first characters,
// deltas and range offsets. A bad read ends the loop, and ranges already added stay.
void add_format4(Be& t, std::uint64_t base, CharCoverage& out) {
    // The field stores twice the number of segments.
    const std::uint32_t seg_count = t.u16(base + 6) / 2;
    const std::uint64_t ends = base + 14;
    // The extra 2 skips a padding field after the last characters. With two segments and base 0,
    // the arrays start at 14, 20, 24 and 28.
    const std::uint64_t starts = ends + 2ull * seg_count + 2;
    const std::uint64_t deltas = starts + 2ull * seg_count;
    const std::uint64_t range_offsets = deltas + 2ull * seg_count;
    for (std::uint32_t i = 0; i < seg_count && !t.bad; ++i) {
        const std::uint32_t last = t.u16(ends + 2ull * i);
        const std::uint32_t first = t.u16(starts + 2ull * i);
        const std::uint32_t delta = t.u16(deltas + 2ull * i);
        const std::uint64_t range_at = range_offsets + 2ull * i;
        const std::uint32_t range_offset = t.u16(range_at);
        if (t.bad || first > last) continue;
        if (range_offset == 0) {
            // Glyph (c + delta) mod 65536: one character of the segment may land on glyph 0.
            const std::uint32_t zero_at = (0x10000 - delta) & 0xFFFF;
            // The usual closing segment 0xFFFF to 0xFFFF with delta 1 gives zero_at 0xFFFF, so
            // neither branch below adds anything. When zero_at falls inside a longer segment, the
            // range is split around it.
            if (zero_at < first || zero_at > last) {
                out.add_range(first, last);
            } else {
                if (zero_at > first) out.add_range(first, zero_at - 1);
                if (zero_at < last) out.add_range(zero_at + 1, last);
            }
            continue;
        }
        // As the rasteriser reads it: the glyph id array entry, 0 meaning none.
        for (std::uint32_t c = first; c <= last; ++c) {
            // The range offset counts from the position of its own entry, not from the start of
            // the map, hence range_at in the sum.
            const std::uint32_t glyph = t.u16(range_at + range_offset + 2ull * (c - first));
            if (t.bad) return;
            if (glyph != 0) out.add_range(c, c);
        }
    }
}

void add_format12_13(Be& t, std::uint64_t base, bool many_to_one, CharCoverage& out) {
    const std::uint32_t groups = t.u32(base + 12);
    // Each group takes 12 bytes, so a count that could not fit in the remaining bytes is rejected
    // before the loop starts.
    if (t.bad || groups > (t.bytes.size() - base) / 12) return;
    for (std::uint32_t i = 0; i < groups; ++i) {
        const std::uint64_t g = base + 16 + 12ull * i;
        const std::uint32_t first = t.u32(g);
        std::uint32_t last = t.u32(g + 4);
        const std::uint32_t glyph = t.u32(g + 8);
        if (t.bad) return;
        if (first > kLastChar || first > last) continue;
        last = std::min<std::uint32_t>(last, kLastChar);
        // In format 13 the whole group shares one glyph, so glyph 0 rules out every character. In
        // format 12 glyph numbers rise with the characters, so a group starting at glyph 0 loses
        // just its first: 0x20 to 0x7E becomes 0x21 to 0x7E.
        if (many_to_one) {
            if (glyph != 0) out.add_range(first, last);
        } else if (glyph == 0) {
            if (first < last) out.add_range(first + 1, last);
        } else {
            out.add_range(first, last);
        }
    }
}

void add_format6(Be& t, std::uint64_t base, CharCoverage& out) {
    const std::uint32_t first = t.u16(base + 6);
    const std::uint32_t count = t.u16(base + 8);
    for (std::uint32_t i = 0; i < count && !t.bad; ++i) {
        if (t.u16(base + 10 + 2ull * i) != 0 && !t.bad) out.add_range(first + i, first + i);
    }
}

void add_format0(Be& t, std::uint64_t base, CharCoverage& out) {
    const std::uint32_t length = t.u16(base + 2);
    // Adding 6 to c rather than taking it from length avoids wrapping when length is below 6. The
    // full length of 262 admits all 256 characters.
    for (std::uint32_t c = 0; c < 256 && c + 6 < length && !t.bad; ++c) {
        if (t.u8(base + 6 + c) != 0 && !t.bad) out.add_range(c, c);
    }
}

}  // namespace

SliceReader bytes_slice_reader(std::string_view bytes) {
    // The lambda keeps the view, so the bytes must outlive the reader; each slice handed out is a
    // copy.
    return [bytes](std::uint64_t offset, std::uint32_t length) -> std::optional<std::string> {
        // Testing offset first keeps the subtraction from wrapping.
        if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    };
}

void CharCoverage::add_range(char32_t first, char32_t last) { ranges_.emplace_back(first, last); }

void CharCoverage::finish() {
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<char32_t, char32_t>> merged;
    for (const auto& r : ranges_) {
        // The + 1 also joins ranges that merely touch: 0x20 to 0x2F and 0x30 to 0x39 become 0x20
        // to 0x39.
        if (!merged.empty() && r.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, r.second);
        } else {
            merged.push_back(r);
        }
    }
    ranges_ = std::move(merged);
}

bool CharCoverage::has(char32_t c) const {
    // Finds the first range starting after c, so the one before it is the sole candidate. With
    // 0x20 to 0x7E and 0xA0 to 0xFF, 0x80 steps back to the first and fails its upper bound.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                               [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
    if (it == ranges_.begin()) return false;
    --it;
    return c <= it->second;
}

std::uint32_t font_face_count(const SliceReader& read) {
    auto head = read(0, 12);
    if (!head) return 0;
    Be h{*head};
    const std::uint32_t version = h.u32(0);
    if (h.bad) return 0;
    if (is_font_tag(version)) return 1;
    if (version != tag("ttcf")) return 0;
    const std::uint32_t major = h.u16(4);
    const std::uint32_t count = h.u32(8);
    if (h.bad || (major != 1 && major != 2)) return 0;
    // Capped to match face_offset, which refuses indexes from kMaxFaces up.
    return std::min(count, kMaxFaces);
}

std::optional<FaceCoverage> read_face_coverage(const SliceReader& read, std::uint32_t face) {
    const auto start = face_offset(read, face);
    if (!start) return std::nullopt;
    auto dir_head = read(*start, 12);
    if (!dir_head) return std::nullopt;
    Be d{*dir_head};
    const std::uint32_t version = d.u32(0);
    const std::uint32_t tables = d.u16(4);
    // The version is checked again here because a collection's entry may point at anything.
    if (d.bad || !is_font_tag(version) || tables > kMaxTables) return std::nullopt;
    auto records = read(*start + 12, 16 * tables);
    if (!records) return std::nullopt;
    Be r{*records};
    std::optional<TableRecord> cmap, head, hhea, hmtx, glyf, loca, cff;
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::uint32_t t = r.u32(16ull * i);
        // A record is tag, checksum, offset and length; the checksum at byte 4 is skipped.
        const TableRecord rec{r.u32(16ull * i + 8), r.u32(16ull * i + 12)};
        if (t == tag("cmap")) cmap = rec;
        if (t == tag("head")) head = rec;
        if (t == tag("hhea")) hhea = rec;
        if (t == tag("hmtx")) hmtx = rec;
        if (t == tag("glyf")) glyf = rec;
        if (t == tag("loca")) loca = rec;
        if (t == tag("CFF ")) cff = rec;
    }
    if (r.bad) return std::nullopt;
    // What stb_truetype requires of a face before it draws anything from it.
    if (!cmap || !head || !hhea || !hmtx) return std::nullopt;
    // A face with glyf also needs loca to find its glyphs; without glyf it must have CFF outlines.
    if (glyf ? !loca : !cff) return std::nullopt;
    if (cmap->length < 4 || cmap->length > kMaxCmapBytes) return std::nullopt;
    // Table offsets count from the start of the file, also inside a collection.
    auto cmap_bytes = read(cmap->offset, cmap->length);
    if (!cmap_bytes) return std::nullopt;
    Be c{*cmap_bytes};
    const std::uint32_t encodings = c.u16(2);
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < encodings && !c.bad; ++i) {
        const std::uint64_t rec = 4 + 8ull * i;
        const std::uint32_t platform = c.u16(rec);
        const std::uint32_t encoding = c.u16(rec + 2);
        const std::uint32_t offset = c.u32(rec + 4);
        if (c.bad) break;
        // The rasteriser keeps the last Unicode map of the list: any of platform 0, and
        // Microsoft's BMP (1) and full-repertoire (10) maps.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = offset;
    }
    if (c.bad || !chosen) return std::nullopt;
    FaceCoverage out;
    // The offset counts from the start of the cmap table, which is where the bytes in c begin.
    const std::uint64_t base = *chosen;
    switch (c.u16(base)) {
        case 0: add_format0(c, base, out.chars); break;
        case 4: add_format4(c, base, out.chars); break;
        case 6: add_format6(c, base, out.chars); break;
        case 12: add_format12_13(c, base, false, out.chars); break;
        case 13: add_format12_13(c, base, true, out.chars); break;
        // The face is still returned for other formats, with empty coverage.
        default: break;
    }
    out.chars.finish();
    return out;
}

}  // namespace tavrin::ui
