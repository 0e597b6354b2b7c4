#include "features/capture/file_drop.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace tavrin {
namespace {

TEST(FileDropBytes, HeaderNameInUtf16AndTwoTerminators) {
    const std::string drop = drop_files_bytes(path_from_utf8("a\xC3\xA9\xF0\x9F\x98\x80"));  // a, é, U+1F600
    // The header is 20 bytes, and its first field, 0x14, gives that offset to the names. U+1F600
    // becomes the pair D83D DE00, low bytes first.
    const std::string expected = std::string("\x14\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\x01\0\0\0", 20) +
                                 std::string("a\0\xE9\0\x3D\xD8\x00\xDE", 8) + std::string(4, '\0');
    EXPECT_EQ(drop, expected);
}

TEST(FileDropBytes, EntriesInOrderWithTheRegisteredEffect) {
    const auto registrar = [](std::string_view name) -> std::uint32_t {
        return name == "Preferred DropEffect" ? 0xC123 : 0;
    };
    const auto entries = file_drop_entries_with(path_from_utf8("x.png"), registrar);
    ASSERT_EQ(entries.size(), 2u);
    // 15 is CF_HDROP, a predefined format that needs no registration.
    EXPECT_EQ(entries[0].format, 15u);
    EXPECT_EQ(entries[0].data, drop_files_bytes(path_from_utf8("x.png")));
    EXPECT_EQ(entries[1].format, 0xC123u);
    // The value 1 is DROPEFFECT_COPY, little-endian.
    EXPECT_EQ(entries[1].data, std::string("\x01\0\0\0", 4));
    // Without the registered id there is nothing to put under it.
    EXPECT_EQ(file_drop_entries_with(path_from_utf8("x.png"), [](std::string_view) { return 0u; }).size(), 1u);
}

}  // namespace
}  // namespace tavrin
