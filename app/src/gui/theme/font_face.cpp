#include "gui/theme/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavrin::gui {

namespace {

constexpr char32_t kLastChar = 0x10FFFF;

using FaceOwner = Owned<FtFaceDone>;

// How the builder loads a glyph (imgui_freetype's InitFont, with the atlas's light hinting): outlines
// only, hinted up and down. It adds FT_LOAD_COLOR for a face drawn in colour.
constexpr FT_Int32 kBuilderLoad = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;

//--------------------------------------------------------------------------------------------------
// What FreeType checks as it opens a face: the character maps, each as often as a record points at it.

constexpr std::uint32_t kTagCmap = 0x636D6170;  // "cmap"
constexpr std::uint32_t kTagTtcf = 0x74746366;  // "ttcf"
constexpr std::uint64_t kTooCostly = std::numeric_limits<std::uint64_t>::max() / 2;

bool read_at(const FontStream& file, std::uint64_t at, std::span<unsigned char> out) {
    if (!file.read || at > file.size || out.size() > file.size - at) return false;
    return out.empty() || file.read(at, out);
}

std::uint32_t big_endian(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The n-byte (2, 3 or 4) number at `at`; none past the end.
std::optional<std::uint32_t> number_at(const FontStream& file, std::uint64_t at, int n) {
    unsigned char buf[4] = {};
    if (!read_at(file, at, std::span<unsigned char>(buf, static_cast<std::size_t>(n)))) return std::nullopt;
    return big_endian(buf, n);
}

// The bytes FreeType reads to check a map for variation sequences (format 14) at `at`, with `room`
// bytes of the map table from there: each selector's two lists, which many selectors may share.
std::uint64_t variation_check_bytes(const FontStream& file, std::uint64_t at, std::uint64_t room) {
    const auto length = number_at(file, at + 2, 4);
    const auto selectors = number_at(file, at + 6, 4);
    if (room < 10 || !length || !selectors || *length > room || *length < 10 || (*length - 10) / 11 < *selectors)
        return 10;  // refused at once
    if (*selectors > kMaxVariationSelectors) return kTooCostly;
    std::vector<unsigned char> records(11 * static_cast<std::size_t>(*selectors));
    if (!read_at(file, at + 10, records)) return 10;
    std::uint64_t bytes = 10 + records.size();
    for (std::size_t i = 0; i < *selectors; ++i) {
        const unsigned char* r = records.data() + 11 * i;
        const std::uint32_t lists[2][2] = {{big_endian(r + 3, 4), 4}, {big_endian(r + 7, 4), 5}};
        for (const auto& [offset, entry] : lists) {
            if (offset >= *length) return bytes;  // refused here
            if (offset == 0) continue;
            const auto count = number_at(file, at + offset, 4);
            if (!count || room - offset < 4) return bytes;
            bytes += 4 + entry * std::min<std::uint64_t>(*count, (room - offset - 4) / entry);
        }
    }
    return bytes;
}

// The bytes FreeType reads to check the map at `at` (with `room` bytes of the map table from there),
// by its format; a format it doesn't know costs nothing.
std::uint64_t map_check_bytes(const FontStream& file, std::uint64_t at, std::uint64_t room) {
    const auto format = number_at(file, at, 2);
    if (!format) return 0;
    const auto count = [&](std::uint64_t offset, int n) -> std::uint64_t {
        return offset + n <= room ? number_at(file, at + offset, n).value_or(0) : 0;
    };
    std::uint64_t bytes = 0;
    switch (*format) {
        case 0: bytes = 262; break;
        case 2: bytes = 6 + 512 + 256 * 8; break;
        case 4: bytes = 16 + 8 * (count(6, 2) / 2); break;
        case 6: bytes = 10; break;
        case 8: bytes = 8208 + 12 * count(8204, 4); break;
        case 10: bytes = 20; break;
        case 12:
        case 13: bytes = 16 + 12 * count(12, 4); break;
        case 14: return variation_check_bytes(file, at, room);
        default: return 0;
    }
    return std::min(bytes, room);
}

// Whether the character maps of the map table at `offset` cost no more than a real font's to check.
bool maps_cheap(const FontStream& file, std::uint64_t offset, std::uint64_t length) {
    // A table FreeType can't read in full gives the face no maps at all.
    if (length < 4 || offset > file.size || length > file.size - offset) return true;
    const auto count = number_at(file, offset + 2, 2);
    if (!count) return true;
    const std::uint64_t records = std::min<std::uint64_t>(*count, (length - 4) / 8);
    if (records > kMaxMapRecords) return false;
    std::vector<unsigned char> list(8 * static_cast<std::size_t>(records));
    if (!read_at(file, offset + 4, list)) return true;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const std::uint32_t at = big_endian(list.data() + 8 * i + 4, 4);
        if (at == 0 || at > length - 2) continue;  // passed over
        bytes += map_check_bytes(file, offset + at, length - at);
        if (bytes > kMaxMapCheckBytes) return false;
    }
    return true;
}

FontStream memory_stream(std::string_view bytes) {
    FontStream stream;
    stream.size = bytes.size();
    stream.read = [bytes](std::uint64_t offset, std::span<unsigned char> out) {
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
    return stream;
}

//--------------------------------------------------------------------------------------------------
// Glyph boxes at the builder's sizes.

bool box_fits(const FT_BBox& box, std::int64_t limit) {
    // Hinting may put points anywhere FreeType's coordinates reach (a long has 32 bits on Windows).
    return std::int64_t{box.xMax} - box.xMin <= limit && std::int64_t{box.yMax} - box.yMin <= limit;
}

FT_BBox outline_box(FT_GlyphSlot slot) {
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    return box;
}

// Whether FreeType draws the glyph's colour layers, each rendered and blended into the one bitmap,
// at a cost like an outline's: few layers, all loaded as the builder loads them, near each other.
bool colour_fits(FT_Face face, FT_UInt glyph, std::int64_t limit) {
    FT_LayerIterator layers{};
    FT_UInt layer_glyph = 0;
    FT_UInt colour = 0;
    int count = 0;
    FT_BBox all{};
    while (FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &colour, &layers)) {
        if (++count > kMaxColourLayers) return false;
        // A layer FreeType can't load makes it draw the outline instead.
        if (FT_Load_Glyph(face, layer_glyph, kBuilderLoad) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        const FT_BBox box = outline_box(face->glyph);
        if (count == 1) {
            all = box;
        } else {
            all = {std::min(all.xMin, box.xMin), std::min(all.yMin, box.yMin), std::max(all.xMax, box.xMax),
                   std::max(all.yMax, box.yMax)};
        }
    }
    return count > 0 && box_fits(all, limit);
}

// FreeType's stream callback: a count of 0 is a seek, which answers 0 when it succeeds.
unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const auto* file = static_cast<const FontStream*>(stream->descriptor.pointer);
    if (count == 0) return offset <= file->size ? 0 : 1;
    if (offset >= file->size || !file->read) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, file->size - offset));
    return file->read(offset, std::span<unsigned char>(buffer, n)) ? n : 0;
}

