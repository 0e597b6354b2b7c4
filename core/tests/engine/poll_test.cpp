// The poll step: what a clipboard change becomes, and the events it sends.
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "history/item.hpp"

namespace tavrin::testing {
namespace {

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_be32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A valid small PNG whose header claims another size (with a correct checksum).
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string png = make_png(1, 1);
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 more bytes, CRC.
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
    return png;
}

std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(PollStep, TheFirstStepRecordsWhatIsAlreadyThere) {
    ScratchDir dir("first");
    TestEngine t(dir);
    t.fixture().fixture_set_contents({{"public.utf8-plain-text", "already here"}}, "Mail");
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "copied")});
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{});
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + content_id(ItemKind::Text, "already here") + "\"}")
                                  .find("item");
    EXPECT_EQ(item.find("source")->as_string(), "Mail");
    EXPECT_EQ(item.find("times")->as_u64(), 1u);
}

TEST(PollStep, EachKindOfChangeGivesItsEvent) {
    struct PollCase {
        const char* name;
        std::vector<PasteboardEntry> entries;
        bool skip_concealed;
        bool added;
        std::vector<std::string> events;
    };
    const std::vector<PollCase> cases = {
        {"text", {{"public.utf8-plain-text", "words"}}, false, true, {changed_event(1, "copied")}},
        {"files", {{"public.file-url", "file:///a"}, {"public.utf8-plain-text", "a"}}, false, false,
         {skipped_event("files")}},
        {"concealed while skipping", {{"public.utf8-plain-text", "pw"}, {"org.nspasteboard.ConcealedType", ""}}, true,
         false, {skipped_event("concealed")}},
        {"concealed while not skipping", {{"public.utf8-plain-text", "pw"}, {"org.nspasteboard.ConcealedType", ""}},
         false, true, {changed_event(1, "copied")}},
        {"too large", {{"public.utf8-plain-text", std::string(max_text_bytes + 1, 'x')}}, false, false,
         {skipped_event("too_large")}},
        {"nothing to record", {{"public.utf8-plain-text", "  \n"}}, false, false, {}},
        {"no types", {}, false, false, {}},
        {"not a PNG", {{"public.png", "garbage"}}, false, false, {skipped_event("unreadable")}},
        {"a PNG that claims 100000 x 100000 pixels", {{"public.png", png_claiming(100000, 100000)}}, false, false,
         {skipped_event("unreadable")}},
        {"a PNG that claims 4294967295 x 4294967295 pixels", {{"public.png", png_claiming(0xFFFFFFFFu, 0xFFFFFFFFu)}},
         false, false, {skipped_event("unreadable")}},
    };
    for (const PollCase& c : cases) {
        ScratchDir dir("kinds");
        TestEngine t(dir);
        if (c.skip_concealed) t.ok("settings.set", R"({"settings":{"skip_concealed":true}})");
        t.events.take();
        t.fixture().fixture_set_contents(c.entries, "App");
        EXPECT_EQ(t.request("watch.poll"), std::string(R"({"ok":{"added":)") + (c.added ? "true" : "false") + "}}")
            << c.name;
        EXPECT_EQ(t.events.take(), c.events) << c.name;
        EXPECT_EQ(t.ids().size(), c.added ? 1u : 0u) << c.name;
        EXPECT_EQ(files_in(dir / "images"), 0u) << c.name;
        // Each change is looked at once.
        EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})") << c.name;
        EXPECT_EQ(t.events.take(), std::vector<std::string>{}) << c.name;
    }
}

TEST(PollStep, APictureBecomesAnImageItemWithItsFiles) {
    ScratchDir dir("picture");
    TestEngine t(dir);
    const std::string png = make_png(960, 480);
    t.fixture().fixture_set_contents({{"public.png", png}}, "Paint");
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    const std::string id = content_id(ItemKind::Image, png);
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + id + "\"}").find("item");
    EXPECT_EQ(item.find("kind")->as_string(), "image");
    EXPECT_EQ(item.find("width")->as_u64(), 960u);
    EXPECT_EQ(item.find("height")->as_u64(), 480u);
    EXPECT_EQ(item.find("bytes")->as_u64(), png.size());
    EXPECT_EQ(item.find("image")->as_string(), image_path(t.data_dir(), id));
    EXPECT_EQ(item.find("thumb")->as_string(), thumb_path(t.data_dir(), id));
    EXPECT_EQ(read_file(path_from_utf8(image_path(t.data_dir(), id))), png);
    EXPECT_TRUE(file_exists(path_from_utf8(thumb_path(t.data_dir(), id))));

    // Pasting it writes the same bytes back, which the next step does not take for a copy.
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + id + "\"}"), "{\"ok\":{}}");
    EXPECT_EQ(t.fixture().fixture_contents(), (std::vector<PasteboardEntry>{{"public.png", png}}));
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
}

TEST(PollStep, ChangesWhilePausedAreNeverRecorded) {
    ScratchDir dir("paused");
    TestEngine t(dir);
    t.ok("settings.set", R"({"settings":{"paused":true}})");
    t.fixture().fixture_set_contents({{"public.utf8-plain-text", "while paused"}}, "");
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
    t.ok("settings.set", R"({"settings":{"paused":false}})");
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.ids(), std::vector<std::string>{});
    t.events.take();

    t.copy_text("after pause");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "copied")});
}

TEST(PollStep, ACopyAgainMovesTheItemAndCountsIt) {
    ScratchDir dir("again");
    TestEngine t(dir);
    t.copy_text("same", "First");
    t.copy_text("other", "Second");
    t.events.take();
    t.copy_text("same", "");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(2, "copied")});
    const json::Value item = *t.ok("history.list").find("items")->as_array().begin();
    EXPECT_EQ(item.find("id")->as_string(), content_id(ItemKind::Text, "same"));
    EXPECT_EQ(item.find("times")->as_u64(), 2u);
    EXPECT_EQ(item.find("source")->as_string(), "First") << "an empty source keeps the earlier one";
    EXPECT_GE(item.find("copied")->as_u64(), item.find("first_copied")->as_u64());
}

}  // namespace
}  // namespace tavrin::testing
