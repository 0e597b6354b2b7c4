#include "gui/theme/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <limits>

namespace tavrin::gui {

namespace {

constexpr char32_t kLastChar = 0x10FFFF;

struct FtFaceDone {
    using Handle = FT_Face;
    static Handle null() { return nullptr; }
    static void close(Handle face) { FT_Done_Face(face); }
};
using FaceOwner = Owned<FtFaceDone>;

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
        if ((++steps & 63) == 0 && deadline.passed()) {
            out.out_of_time = true;
            return out;
        }
        const FT_ULong next = FT_Get_Next_Char(face, c, &glyph);
        if (glyph != 0 && next <= c) break;  // the characters only grow; never go round again
        c = next;
    }
    info.chars.finish();
    out.face = std::move(info);
    return out;
}

}  // namespace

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
    if (FT_Init_FreeType(&library) == 0) library_.reset(library);
}

FaceReading FontLibrary::read_face(const FontStream& file, const Deadline& deadline) {
    if (!library_ || file.size == 0 || file.size > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return {};
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(file.size);
    stream.descriptor.pointer = const_cast<FontStream*>(&file);
    stream.read = read_stream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    FaceOwner face;
    if (FT_Open_Face(library_.get(), &args, 0, face.put()) != 0) return {};
    // The face reads from `stream`: it goes first.
    return read_open_face(face.get(), deadline);
}

FaceReading FontLibrary::read_face(std::string_view bytes, const Deadline& deadline) {
    if (!library_ || bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return {};
    FaceOwner face;
    if (FT_New_Memory_Face(library_.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, face.put()) != 0)
        return {};
    return read_open_face(face.get(), deadline);
}

bool FontLibrary::draws(std::string_view bytes, char32_t c) {
    if (!library_ || bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return false;
    FaceOwner face;
    if (FT_New_Memory_Face(library_.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, face.put()) != 0)
        return false;
    if (!builder_can_use(face.get())) return false;
    const FT_UInt glyph = FT_Get_Char_Index(face.get(), c);
    if (glyph == 0) return false;
    return FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
           face.get()->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

}  // namespace tavrin::gui