// What the builder needs of an open face (imgui_freetype's InitFont and LoadGlyph): a Unicode
// map, and outlines, since it loads glyphs with FT_LOAD_NO_BITMAP.
bool builder_can_use(FT_Face face) {
    return FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && FT_IS_SCALABLE(face);
}

bool has_colour_layers(FT_Face face) {
    // With SVG glyphs FreeType would load those (a format the builder can't blit) where the build has
    // them; without, the COLR layers are drawn in colour.
    if (FT_HAS_SVG(face)) return false;
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, TTAG_COLR, 0, nullptr, &length) == 0 && length > 0;
}

FaceReading read_open_face(FT_Face face, const Deadline& deadline) {
    FaceReading out;
    if (!builder_can_use(face)) return out;
    FaceInfo info;
    info.colour_layers = has_colour_layers(face);
    FT_UInt glyph = 0;
    FT_ULong c = FT_Get_First_Char(face, &glyph);
    std::uint32_t steps = 0;
    // Each step finds the next mapped character; with a damaged map one step may walk the whole map,
    // so the clock is read often.
    while (glyph != 0 && c <= kLastChar) {
        info.chars.add_range(static_cast<char32_t>(c), static_cast<char32_t>(c));
        if (info.chars.ranges().size() > kMaxCoverageRanges) return out;
        if ((++steps & 63) == 0) {
            const bool spent = deadline.spent();
            if (spent || deadline.stalled()) {
                out.out_of_time = true;
                out.stalled = !spent;
                return out;
            }
        }
        const FT_ULong next = FT_Get_Next_Char(face, c, &glyph);
        if (glyph != 0 && next <= c) break;  // the characters only grow; never go round again
        c = next;
    }
    info.chars.finish();
    out.face = std::move(info);
    return out;
}

// Face 0 of the whole font in memory, when FreeType may open it; the bytes must outlive the face.
FaceOwner open_whole(FT_Library library, std::string_view bytes) {
    FaceOwner face;
    if (library == nullptr || bytes.empty() ||
        bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max()) ||
        !cheap_to_open(memory_stream(bytes)))
        return face;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                           0, face.put()) != 0)
        face.release();  // FreeType leaves nothing to close
    return face;
}

}  // namespace

bool cheap_to_open(const FontStream& file) {
    const auto signature = number_at(file, 0, 4);
    if (!signature) return true;  // too short to be a font: FreeType refuses it at once
    std::uint64_t base = 0;
    if (*signature == kTagTtcf) {
        const auto first_face = number_at(file, 12, 4);
        if (!first_face) return true;
        base = *first_face;
    }
    const auto tables = number_at(file, base + 4, 2);
    if (!tables) return true;
    std::vector<unsigned char> directory(16 * static_cast<std::size_t>(*tables));
    if (!read_at(file, base + 12, directory)) return true;  // a directory cut short: refused at once
    for (std::size_t i = 0; i < *tables; ++i) {
        const unsigned char* record = directory.data() + 16 * i;
        if (big_endian(record, 4) != kTagCmap) continue;
        if (!maps_cheap(file, big_endian(record + 8, 4), big_endian(record + 12, 4))) return false;
    }
    return true;
}

