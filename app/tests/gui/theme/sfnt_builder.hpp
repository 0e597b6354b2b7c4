// Small TrueType files made in memory for the font tests, whole enough for FreeType to open: two
// glyphs (an empty .notdef and a box), their metrics and outlines, and a character map in format 4
// or 13 mapping given ranges to the box. Variants leave out the outlines, use CFF (16 zero bytes, or
// real outlines whose box first calls a tree of subroutines) or a symbol map, add colour layers (of the
// box, or of a third glyph of any size), point many records at the map, or add a map for variation
// sequences.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::testing {

struct SfntSpec {
    std::vector<std::pair<char32_t, char32_t>> chars;
    bool wide_map = false;    // a 32-bit map (format 13); else format 4, without the planes above U+FFFF
    bool outlines = true;     // glyf + loca; false: neither (a colour-bitmap font)
    bool cff = false;         // 16 zero bytes of CFF instead of glyf + loca
    bool symbol_map = false;  // the map is Microsoft's symbol encoding (3, 0), not Unicode
    bool colour = false;      // COLR and CPAL: the box in red
    std::uint16_t layers = 1;      // colour layers of the box
    std::int16_t layer_extent = 0; // >0: the layers are glyph 2, a square of ±extent units; else the box
    std::uint16_t map_records = 1; // character map records, all pointing at the one map
    std::int16_t ascent = 800;     // together the face's height (the box is 700 high)
    std::int16_t descent = -200;
    // A map for variation sequences (format 14) of this many selectors, all sharing one list of
    // default ranges this long.
    std::uint32_t selectors = 0;
    std::uint32_t selector_ranges = 0;
    // With cff: real CFF outlines. The box's charstring first declares 96 stems and calls a tree of
    // global subroutines `subroutine_depth` levels deep, each calling the next level `subroutine_fan_out`
    // times; each call at the bottom rebuilds a map of the 96 hints (some 5 µs natively), fan-out^depth
    // times in all. Within FreeType's limits: it loads the glyph, however long that takes.
    bool cff_outlines = false;
    int subroutine_fan_out = 0;
    int subroutine_depth = 0;

    int glyphs() const { return layer_extent > 0 ? 3 : 2; }
};

