// Small TrueType files made in memory for the font tests: a table directory, a character map in
// format 4 or 12 mapping given ranges to glyph 1, and stand-ins for the other tables the
// rasteriser requires (only their presence is read).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::testing {

struct SfntSpec {
    std::vector<std::pair<char32_t, char32_t>> chars;
    bool format12 = false;   // else format 4 (characters above U+FFFF are then left out)
    bool outlines = true;    // glyf + loca; false: neither (a colour-bitmap font)
    bool cff = false;        // CFF instead of glyf + loca
    bool symbol_map = false; // the map is Microsoft's symbol encoding (3, 0), which the rasteriser can't use
};

inline void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
    s.push_back(static_cast<char>(v & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}
inline void set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

inline std::string cmap_table(const SfntSpec& spec) {
    std::string sub;
    if (spec.format12) {
        put16(sub, 12);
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
        put16(sub, 16 + 8 * n);
        put16(sub, 0);
        put16(sub, 2 * n);
        put16(sub, 2);
        put16(sub, 0);
        put16(sub, 0);
        for (auto s : segs) put16(sub, s.second);
        put16(sub, 0);
        for (auto s : segs) put16(sub, s.first);
        // Glyph 1 for the first character of each segment (glyph = c + delta); the end marker's
        // delta of 1 wraps to glyph 0, as in real fonts.
        for (auto s : segs) put16(sub, s.first == 0xFFFF ? 1 : (0x10000 + 1 - s.first) & 0xFFFF);
        for (std::uint32_t i = 0; i < n; ++i) put16(sub, 0);
    }
    std::string t;
    put16(t, 0);
    put16(t, 1);
    put16(t, 3);
    put16(t, spec.symbol_map ? 0 : (spec.format12 ? 10 : 1));
    put32(t, 12);
    return t + sub;
}

// One face whose table offsets count from `base` (its place in a collection).
inline std::string make_font(const SfntSpec& spec, std::uint32_t base = 0) {
    std::vector<std::pair<std::string, std::string>> tables;
    if (spec.cff) tables.push_back({"CFF ", std::string(16, '\0')});
    tables.push_back({"cmap", cmap_table(spec)});
    if (spec.outlines && !spec.cff) tables.push_back({"glyf", std::string(4, '\0')});
    tables.push_back({"head", std::string(54, '\0')});
    tables.push_back({"hhea", std::string(36, '\0')});
    tables.push_back({"hmtx", std::string(8, '\0')});
    if (spec.outlines && !spec.cff) tables.push_back({"loca", std::string(4, '\0')});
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