void FtFaceDone::close(Handle face) { FT_Done_Face(face); }

GlyphFace& GlyphFace::operator=(GlyphFace&& other) noexcept {
    if (this != &other) {
        face_ = std::move(other.face_);
        library_ = std::move(other.library_);
        size_ = std::exchange(other.size_, 0);
        known_ = std::move(other.known_);
    }
    return *this;
}

bool GlyphFace::use_size(int pixel_height) {
    if (size_ == pixel_height) return true;
    // As the builder asks for its size (imgui_freetype's SetPixelHeight): the font's ascent and
    // descent together are the height.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = static_cast<FT_Long>(pixel_height) * 64;
    if (FT_Request_Size(face_.get(), &request) != 0) {
        size_ = -1;
        return false;
    }
    size_ = pixel_height;
    return true;
}

GlyphDraw GlyphFace::draw(char32_t c, int pixel_height, bool colour) {
    if (!face_ || pixel_height <= 0 || pixel_height > 0xFFFF) return GlyphDraw::None;
    const auto key = std::make_tuple(pixel_height, c, colour);
    if (auto it = known_.find(key); it != known_.end()) return it->second;
    GlyphDraw draw = GlyphDraw::None;
    FT_Face face = face_.get();
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph != 0 && use_size(pixel_height) && FT_Load_Glyph(face, glyph, kBuilderLoad) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const std::int64_t height = std::int64_t{pixel_height} * 64;
        // FreeType draws the outline when the layers fail, so that must fit too.
        if (box_fits(outline_box(face->glyph), kMaxGlyphBoxHeights * height)) {
            draw = colour && colour_fits(face, glyph, kMaxColourBoxHeights * height) ? GlyphDraw::Colour
                                                                                    : GlyphDraw::Outline;
        }
    }
    return known_.emplace(key, draw).first->second;
}

bool GlyphFace::has_outline(char32_t c) {
    if (!face_) return false;
    FT_Face face = face_.get();
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    return glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

void CharCoverage::add_range(char32_t first, char32_t last) {
    if (!ranges_.empty() && ranges_.back().second != std::numeric_limits<char32_t>::max() &&
        first == ranges_.back().second + 1 && last >= first) {
        ranges_.back().second = last;
        return;
    }
    ranges_.emplace_back(first, last);
}

void CharCoverage::finish() {
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<char32_t, char32_t>> merged;
    for (const auto& r : ranges_) {
        if (!merged.empty() && r.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, r.second);
        } else {
            merged.push_back(r);
        }
    }
    ranges_ = std::move(merged);
}

bool CharCoverage::has(char32_t c) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                               [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
    if (it == ranges_.begin()) return false;
    --it;
    return c <= it->second;
}

void FtLibraryDone::close(Handle library) { FT_Done_FreeType(library); }

FontLibrary::FontLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = std::make_shared<Owned<FtLibraryDone>>(library);
}

FaceReading FontLibrary::read_face(const FontStream& file, const Deadline& deadline) {
    if (handle() == nullptr || file.size == 0 ||
        file.size > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return {};
    // A file slow to answer: once the wall clock has passed its cap, every read fails and the face is late.
    bool stalled = false;
    FontStream capped{file.size, [&file, &deadline, &stalled](std::uint64_t offset, std::span<unsigned char> out) {
        stalled = stalled || deadline.stalled();
        return !stalled && file.read && file.read(offset, out);
    }};
    const auto read = [&]() -> FaceReading {
        if (!cheap_to_open(capped)) return {};
        FT_StreamRec stream{};
        stream.size = static_cast<unsigned long>(capped.size);
        stream.descriptor.pointer = &capped;
        stream.read = read_stream;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream;
        FaceOwner face;
        if (FT_Open_Face(handle(), &args, 0, face.put()) != 0) return {};
        // The face reads from `stream`: it goes first.
        return read_open_face(face.get(), deadline);
    };
    FaceReading out = read();
    if (stalled) return FaceReading{std::nullopt, true, true};
    return out;
}

FaceReading FontLibrary::read_face(std::string_view bytes, const Deadline& deadline) {
    const FaceOwner face = open_whole(handle(), bytes);
    if (!face) return {};
    return read_open_face(face.get(), deadline);
}

std::optional<GlyphFace> FontLibrary::open_glyphs(std::string_view bytes) {
    FaceOwner face = open_whole(handle(), bytes);
    if (!face || !builder_can_use(face.get())) return std::nullopt;
    return GlyphFace(library_, std::move(face));
}

}  // namespace tavrin::gui
