/*
 * Checks the translation between Windows clipboard formats and the engine's own types and content,
 * working on plain byte strings. One direction goes inwards: format ids become names, names become
 * neutral types, and raw bytes become text, a trimmed PNG or a flag value. The other goes
 * outwards: text or a picture becomes an ordered list of format ids with their bytes, where ids of
 * named formats come from a Registrar passed in by the test. The larger groups of cases are tables
 * run through one function, so a new case is usually one more row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/picture.hpp"
#include "pasteboard/formats.hpp"

namespace tavrin {
namespace {

using Names = std::vector<std::string>;

// Runs the real encoder, so a test gets a complete PNG, end chunk included, around a pixel whose
// values it knows.
std::string one_pixel_png(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    Picture p;
    p.width = 1;
    p.height = 1;
    p.rgba = {r, g, b, a};
    return encode_png(p).value();
}

// Assembles a little-endian number by starting at the highest byte, at + 3, and shifting left
// before each lower one: 04 00 00 00 gives 4. A string that is too short makes at() throw instead
// of reading past the end.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}

// The boundary is pinned from both sides: 0xBFFF ignores the name "PNG" and gives its decimal form
// CF_49151, while 0xC000 takes the name. A registered id whose name is empty falls back to the
// number as well, so 0xC123 becomes CF_49443.
TEST(ClipboardFormatName, StandardRegisteredAndNumberedIds) {
    struct Case {
        std::uint32_t id;
        std::string registered;
        std::string expected;
    };
    const Case cases[] = {
        {1, "", "CF_TEXT"},
        {2, "", "CF_BITMAP"},
        {7, "", "CF_OEMTEXT"},
        {8, "", "CF_DIB"},
        {13, "", "CF_UNICODETEXT"},
        {15, "", "CF_HDROP"},
        {17, "", "CF_DIBV5"},
        {3, "", "CF_3"},
        // Only registered ids take the name Windows keeps.
        {5, "Rich Text Format", "CF_5"},
        {0xBFFF, "PNG", "CF_49151"},
        {0xC000, "PNG", "PNG"},
        {0xC123, "", "CF_49443"},
        {0xC124, "HTML Format", "HTML Format"},
        {0xC126, "Bild \xC3\xA9\xF0\x9F\x98\x80", "Bild \xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipboard_format_name_from(c.id, c.registered), c.expected) << "id " << c.id;
    }
}

// The order of the result doesn't depend on the order of the names: the concealed type or the
// engine's mark comes first, then file URL, text, RTF and HTML. Formats that mean the same type
// collapse into one entry. Names must match exactly, so a different case or a trailing space makes
// a name unknown, and unknown names add nothing.
TEST(NeutralTypes, TranslateFormatNamesInFixedOrder) {
    struct Case {
        Names names;
        // Tells whether a CanIncludeInClipboardHistory value was obtained; value counts only if
        // so, and then 0 adds the concealed type while 1 doesn't. The name in the list has no say
        // in this: the row without names is still concealed.
        bool read;
        std::uint32_t value;
        Names expected;
    };
    // CF_HDROP next to PNG is taken as a picture and not as files, but a file group descriptor in
    // the same list brings the file type back. CF_HDROP next to text stays a file.
    const Case cases[] = {
        {{"CF_HDROP", "PNG"}, false, 0, {"public.png"}},
        {{"CF_HDROP", "FileGroupDescriptorW", "PNG"}, false, 0, {"public.file-url", "public.png"}},
        {{"CF_HDROP", "CF_UNICODETEXT"}, false, 0, {"public.file-url", "public.utf8-plain-text"}},
        {{"FileGroupDescriptor", "CF_DIBV5"}, false, 0, {"public.file-url", "public.png"}},
        {{"CF_UNICODETEXT", "Rich Text Format", "HTML Format", "Clipboard Viewer Ignore"},
         false,
         0,
         {"org.nspasteboard.ConcealedType", "public.utf8-plain-text", "public.rtf", "public.html"}},
        {{"HTML Format", "ExcludeClipboardContentFromMonitorProcessing", "CF_OEMTEXT"},
         false,
         0,
         {"org.nspasteboard.ConcealedType", "public.utf8-plain-text", "public.html"}},
        {{"CF_UNICODETEXT", "CanIncludeInClipboardHistory"},
         true,
         0,
         {"org.nspasteboard.ConcealedType", "public.utf8-plain-text"}},
        {{"CF_UNICODETEXT", "CanIncludeInClipboardHistory"}, true, 1, {"public.utf8-plain-text"}},
        // Fewer than 4 bytes: no value was read, whatever the variable holds.
        {{"CF_UNICODETEXT", "CanIncludeInClipboardHistory"}, false, 0, {"public.utf8-plain-text"}},
        {{}, true, 0, {"org.nspasteboard.ConcealedType"}},
        {{"CF_TEXT", "CF_TEXT", "CF_UNICODETEXT"}, false, 0, {"public.utf8-plain-text"}},
        {{"image/png", "CF_DIB", "PNG", "CF_DIBV5"}, false, 0, {"public.png"}},
        {{"cf_text", "png", "Png", "html format", "CF_UNICODETEXT "}, false, 0, {}},
        {{"CF_BITMAP", "CF_3", "Ole Private Data"}, false, 0, {}},
        // The engine's own writes carry its mark.
        {{"CF_UNICODETEXT", "Rich Text Format", "TavrinClipEngineItem"},
         false,
         0,
         {"com.tavrin.clip-engine.item", "public.utf8-plain-text", "public.rtf"}},
        {{"PNG", "CF_DIB", "TavrinClipEngineItem"}, false, 0, {"com.tavrin.clip-engine.item", "public.png"}},
        {{"CF_UNICODETEXT", "tavrinclipengineitem"}, false, 0, {"public.utf8-plain-text"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neutral_types_for_formats(c.names, c.read, c.value), c.expected)
            << ::testing::PrintToString(c.names) << " read=" << c.read << " value=" << c.value;
    }
}

// Names keep their order of arrival and aren't sorted, and comparison heeds case: pushing b, a, b,
// B leaves b, a, B.
TEST(NeutralTypes, PushUniqueNameKeepsFirstOccurrence) {
    Names names;
    push_unique_name(names, "b");
    push_unique_name(names, "a");
    push_unique_name(names, "b");
    push_unique_name(names, "B");
    EXPECT_EQ(names, (Names{"b", "a", "B"}));
}

// The literals need an explicit length, because a constructor without one stops at the first zero
// byte and would turn four zero bytes into an empty string. With five bytes the first is the
// lowest and the fifth is ignored. Three bytes must give no value instead of 0, since 0 would mark
// the content as concealed.
TEST(CanInclude, FirstFourBytesLittleEndian) {
    EXPECT_EQ(can_include_value_from(std::string("\0\0\0\0", 4)), 0u);
    EXPECT_EQ(can_include_value_from(std::string("\1\0\0\0", 4)), 1u);
    EXPECT_EQ(can_include_value_from(std::string("\1\2\3\4\5", 5)), 0x04030201u);
    EXPECT_EQ(can_include_value_from(std::string("\0\0\0", 3)), std::nullopt);
    EXPECT_EQ(can_include_value_from(""), std::nullopt);
}

TEST(Utf16Text, DecodesUnitsUpToTheFirstZero) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // The bytes 3D D8 00 DE are the units D83D DE00, which make 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, four bytes in UTF-8. Half a pair becomes U+FFFD (EF BF BD) without swallowing the
    // unit after it. The literal is split between "\xD8" and "a" because a hex escape takes in
    // every hex digit that follows.
    const Case cases[] = {
        {std::string("h\0i\0", 4), "hi"},
        {std::string("h\0i\0\0\0x\0", 8), "hi"},
        {std::string("h\0i", 3), "h"},                       // odd last byte ignored
        {std::string("\0\0h\0", 4), ""},                     // first unit 0
        {"", ""},
        {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},      // surrogate pair
        {std::string("\x00\xD8" "a\0", 4), "\xEF\xBF\xBD" "a"},        // lone high surrogate
        {std::string("a\0\x00\xDC", 4), "a\xEF\xBF\xBD"},              // lone low surrogate
        {std::string("\x3D\xD8\0\0\x00\xDE", 6), "\xEF\xBF\xBD"},      // pair broken by the terminator
        {std::string("\xE9\x00\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},  // é€
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_from_utf16le(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
    }
}

// The limit counts 16-bit units, not bytes: 2 covers four bytes and gives "ab". The input has no
// zero unit, so nothing but the limit can end the decoding early.
TEST(Utf16Text, UnitLimitStopsEarly) {
    const std::string bytes("a\0b\0c\0", 6);
    EXPECT_EQ(text_from_utf16le(bytes, 2), "ab");
    EXPECT_EQ(text_from_utf16le(bytes, 0), "");
}

// The terminator is a whole unit of two zero bytes, so even an empty string yields two bytes, and
// "hi" yields 4 + 2 = 6.
TEST(Utf16Text, WritesUnitsAndOneZeroUnit) {
    EXPECT_EQ(utf16le_with_terminator(""), std::string("\0\0", 2));
    EXPECT_EQ(utf16le_with_terminator("hi"), std::string("h\0i\0\0\0", 6));
    EXPECT_EQ(utf16le_with_terminator("\xC3\xA9"), std::string("\xE9\0\0\0", 4));
    // Above U+FFFF: a surrogate pair, then the terminator.
    EXPECT_EQ(utf16le_with_terminator("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE\0\0", 6));
    // Reading back stops at the terminator just written, so the input returns unchanged, line
    // break included. A text with a zero character inside would come back cut there and doesn't
    // belong in this list.
    for (const std::string text : {"x\xF0\x9F\x98\x80y", "", "line\r\nbreak"}) {
        const std::string bytes = utf16le_with_terminator(text);
        EXPECT_EQ(text_from_utf16le(bytes), text);
    }
}

// The terminator is optional: without a zero byte the whole string is kept, and with one in front
// nothing is.
TEST(NulTerminated, BytesBeforeTheFirstZero) {
    EXPECT_EQ(bytes_before_nul(std::string("ab\0cd\0", 6)), "ab");
    EXPECT_EQ(bytes_before_nul("abc"), "abc");
    EXPECT_EQ(bytes_before_nul(std::string("\0x", 2)), "");
    EXPECT_EQ(bytes_before_nul(""), "");
}

// A PNG closes with a chunk of four length bytes, the type "IEND" and a four-byte CRC. The type
// therefore starts 8 bytes before the end, and the cut falls 8 bytes after the start of the match.
// In "IEND1234IEND5678pad" the last match is at 8, so 16 bytes stay. In "abcIEND12" the cut would
// fall at 11 of 9 bytes, so the string's end limits it.
TEST(PngEnd, CutAfterTheLastEndChunkCrc) {
    const std::string png = one_pixel_png(1, 2, 3, 4);
    ASSERT_EQ(png.substr(png.size() - 8, 4), "IEND");
    EXPECT_EQ(cut_after_png_end(png + std::string(37, '\0')), png);
    EXPECT_EQ(cut_after_png_end(png + "IEN"), png);
    EXPECT_EQ(cut_after_png_end(png), png);
    // Without "IEND" everything is taken.
    const std::string headless = png.substr(0, png.size() - 8);
    EXPECT_EQ(cut_after_png_end(headless + "xyz"), headless + "xyz");
    // Fewer than 4 bytes after the match: up to the end.
    EXPECT_EQ(cut_after_png_end("abcIEND12"), "abcIEND12");
    // The last match counts.
    EXPECT_EQ(cut_after_png_end("IEND1234IEND5678pad"), "IEND1234IEND5678");
}

// Gives fixed ids for three names and 0 for others, and notes the names in the order they are
// asked for. Tests hand it over through std::ref, because a copy would fill a calls list of its
// own that the test never sees.
class Registrar {
public:
    std::uint32_t operator()(std::string_view name) {
        calls.emplace_back(name);
        // The transparent std::less<> lets find compare a string_view with the keys without
        // building a temporary string.
        static const std::map<std::string, std::uint32_t, std::less<>> ids = {
            {"PNG", 0xC101}, {"Rich Text Format", 0xC102}, {"HTML Format", 0xC103}};
        auto it = ids.find(name);
        return it == ids.end() ? 0 : it->second;
    }
    std::vector<std::string> calls;
};

// Text goes out first under the fixed id 13, so the registrar is asked just for the flavours that
// are present. That is why converting plain text adds nothing to calls.
TEST(EntriesForContent, TextWithFlavoursInOrder) {
    Registrar registrar;
    const FormatRegistrar reg = std::ref(registrar);
    const ClipText text{"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", std::string("{\\rtf1 x}"), std::string("<b>x</b>")};
    const std::vector<ClipboardEntry> entries = clipboard_entries_for_content_with(text, reg);
    // The 18 bytes are six single units for the five letters and the space (12), a surrogate pair
    // (4) and the zero unit (2). RTF and HTML keep their bytes and gain one zero byte: 9 + 1 and 8
    // + 1.
    const std::vector<ClipboardEntry> expected = {
        {13, std::string("G\0r\0\xFC\0\xDF\0" "e\0 \0\x3D\xD8\x00\xDE\0\0", 18)},
        {0xC102, std::string("{\\rtf1 x}\0", 10)},
        {0xC103, std::string("<b>x</b>\0", 9)},
    };
    EXPECT_EQ(entries, expected);

    const std::vector<ClipboardEntry> plain = clipboard_entries_for_content_with(ClipText{"a", {}, {}}, reg);
    EXPECT_EQ(plain, (std::vector<ClipboardEntry>{{13, std::string("a\0\0\0", 4)}}));
    // Ids are asked for each time, not kept.
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{"Rich Text Format", "HTML Format"}));
    clipboard_entries_for_content_with(text, reg);
    EXPECT_EQ(registrar.calls.size(), 4u);
}

// The stored HTML already begins with its header. It must go out byte for byte plus one zero byte,
// so rebuilding the header or putting a second one in front would fail here.
TEST(EntriesForContent, HtmlIsWrittenAsStored) {
    Registrar registrar;
    const std::string stored = "Version:0.9\r\nStartHTML:0000000105\r\n<html>x</html>";
    const auto entries = clipboard_entries_for_content_with(ClipText{"x", {}, stored}, std::ref(registrar));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].data, stored + std::string(1, '\0'));
}

// The PNG goes out unchanged and without a terminator, while the DIB needs its decoded pixels. A
// failed decoding therefore drops the DIB and still leaves the PNG entry.
TEST(EntriesForContent, PictureAsPngThenDib) {
    Registrar registrar;
    const std::string png = one_pixel_png(10, 20, 30, 40);
    const auto entries = clipboard_entries_for_content_with(ClipImage{png}, std::ref(registrar));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (ClipboardEntry{0xC101, png}));
    EXPECT_EQ(entries[1].format, 8u);
    // The size is a 40-byte header plus one 4-byte pixel. Pixels are stored as blue, green, red,
    // alpha, so RGBA 10, 20, 30, 40 ends up as 1E 14 0A 28.
    ASSERT_EQ(entries[1].data.size(), 44u);
    EXPECT_EQ(u32_at(entries[1].data, 20), 4u);  // biSizeImage
    EXPECT_EQ(entries[1].data.substr(40), std::string("\x1E\x14\x0A\x28", 4));

    // A PNG that doesn't decode is offered alone.
    const auto broken = clipboard_entries_for_content_with(ClipImage{"not a png"}, std::ref(registrar));
    EXPECT_EQ(broken, (std::vector<ClipboardEntry>{{0xC101, "not a png"}}));
}

// Both kinds of slash separate components, and one at the end is skipped. A dot that opens the
// name starts no extension, so ".hidden" stays whole, while "my.app.exe" loses just ".exe". A bare
// drive has no file name and gives an empty stem.
TEST(ProgramStem, LastComponentWithoutLastExtension) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\Windows\\notepad.exe", "notepad"},
        {"C:\\Program Files\\App\\my.app.exe", "my.app"},
        {"C:/tools/run", "run"},
        {"C:\\dir\\.hidden", ".hidden"},
        {"C:\\dir\\..", ".."},
        {"C:\\dir\\name.", "name"},
        {"C:\\dir\\trailing\\", "trailing"},
        {"notepad.exe", "notepad"},
        {"\\\\?\\C:\\x\\\xC3\xA9" "diteur.exe", "\xC3\xA9" "diteur"},
        {"C:\\", ""},
        {"C:", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(program_file_stem(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace tavrin