inline void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
    s.push_back(static_cast<char>(v & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

inline std::string cmap_table(const SfntSpec& spec) {
    std::string sub;
    if (spec.wide_map) {
        put16(sub, 13);  // each group to one glyph (format 12 gives consecutive glyphs)
        put16(sub, 0);
        put32(sub, 16 + 12 * static_cast<std::uint32_t>(spec.chars.size()));
        put32(sub, 0);
        put32(sub, static_cast<std::uint32_t>(spec.chars.size()));
        for (auto [first, last] : spec.chars) {
            put32(sub, first);
            put32(sub, last);
            put32(sub, 1);
        }
    } else {
        std::vector<std::pair<char32_t, char32_t>> segs;
        for (auto r : spec.chars) {
            if (r.first <= 0xFFFE) segs.push_back({r.first, std::min<char32_t>(r.second, 0xFFFE)});
        }
        segs.push_back({0xFFFF, 0xFFFF});
        const auto n = static_cast<std::uint32_t>(segs.size());
        put16(sub, 4);
        put16(sub, 16 + 8 * n + 2 * 0);
        put16(sub, 0);
        put16(sub, 2 * n);
        put16(sub, 2);
        put16(sub, 0);
        put16(sub, 0);
        for (auto s : segs) put16(sub, s.second);
        put16(sub, 0);
        for (auto s : segs) put16(sub, s.first);
        // Every character of a segment maps to the box through the glyph id array: one entry per
        // character, each 1. The end marker's delta of 1 wraps to glyph 0, as in real fonts.
        for (auto s : segs) put16(sub, s.first == 0xFFFF ? 1 : 0);
        std::uint32_t array_at = 0;  // entries before this segment's
        for (std::uint32_t i = 0; i < n; ++i) {
            if (segs[i].first == 0xFFFF) {
                put16(sub, 0);
                continue;
            }
            // From this offset's own place to its first entry in the array that follows.
            put16(sub, 2 * (n - i) + 2 * array_at);
            array_at += segs[i].second - segs[i].first + 1;
        }
        for (auto s : segs) {
            if (s.first == 0xFFFF) continue;
            for (char32_t c = s.first; c <= s.second; ++c) put16(sub, 1);
        }
        // The length field has 16 bits: a larger map says less, and readers take the table's end.
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(sub.size(), 0xFFFF));
        sub[2] = static_cast<char>(length >> 8);
        sub[3] = static_cast<char>(length & 0xFF);
    }
    std::string variations;
    if (spec.selectors > 0) {
        const std::uint32_t shared = 10 + 11 * spec.selectors;  // the one default list, after the records
        put16(variations, 14);
        put32(variations, shared + 4 + 4 * spec.selector_ranges);
        put32(variations, spec.selectors);
        for (std::uint32_t i = 0; i < spec.selectors; ++i) {
            const std::uint32_t selector = 0xE0100 + i;  // increasing, as the format wants
            variations.push_back(static_cast<char>(selector >> 16));
            put16(variations, selector & 0xFFFF);
            put32(variations, shared);
            put32(variations, 0);
        }
        put32(variations, spec.selector_ranges);
        for (std::uint32_t i = 0; i < spec.selector_ranges; ++i) {
            const std::uint32_t first = 0x4E00 + 2 * i;
            variations.push_back(static_cast<char>(first >> 16));
            put16(variations, first & 0xFFFF);
            variations.push_back(0);  // one character
        }
    }
    const std::uint32_t records = spec.map_records + (variations.empty() ? 0 : 1);
    const std::uint32_t map_at = 4 + 8 * records;
    std::string t;
    put16(t, 0);
    put16(t, records);
    for (std::uint32_t i = 0; i < spec.map_records; ++i) {
        put16(t, 3);
        put16(t, spec.symbol_map ? 0 : (spec.wide_map ? 10 : 1));
        put32(t, map_at);
    }
    if (!variations.empty()) {
        put16(t, 0);
        put16(t, 5);
        put32(t, map_at + static_cast<std::uint32_t>(sub.size()));
    }
    return t + sub + variations;
}

inline std::string head_table() {
    std::string t;
    put32(t, 0x00010000);
    put32(t, 0x00010000);  // font revision
    put32(t, 0);           // checksum adjustment
    put32(t, 0x5F0F3CF5);  // magic number
    put16(t, 0x000B);      // flags
    put16(t, 1000);        // units per em
    for (int i = 0; i < 4; ++i) put32(t, 0);  // created, modified
    put16(t, 50);
    put16(t, 0);
    put16(t, 550);
    put16(t, 700);
    put16(t, 0);  // mac style
    put16(t, 8);  // lowest readable size
    put16(t, 2);  // direction hint
    put16(t, 0);  // short loca offsets
    put16(t, 0);  // glyph data format
    return t;
}

inline std::string hhea_table(const SfntSpec& spec) {
    std::string t;
    put32(t, 0x00010000);
    put16(t, static_cast<std::uint16_t>(spec.ascent));
    put16(t, static_cast<std::uint16_t>(spec.descent));
    put16(t, 0);
    put16(t, 600);
    put16(t, 0);
    put16(t, 0);
    put16(t, 550);
    put16(t, 1);  // caret slope rise
    for (int i = 0; i < 7; ++i) put16(t, 0);
    put16(t, 0);  // metric data format
    put16(t, static_cast<std::uint32_t>(spec.glyphs()));  // horizontal metrics: every glyph
    return t;
}

inline std::string maxp_table(bool truetype, int glyphs) {
    std::string t;
    put32(t, truetype ? 0x00010000 : 0x00005000);
    put16(t, static_cast<std::uint32_t>(glyphs));
    if (!truetype) return t;
    put16(t, 4);  // points
    put16(t, 1);  // contours
    put16(t, 0);
    put16(t, 0);
    put16(t, 2);  // zones
    for (int i = 0; i < 9; ++i) put16(t, 0);
    return t;
}

inline std::string hmtx_table(int glyphs) {
    std::string t;
    put16(t, 600);
    put16(t, 0);
    for (int i = 1; i < glyphs; ++i) {
        put16(t, 600);
        put16(t, 50);
    }
    return t;
}

// A glyph of one rectangle from (x0, y0) to (x1, y1).
inline std::string box_glyph(int x0, int y0, int x1, int y1) {
    std::string t;
    put16(t, 1);  // contours
    for (int v : {x0, y0, x1, y1}) put16(t, static_cast<std::uint16_t>(v));
    put16(t, 3);  // last point of the contour
    put16(t, 0);  // no instructions
    for (int i = 0; i < 4; ++i) t.push_back(1);  // on the curve, 16-bit deltas
    for (int dx : {x0, x1 - x0, 0, x0 - x1}) put16(t, static_cast<std::uint16_t>(dx));
    for (int dy : {y0, 0, y1 - y0, 0}) put16(t, static_cast<std::uint16_t>(dy));
    t.append(t.size() % 4 == 0 ? 0 : 4 - t.size() % 4, '\0');
    return t;
}

// Glyph 1, a 500 x 700 box, and with a layer extent glyph 2, a square of that half side; glyph 0
// has no outline.
inline std::string glyf_table(const SfntSpec& spec) {
    std::string t = box_glyph(50, 0, 550, 700);
    if (spec.layer_extent > 0) t += box_glyph(-spec.layer_extent, -spec.layer_extent, spec.layer_extent, spec.layer_extent);
    return t;
}

inline std::string loca_table(const SfntSpec& spec) {
    std::string t;
    put16(t, 0);
    put16(t, 0);
    const std::size_t box = box_glyph(50, 0, 550, 700).size();
    put16(t, static_cast<std::uint32_t>(box / 2));
    if (spec.layer_extent > 0) put16(t, static_cast<std::uint32_t>(glyf_table(spec).size() / 2));
    return t;
}

// Glyph 1 is its layers, each glyph 1 itself (or glyph 2), in palette colour 0, red.
inline std::string colr_table(const SfntSpec& spec) {
    std::string t;
    put16(t, 0);   // version
    put16(t, 1);   // base glyphs
    put32(t, 14);  // their records
    put32(t, 20);  // the layer records
    put16(t, spec.layers);
    put16(t, 1);  // base glyph 1: first layer 0, all the layers
    put16(t, 0);
    put16(t, spec.layers);
    for (int i = 0; i < spec.layers; ++i) {
        put16(t, spec.layer_extent > 0 ? 2 : 1);
        put16(t, 0);
    }
    return t;
}

inline std::string cpal_table() {
    std::string t;
    put16(t, 0);   // version
    put16(t, 1);   // entries a palette
    put16(t, 1);   // palettes
    put16(t, 1);   // colour records
    put32(t, 14);  // where they are
    put16(t, 0);   // palette 0 starts at record 0
    t += std::string("\x00\x00\xFF\xFF", 4);  // blue, green, red, alpha
    return t;
}

// A number in a charstring (Type 2), as the shortest encoding has it.
inline void put_charstring_number(std::string& s, int v) {
    if (v >= -107 && v <= 107) {
        s.push_back(static_cast<char>(v + 139));
    } else {
        s.push_back(28);
        put16(s, static_cast<std::uint16_t>(v));
    }
}

// A CFF INDEX of the items, with offsets as wide as they need.
inline std::string cff_index(const std::vector<std::string>& items) {
    std::string out;
    put16(out, static_cast<std::uint32_t>(items.size()));
    if (items.empty()) return out;
    std::uint32_t end = 1;
    for (const auto& item : items) end += static_cast<std::uint32_t>(item.size());
    const int size = end <= 0xFF ? 1 : end <= 0xFFFF ? 2 : end <= 0xFFFFFF ? 3 : 4;
    out.push_back(static_cast<char>(size));
    std::uint32_t at = 1;
    const auto put_offset = [&](std::uint32_t v) {
        for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put_offset(at);
    for (const auto& item : items) {
        at += static_cast<std::uint32_t>(item.size());
        put_offset(at);
    }
    for (const auto& item : items) out += item;
    return out;
}

// A rectangle path from (x0, y0) to (x1, y1), from a current point at the origin.
inline std::string charstring_box(int x0, int y0, int x1, int y1) {
    std::string s;
    put_charstring_number(s, x0);
    put_charstring_number(s, y0);
    s.push_back(21);  // rmoveto
    for (auto [dx, dy] : {std::pair{x1 - x0, 0}, std::pair{0, y1 - y0}, std::pair{x0 - x1, 0}}) {
        put_charstring_number(s, dx);
        put_charstring_number(s, dy);
        s.push_back(5);  // rlineto
    }
    return s;
}

// The CFF table: .notdef, the box (after its subroutine tree) and, with a layer extent, the square.
inline std::string cff_table(const SfntSpec& spec) {
    constexpr int kBias = 107;  // of fewer than 1,240 subroutines
    constexpr int kStems = 96;  // as many as FreeType takes
    std::vector<std::string> subroutines;
    std::string box;
    if (spec.subroutine_fan_out > 0 && spec.subroutine_depth > 0) {
        for (int level = 0; level < spec.subroutine_depth; ++level) {
            std::string body;
            for (int i = 0; i < spec.subroutine_fan_out; ++i) {
                put_charstring_number(body, level + 1 - kBias);
                body.push_back(29);  // callgsubr
            }
            body.push_back(11);  // return
            subroutines.push_back(body);
        }
        std::string leaf(1, 20);  // cntrmask: a map of the hints built again
        leaf.append(kStems / 8, static_cast<char>(0xFF));
        leaf.push_back(11);
        subroutines.push_back(leaf);
        for (int op = 0; op < kStems / 24; ++op) {
            for (int i = 0; i < 24; ++i) {
                put_charstring_number(box, i == 0 ? 5 : 10);
                put_charstring_number(box, 20);
            }
            box.push_back(1);  // hstem
        }
        put_charstring_number(box, 0 - kBias);
        box.push_back(29);
    }
    box += charstring_box(50, 0, 550, 700);
    box.push_back(14);  // endchar
    std::vector<std::string> glyphs{std::string(1, 14), box};
    if (spec.layer_extent > 0) {
        glyphs.push_back(charstring_box(-spec.layer_extent, -spec.layer_extent, spec.layer_extent, spec.layer_extent) +
                         std::string(1, 14));
    }
    const std::string name = cff_index({"Test"});
    const std::string strings = cff_index({});
    const std::string global = cff_index(subroutines);
    const std::string charstrings = cff_index(glyphs);
    const std::string priv{static_cast<char>(139), 20};  // defaultWidthX 0
    // The top DICT's offsets as 5-byte numbers, so that its size is known before them.
    constexpr std::uint32_t kTopDict = 17;
    const std::uint32_t top_index = 2 + 1 + 2 + kTopDict;
    const std::uint32_t charstrings_at =
        4 + static_cast<std::uint32_t>(name.size()) + top_index + static_cast<std::uint32_t>(strings.size() + global.size());
    const std::uint32_t private_at = charstrings_at + static_cast<std::uint32_t>(charstrings.size());
    std::string top;
    const auto put_number = [&top](std::uint32_t v) {
        top.push_back(29);
        put32(top, v);
    };
    put_number(charstrings_at);
    top.push_back(17);  // CharStrings
    put_number(static_cast<std::uint32_t>(priv.size()));
    put_number(private_at);
    top.push_back(18);  // Private
    std::string out{1, 0, 4, 1};  // version 1.0, header of 4 bytes, offsets of 1
    return out + name + cff_index({top}) + strings + global + charstrings + priv;
}

// CFF outlines for the characters, whose box first calls the subroutine tree `fan_out` wide and
// `depth` deep (SfntSpec::cff_outlines).
inline SfntSpec cff_subroutine_tree(std::vector<std::pair<char32_t, char32_t>> chars, int fan_out, int depth) {
    SfntSpec spec{std::move(chars), true};
    spec.cff = true;
    spec.cff_outlines = true;
    spec.subroutine_fan_out = fan_out;
    spec.subroutine_depth = depth;
    return spec;
}

// One face whose table offsets count from `base` (its place in a collection).
inline std::string make_font(const SfntSpec& spec, std::uint32_t base = 0) {
    std::vector<std::pair<std::string, std::string>> tables;
    const bool truetype = spec.outlines && !spec.cff;
    if (spec.cff) tables.push_back({"CFF ", spec.cff_outlines ? cff_table(spec) : std::string(16, '\0')});
    if (spec.colour) tables.push_back({"COLR", colr_table(spec)});
    if (spec.colour) tables.push_back({"CPAL", cpal_table()});
    tables.push_back({"cmap", cmap_table(spec)});
    if (truetype) tables.push_back({"glyf", glyf_table(spec)});
    tables.push_back({"head", head_table()});
    tables.push_back({"hhea", hhea_table(spec)});
    tables.push_back({"hmtx", hmtx_table(spec.glyphs())});
    if (truetype) tables.push_back({"loca", loca_table(spec)});
    tables.push_back({"maxp", maxp_table(truetype, spec.glyphs())});
    std::string out;
    put32(out, spec.cff ? 0x4F54544F : 0x00010000);
    put16(out, static_cast<std::uint32_t>(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    std::uint32_t at = base + 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const auto& [tag, body] : tables) {
        out += tag;
        put32(out, 0);
        put32(out, at);
        put32(out, static_cast<std::uint32_t>(body.size()));
        at += static_cast<std::uint32_t>((body.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, body] : tables) {
        out += body;
        out.append((4 - body.size() % 4) % 4, '\0');
    }
    return out;
}

// A collection (.ttc) of the faces, in order.
inline std::string make_collection(const std::vector<SfntSpec>& faces) {
    const auto n = static_cast<std::uint32_t>(faces.size());
    std::string out;
    put32(out, 0x74746366);  // "ttcf"
    put16(out, 1);
    put16(out, 0);
    put32(out, n);
    std::uint32_t at = 12 + 4 * n;
    std::string bodies;
    for (const SfntSpec& f : faces) {
        put32(out, at);
        const std::string face = make_font(f, at);
        bodies += face;
        at += static_cast<std::uint32_t>(face.size());
    }
    return out + bodies;
}

}  // namespace tavrin::testing
