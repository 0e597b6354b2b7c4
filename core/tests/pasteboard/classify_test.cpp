/*
 * Feeds hand-built pasteboard entries through a reader into `read_pasteboard_item` and compares
 * the returned variant with an expected one: empty, skipped with a reason, or content holding a
 * text or a picture. The main reader serves data from memory and logs fetches and TIFF
 * conversions, so the tests pin down both the verdict and which data was asked for on the way to
 * it. The log grows with each read, so a read whose log is checked gets a reader of its own. Two
 * small local readers play pasteboards that list a picture but can't hand over its bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pasteboard/mark.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/test_pasteboard.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {
namespace {

namespace t = pasteboard_type;

// A reader that logs every fetch, to check what the classifier touches.
class LoggingReader final : public PasteboardReader {
public:
    // Without a second argument every TIFF conversion fails, so a case that lists only a TIFF has
    // no picture to fall back on.
    LoggingReader(std::vector<PasteboardEntry> entries, std::optional<std::string> tiff_png = std::nullopt)
        : snapshot_(std::move(entries)), tiff_png_(std::move(tiff_png)) {}

    // Listing types is not logged: "fetches nothing" in these tests means no data was read, while
    // the type names may have been.
    std::vector<std::string> types() override { return snapshot_.types(); }
    std::optional<std::string> read(std::string_view type_name) override {
        // Logged before the lookup, so asking for a type that has no data counts as a fetch as
        // well.
        fetched.emplace_back(type_name);
        return snapshot_.read(type_name);
    }
    // Ignores the TIFF bytes and gives the answer fixed at construction; the count tells whether a
    // conversion was tried, even one that fails.
    std::optional<std::string> tiff_to_png(std::string_view) override {
        ++conversions;
        return tiff_png_;
    }

    // Type names in the order of the calls, repeats included, so comparing the whole vector checks
    // order and count at once.
    std::vector<std::string> fetched;
    int conversions = 0;

private:
    FixtureSnapshot snapshot_;
    std::optional<std::string> tiff_png_;
};

// Data defaults to an empty string, which suits entries that matter by their type name alone, such
// as a file or concealed marker.
PasteboardEntry entry(std::string_view type, std::string data = {}) { return {std::string(type), std::move(data)}; }

// A flavour left out is `nullopt`, meaning absent, which an optional keeps apart from a flavour
// that is present but empty.
PasteboardRead text_read(std::string text, std::optional<std::string> rtf = std::nullopt,
                         std::optional<std::string> html = std::nullopt) {
    return PasteboardContent{ClipText{std::move(text), std::move(rtf), std::move(html)}};
}
PasteboardRead image_read(std::string png) { return PasteboardContent{ClipImage{std::move(png)}}; }
PasteboardRead skipped(SkipReason r) { return PasteboardSkipped{r}; }
const PasteboardRead empty = PasteboardEmpty{};

// Gives sizes instead of bytes, because some cases hold as much as `max_picture_bytes` of data.
// Two texts of equal length with the same flavours therefore read alike: "one" and "two" both give
// "Text(3 bytes)".
std::string describe(const PasteboardRead& r) {
    if (std::holds_alternative<PasteboardEmpty>(r)) return "Empty";
    if (const auto* s = std::get_if<PasteboardSkipped>(&r)) return "Skipped " + std::string(skip_reason_word(s->reason));
    // The two returns above leave only content here; `std::get` would throw on any other
    // alternative, so a new outcome needs its own branch before this line.
    const ClipContent& c = std::get<PasteboardContent>(r).content;
    if (const auto* text = std::get_if<ClipText>(&c))
        return "Text(" + std::to_string(text->text.size()) + " bytes" + (text->rtf ? ", rtf" : "") +
               (text->html ? ", html" : "") + ")";
    return "Image(" + std::to_string(std::get<ClipImage>(c).png.size()) + " bytes)";
}

struct ClassifyCase {
    const char* name;
    std::vector<PasteboardEntry> entries;
    bool skip_concealed;
    PasteboardRead expected;
};

TEST(ReadPasteboardItem, ClassifiesByTypesTextAndPicture) {
    // Not a decodable PNG: the expected picture holds these same bytes, so classification must
    // pass PNG data through without decoding it. The hex escape ends at "P", which is no hex
    // digit.
    const std::string png = "\x89PNG-bytes";
    // Exactly at the limit, which still passes; the case that appends one more "a" is the first
    // size refused.
    const std::string big_text(max_text_bytes, 'a');
    const std::vector<ClassifyCase> cases = {
        {"no types", {}, false, empty},
        {"files beside text, skipping concealed", {entry(t::file_url), entry(t::plain_text, "hi")}, true,
         skipped(SkipReason::Files)},
        {"files beside text, not skipping", {entry(t::plain_text, "hi"), entry(t::file_url)}, false,
         skipped(SkipReason::Files)},
        {"legacy file list", {entry(t::filenames), entry(t::png, png)}, false, skipped(SkipReason::Files)},
        {"promised files", {entry(t::promised_file_url)}, false, skipped(SkipReason::Files)},
        {"files win over concealed", {entry(t::concealed), entry(t::file_url)}, true, skipped(SkipReason::Files)},
        {"two words beside a picture", {entry(t::plain_text, "two words"), entry(t::png, png)}, false,
         text_read("two words")},
        {"lone link beside a picture", {entry(t::plain_text, " \r\n https://x.example/a.png\n \t"), entry(t::png, png)},
         false, image_read(png)},
        {"lone link without picture keeps blanks", {entry(t::plain_text, " https://x.example/a.png\n")}, false,
         text_read(" https://x.example/a.png\n")},
        {"http link", {entry(t::plain_text, "http://a"), entry(t::png, png)}, false, image_read(png)},
        {"data address", {entry(t::plain_text, "data:image/png;base64,AAAA"), entry(t::png, png)}, false,
         image_read(png)},
        {"file address", {entry(t::plain_text, "file:///c/a.png"), entry(t::png, png)}, false, image_read(png)},
        {"link test is case-sensitive", {entry(t::plain_text, "HTTPS://x"), entry(t::png, png)}, false,
         text_read("HTTPS://x")},
        {"ftp is no address", {entry(t::plain_text, "ftp://x"), entry(t::png, png)}, false, text_read("ftp://x")},
        {"link with inner blank is text", {entry(t::plain_text, "https://x y"), entry(t::png, png)}, false,
         text_read("https://x y")},
        {"link with inner no-break space is text", {entry(t::plain_text, "https://x\u00A0y"), entry(t::png, png)},
         false, text_read("https://x\u00A0y")},
        {"link beside a listed tiff only", {entry(t::plain_text, "https://x"), entry(t::tiff, "II*")}, false, empty},
        {"data: beside tiff that does not convert", {entry(t::plain_text, "data:"), entry(t::tiff, "II*")}, false,
         empty},
        {"blank text beside a picture", {entry(t::plain_text, " \n\t "), entry(t::png, png)}, false, image_read(png)},
        {"blank text alone", {entry(t::plain_text, " \n\t ")}, false, empty},
        {"no-break spaces alone", {entry(t::plain_text, "\u00A0\u3000")}, false, empty},
        {"empty text", {entry(t::plain_text, "")}, false, empty},
        {"invalid UTF-8 text beside a picture", {entry(t::plain_text, "a\xFF"), entry(t::png, png)}, false,
         image_read(png)},
        {"invalid UTF-8 text alone", {entry(t::plain_text, "a\xC3")}, false, empty},
        {"text of exactly 8 MiB", {entry(t::plain_text, big_text)}, false, text_read(big_text)},
        {"text above 8 MiB beside a picture", {entry(t::plain_text, big_text + "a"), entry(t::png, png)}, false,
         skipped(SkipReason::TextTooLarge)},
        {"blank text above 8 MiB beside a picture",
         {entry(t::plain_text, std::string(max_text_bytes + 1, ' ')), entry(t::png, png)}, false, image_read(png)},
        {"empty png", {entry(t::png, "")}, false, empty},
        {"png exactly 64 MiB", {entry(t::png, std::string(max_picture_bytes, 'p'))}, false,
         image_read(std::string(max_picture_bytes, 'p'))},
        {"png above 64 MiB", {entry(t::png, std::string(max_picture_bytes + 1, 'p'))}, false,
         skipped(SkipReason::PictureTooLarge)},
        {"first of duplicate types wins", {entry(t::plain_text, "one"), entry(t::plain_text, "two")}, false,
         text_read("one")},
        {"unknown types only", {entry("com.example.private", "x")}, false, empty},
        {"type names are case-sensitive", {entry("Public.File-Url"), entry(t::plain_text, "x")}, false,
         text_read("x")},
    };
    for (const ClassifyCase& c : cases) {
        LoggingReader reader(c.entries);
        // No mark key is passed, so the engine's own mark plays no part in these cases.
        const PasteboardRead got = read_pasteboard_item(reader, c.skip_concealed);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", expected " << describe(c.expected);
    }
}

TEST(ReadPasteboardItem, OnlyTheEnginesOwnMarkOfTheContentPassesItOver) {
    // The key is made anew on each run, so the marks below are computed from it and can't be
    // written as literals.
    const MarkKey key = new_mark_key();
    const std::string png = "\x89PNG-bytes";
    const ClipText mine{"mine", std::nullopt, std::nullopt};
    // Made from the text without flavours. The first case lists RTF beside that text and is still
    // passed over, so recognising the mark must not depend on the RTF.
    const std::string mark = mark_for(key, mine);
    struct Case {
        const char* name;
        std::vector<PasteboardEntry> entries;
        PasteboardRead expected;
    };
    // Only a mark that matches key, kind and bytes gives Empty; the near misses fall through to
    // normal classification. The mark of the text "mine" does not cover a picture whose bytes are
    // "mine", and a mark with "0" appended fails, so a matching prefix is not enough.
    const std::vector<Case> cases = {
        {"a text the engine put there", {entry(t::plain_text, "mine"), entry(t::rtf, "{\\rtf1 mine}"),
                                          entry(t::engine_item, mark)}, empty},
        {"a picture the engine put there", {entry(t::engine_item, mark_for(key, ClipImage{png})), entry(t::png, png)},
         empty},
        {"another program's one-byte mark", {entry(t::plain_text, "mine"), entry(t::engine_item, "x")},
         text_read("mine")},
        {"an empty mark", {entry(t::plain_text, "mine"), entry(t::engine_item)}, text_read("mine")},
        {"the engine's mark of another text", {entry(t::plain_text, "yours"), entry(t::engine_item, mark)},
         text_read("yours")},
        {"a text's mark beside a picture of its bytes", {entry(t::png, "mine"), entry(t::engine_item, mark)},
         image_read("mine")},
        {"the mark under another key", {entry(t::plain_text, "mine"), entry(t::engine_item, mark_for(new_mark_key(), mine))},
         text_read("mine")},
        {"the mark with more after it", {entry(t::plain_text, "mine"), entry(t::engine_item, mark + "0")},
         text_read("mine")},
        {"the mark's type in another case", {entry(t::plain_text, "mine"), entry("com.tavrin.clip-engine.Item", mark)},
         text_read("mine")},
    };
    for (const Case& c : cases) {
        LoggingReader reader(c.entries);
        // Concealed content is not being skipped here, so an Empty result can come only from the
        // mark.
        const PasteboardRead got = read_pasteboard_item(reader, false, &key);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", expected " << describe(c.expected);
    }
    // Without the engine's key no mark is its own; a skipped content fetches nothing, its mark included.
    LoggingReader keyless({entry(t::plain_text, "mine"), entry(t::engine_item, mark)});
    EXPECT_EQ(read_pasteboard_item(keyless, false), text_read("mine"));
    LoggingReader concealed({entry(t::plain_text, "mine"), entry(t::concealed), entry(t::engine_item, mark)});
    // Concealment is decided ahead of the mark: the engine's own text is reported as Skipped, not
    // as Empty.
    EXPECT_EQ(read_pasteboard_item(concealed, true, &key), skipped(SkipReason::Concealed));
    EXPECT_TRUE(concealed.fetched.empty());
}

TEST(ReadPasteboardItem, EachConcealedMarkerSkipsOnlyWhileAsked) {
    // Walks the classifier's own list, so a marker added there is tested without touching this
    // file.
    for (std::string_view marker : t::concealed_markers) {
        const std::vector<PasteboardEntry> entries = {entry(t::plain_text, "secret"), entry(marker)};
        LoggingReader skipping(entries);
        EXPECT_EQ(read_pasteboard_item(skipping, true), skipped(SkipReason::Concealed)) << marker;
        EXPECT_TRUE(skipping.fetched.empty()) << marker << ": a skipped content fetches nothing";
        // A second reader for the same entries, so that the two reads share no log; only the flag
        // differs between them.
        LoggingReader keeping(entries);
        EXPECT_EQ(read_pasteboard_item(keeping, false), text_read("secret")) << marker;
    }
    // A name that only resembles a marker is not one.
    LoggingReader near({entry(t::plain_text, "x"), entry("org.nspasteboard.concealedtype")});
    // The flag is on, so it is the lower-case spelling of the name alone that lets the text
    // through.
    EXPECT_EQ(read_pasteboard_item(near, true), text_read("x"));
}

TEST(ReadPasteboardItem, RichFlavoursAreBoundedAndKeptByteForByte) {
    // `expected` is the RTF that should come back; `nullopt` means the flavour is dropped while
    // the text beside it stays.
    struct FlavourCase {
        const char* name;
        std::string rtf;
        std::optional<std::string> expected;
    };
    // The literal is split after `\xFF` because "b" is a hex digit and would otherwise be read as
    // part of the escape. The last two cases sit on either side of `max_flavor_bytes`: the limit
    // itself is kept, one byte more is dropped whole and not cut short.
    const std::vector<FlavourCase> cases = {
        {"valid", "{\\rtf1 hi}", "{\\rtf1 hi}"},
        // A paste must give back what was copied: RTF in a legacy code page is not UTF-8.
        {"bytes that are not UTF-8 are kept", "a\xFF" "b\xE2\x82", "a\xFF" "b\xE2\x82"},
        {"Windows-1252 RTF", "{\\rtf1\\ansi Gr\xFC\xDF}", "{\\rtf1\\ansi Gr\xFC\xDF}"},
        {"exactly 2 MiB", std::string(max_flavor_bytes, 'r'), std::string(max_flavor_bytes, 'r')},
        {"above 2 MiB is dropped", std::string(max_flavor_bytes + 1, 'r'), std::nullopt},
    };
    for (const FlavourCase& c : cases) {
        // The HTML is the same small value throughout, which shows that dropping an oversized RTF
        // leaves the other flavour in place.
        LoggingReader reader({entry(t::plain_text, "hi"), entry(t::rtf, c.rtf), entry(t::html, "<b>hi</b>")});
        EXPECT_EQ(read_pasteboard_item(reader, false), text_read("hi", c.expected, "<b>hi</b>")) << c.name;
    }
    // A flavour that is not listed is neither fetched nor present.
    LoggingReader plain({entry(t::plain_text, "hi")});
    EXPECT_EQ(read_pasteboard_item(plain, false), text_read("hi"));
    EXPECT_EQ(plain.fetched, std::vector<std::string>{std::string(t::plain_text)});
}

TEST(ReadPasteboardItem, FetchesLazilyInTheFixedOrder) {
    const std::string png = "png";
    struct FetchCase {
        const char* name;
        std::vector<PasteboardEntry> entries;
        // Expected type names in fetch order; an empty list means that no data may be read at all.
        std::vector<std::string_view> fetched;
    };
    // The first case lists its entries as PNG, HTML, text, RTF but expects text, RTF, HTML, so the
    // fetch order does not follow the pasteboard's. Flavours are fetched only once the text is
    // kept: a link that yields to a picture, or a text over the limit, costs one text fetch and no
    // RTF.
    const std::vector<FetchCase> cases = {
        {"kept text never fetches the picture",
         {entry(t::png, png), entry(t::html, "h"), entry(t::plain_text, "x y"), entry(t::rtf, "r")},
         {t::plain_text, t::rtf, t::html}},
        {"too large text fetches no flavour",
         {entry(t::plain_text, std::string(max_text_bytes + 1, 'x')), entry(t::rtf, "r"), entry(t::png, png)},
         {t::plain_text}},
        {"dropped link fetches the picture only", {entry(t::plain_text, "https://a"), entry(t::rtf, "r"),
                                                   entry(t::png, png)},
         {t::plain_text, t::png}},
        {"files fetch nothing", {entry(t::plain_text, "x"), entry(t::file_url, "f")}, {}},
        {"picture alone", {entry(t::png, png)}, {t::png}},
    };
    for (const FetchCase& c : cases) {
        LoggingReader reader(c.entries);
        (void)read_pasteboard_item(reader, true);
        EXPECT_EQ(reader.fetched, std::vector<std::string>(c.fetched.begin(), c.fetched.end())) << c.name;
        // No case lists a TIFF, and each PNG that gets fetched has data, so nothing may reach the
        // converter.
        EXPECT_EQ(reader.conversions, 0) << c.name;
    }
}

TEST(ReadPasteboardItem, TiffIsTriedWhenPngIsMissingOrUnavailable) {
    // Listed TIFF converted by the reader.
    LoggingReader converted({entry(t::tiff, "II*")}, std::string("converted"));
    EXPECT_EQ(read_pasteboard_item(converted, false), image_read("converted"));
    // Exactly one call: the conversion is costly enough on a real picture that repeating it would
    // matter.
    EXPECT_EQ(converted.conversions, 1);

    // A listed PNG whose data cannot be had falls back to TIFF data, even when TIFF is not listed.
    class NoPngReader final : public PasteboardReader {
    public:
        // Lists PNG alone, so the TIFF data below can be reached only by asking for a type that
        // was never listed.
        std::vector<std::string> types() override { return {std::string(t::png)}; }
        std::optional<std::string> read(std::string_view type) override {
            if (type == t::tiff) return std::string("II*");
            return std::nullopt;
        }
        // A text unlike any other in the test, so the result shows that the bytes came by way of
        // the conversion.
        std::optional<std::string> tiff_to_png(std::string_view) override { return std::string("from tiff"); }
    } no_png;
    EXPECT_EQ(read_pasteboard_item(no_png, false), image_read("from tiff"));

    // Converted picture above the limit.
    LoggingReader huge({entry(t::tiff, "II*")}, std::string(max_picture_bytes + 1, 'p'));
    // The TIFF itself is three bytes long, so the limit must be applied to the converted picture.
    EXPECT_EQ(read_pasteboard_item(huge, false), skipped(SkipReason::PictureTooLarge));

    // The readers of this system convert nothing: TIFF alone is Empty.
    LoggingReader fixture_like({entry(t::tiff, "II*")});
    EXPECT_EQ(read_pasteboard_item(fixture_like, false), empty);
}

TEST(ReadPasteboardItem, APictureLeftUnreadForItsSizeIsTooLarge) {
    // A bitmap beyond the picture cap is never converted: the copy is too large, not empty.
    class OversizedBitmapReader final : public PasteboardReader {
    public:
        // With text, the reader lists a caption ahead of the picture; without it, the unreadable
        // picture is all there is.
        explicit OversizedBitmapReader(bool with_text) : with_text_(with_text) {}
        std::vector<std::string> types() override {
            if (with_text_) return {std::string(t::plain_text), std::string(t::png)};
            return {std::string(t::png)};
        }
        std::optional<std::string> read(std::string_view type) override {
            if (with_text_ && type == t::plain_text) return std::string("caption");
            // The PNG is listed but has no data, and neither has a TIFF, so both ways to a picture
            // fail.
            return std::nullopt;
        }
        std::optional<std::string> tiff_to_png(std::string_view) override { return std::nullopt; }
        // The only sign that sets this pasteboard apart from one with no usable picture, which
        // would be Empty.
        bool picture_too_large() override { return true; }

    private:
        bool with_text_;
    };
    OversizedBitmapReader alone(false);
    EXPECT_EQ(read_pasteboard_item(alone, false), skipped(SkipReason::PictureTooLarge));
    OversizedBitmapReader with_text(true);
    // The caption is ordinary text and wins as it would beside a readable picture, so the
    // oversized one does not turn the result into a skip.
    EXPECT_EQ(read_pasteboard_item(with_text, false), text_read("caption"));
}

TEST(SkipReasonWord, NamesTheEventWords) {
    EXPECT_EQ(skip_reason_word(SkipReason::Files), "files");
    EXPECT_EQ(skip_reason_word(SkipReason::Concealed), "concealed");
    // Both size reasons share one word, so the word alone can't tell whether a text or a picture
    // was too large.
    EXPECT_EQ(skip_reason_word(SkipReason::TextTooLarge), "too_large");
    EXPECT_EQ(skip_reason_word(SkipReason::PictureTooLarge), "too_large");
}

}  // namespace
}  // namespace tavrin
