// Formatted flavours in the item files: bytes that are not UTF-8 are kept exactly (under a Base64
// member), while UTF-8 flavours keep the plain member that files of earlier versions have.
#include <gtest/gtest.h>

#include "history/files.hpp"

namespace tavrin {
namespace {

// The id is a fixed one, not worked out from the text, and a flavour given as nullopt stays absent
// from the item.
Item text_item(std::optional<std::string> rtf, std::optional<std::string> html) {
    Item item;
    item.id = "07237abd62fd182a";
    item.text = "t";
    item.rtf = std::move(rtf);
    item.html = std::move(html);
    item.copied = 1;
    return item;
}

TEST(ItemFileFlavours, BytesThatAreNotUtf8RoundTrip) {
    // FC and DF never form UTF-8 here, and E9 80 is a three-byte sequence that lacks its last
    // byte, so both flavours need the Base64 member.
    const PinnedFile file{1, {text_item(std::string("{\\rtf1 Gr\xFC\xDF}"), std::string("<p>\xE9\x80</p>"))}};
    const std::string text = item_file_text(file);
    // The flavour has 12 bytes, which make 16 Base64 characters without padding; its last three,
    // FC DF 7D, become "/N99".
    EXPECT_NE(text.find("      \"rtf_base64\": \"e1xydGYxIEdy/N99\",\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"rtf\""), std::string::npos);
    auto back = parse_item_file_text(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, file);
}

TEST(ItemFileFlavours, Utf8FlavoursKeepThePlainMember) {
    const PinnedFile file{1, {text_item(std::string("{\\rtf1 caf\xC3\xA9}"), std::nullopt)}};
    const std::string text = item_file_text(file);
    // The two bytes of the é stand in the file as they are; only the backslash is escaped.
    EXPECT_NE(text.find("      \"rtf\": \"{\\\\rtf1 caf\xC3\xA9}\",\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("_base64"), std::string::npos);
}

TEST(ItemFileFlavours, FaultsOfTheBase64Member) {
    const struct {
        const char* name;
        const char* items;
        const char* fault;
    } cases[] = {
        {"not Base64", R"([{"id":"x","kind":"text","copied":1,"html_base64":"@@@@"}])", "expected Base64 text"},
        {"not a string", R"([{"id":"x","kind":"text","copied":1,"rtf_base64":5}])", "expected a string"},
        {"both forms", R"([{"id":"x","kind":"text","copied":1,"rtf":"a","rtf_base64":"YQ=="}])", "duplicate field"},
    };
    // "@@@@" has a valid length, so its characters are what fails. "YQ==" decodes to "a", the same
    // value as the plain member beside it, and the pair is still refused.
    for (const auto& c : cases) {
        auto parsed = parse_item_file_text(std::string(R"({"version":1,"items":)") + c.items + "}");
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_NE(parsed.error().find(c.fault), std::string::npos) << c.name << ": " << parsed.error();
    }
}

}  // namespace
}  // namespace tavrin
