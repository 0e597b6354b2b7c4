/*
 * Checks the fixture pasteboard itself: its change count, entries, source application and waiting.
 * Contents arrive in two ways: fixture_set_contents sets entries along with a source name, while
 * write stores the engine's content and adds a mark that makes read report nothing to record. The
 * write timing decides the rest: by default a write is one change and waits sleep through changes,
 * while the Windows-like mode counts two changes for a write and lets a change end a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pasteboard/test_pasteboard.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {
namespace {

namespace t = pasteboard_type;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A capture carries the change count it was read at, so the expected numbers follow the changes
// made so far. A write raises the count but leaves the previous source name, "Files", in place.
TEST(FixturePasteboard, CountsEveryChangeAndKeepsTheSourceAcrossWrites) {
    FixturePasteboard board;
    EXPECT_EQ(board.change_count(), 0u);
    EXPECT_EQ(board.read(false), (PasteboardCapture{PasteboardEmpty{}, 0}));
    EXPECT_EQ(board.source_app(), "");

    board.fixture_set_contents({{"public.rtf", ""}, {"com.example.x", ""}}, "Editor");
    EXPECT_EQ(board.change_count(), 1u);
    EXPECT_EQ(board.source_app(), "Editor");
    // Types with no data classify as nothing to record.
    EXPECT_EQ(board.read(false), (PasteboardCapture{PasteboardEmpty{}, 1}));
    // For files the type alone decides: this entry has no data either, yet it is skipped as files
    // and not reported as empty.
    board.fixture_set_contents({{std::string(t::file_url), ""}}, "Files");
    EXPECT_EQ(board.read(false), (PasteboardCapture{PasteboardSkipped{SkipReason::Files}, 2}));

    Result<std::uint64_t, PasteboardWriteError> written = board.write(ClipText{"hello", "{\\rtf1 hello}", std::nullopt});
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, 3u);
    EXPECT_EQ(board.change_count(), 3u);
    EXPECT_EQ(board.source_app(), "Files");
    // The expected mark is computed from the text without its RTF, so the flavours must not
    // influence what mark_for returns.
    const std::vector<PasteboardEntry> expected = {{std::string(t::plain_text), "hello"},
                                                   {std::string(t::rtf), "{\\rtf1 hello}"},
                                                   {std::string(t::engine_item),
                                                    mark_for(board.mark_key(), ClipText{"hello", {}, {}})}};
    EXPECT_EQ(board.fixture_contents(), expected);
    // The write carries the engine's mark: nothing to record.
    EXPECT_EQ(board.read(false), (PasteboardCapture{PasteboardEmpty{}, 3}));
}

TEST(FixturePasteboard, WritesEachContentAsItsEntries) {
    FixturePasteboard board;
    ASSERT_TRUE(board.write(ClipText{"a", "r", "h"}).ok());
    EXPECT_EQ(fixture_type_names(board.fixture_contents()),
              (std::vector<std::string>{std::string(t::plain_text), std::string(t::rtf), std::string(t::html),
                                        std::string(t::engine_item)}));
    ASSERT_TRUE(board.write(ClipImage{"\x89PNG"}).ok());
    const std::vector<PasteboardEntry> image = {{std::string(t::png), "\x89PNG"},
                                                {std::string(t::engine_item), mark_for(board.mark_key(), ClipImage{"\x89PNG"})}};
    EXPECT_EQ(board.fixture_contents(), image);
    EXPECT_TRUE(has_png_type(image));
    EXPECT_EQ(find_plain_text_type(image), nullptr);

    // A clipboard that loses the mark.
    FixtureWriteTiming losing;
    // Without the mark the board's own write reads back as ordinary content, which shows that the
    // mark is what makes read return empty.
    losing.keeps_engine_mark = false;
    board.set_write_timing(losing);
    ASSERT_TRUE(board.write(ClipText{"a", {}, {}}).ok());
    EXPECT_EQ(board.fixture_contents(), (std::vector<PasteboardEntry>{{std::string(t::plain_text), "a"}}));
    EXPECT_EQ(board.read(false).read, (PasteboardRead{PasteboardContent{ClipText{"a", {}, {}}}}));
}

// Type names must match exactly, so "public.PNG" isn't found, while an entry with empty data still
// counts as present. Of two text entries the earlier one wins.
TEST(FixturePasteboard, LookupsFindTheFirstEntryOfAType) {
    const std::vector<PasteboardEntry> entries = {
        {"public.png", ""}, {std::string(t::plain_text), "one"}, {std::string(t::plain_text), "two"}};
    ASSERT_NE(find_plain_text_type(entries), nullptr);
    EXPECT_EQ(find_plain_text_type(entries)->data, "one");
    EXPECT_TRUE(has_png_type(entries));
    EXPECT_FALSE(has_png_type({{"public.PNG", ""}}));
    FixtureSnapshot snapshot(entries);
    EXPECT_EQ(snapshot.read(t::plain_text), std::optional<std::string>("one"));
    EXPECT_EQ(snapshot.read(t::html), std::nullopt);
    EXPECT_EQ(snapshot.tiff_to_png("II*"), std::nullopt);
}

// The change arrives after about 20 ms, but in the default timing it must not wake the waiter, so
// the full 250 ms have to pass.
TEST(FixturePasteboard, WaitSleepsTheWholeTimeoutDespiteChanges) {
    FixturePasteboard board;
    const auto start = Clock::now();
    std::thread changer([&] {
        std::this_thread::sleep_for(milliseconds(20));
        board.fixture_set_contents({{std::string(t::plain_text), "x"}}, "");
    });
    board.wait(milliseconds(250));
    const auto waited = Clock::now() - start;
    // Destroying a thread that is still joinable calls std::terminate. Don't put an ASSERT between
    // starting it and this join, because a failing one returns from the test early.
    changer.join();
    EXPECT_GE(waited, milliseconds(250));
}

TEST(FixturePasteboard, WindowsLikeWritesShowTwoChangesAndEndAWait) {
    FixturePasteboard board;
    board.set_write_timing({FixtureWriteTiming::Mode::WindowsLike, std::chrono::microseconds(0)});
    Result<std::uint64_t, PasteboardWriteError> written = board.write(ClipText{"x", std::nullopt, std::nullopt});
    ASSERT_TRUE(written.ok());
    // The write returns the count after its second change, the same number that change_count()
    // then reports.
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(board.change_count(), 2u);

    // The change flagged by that write ends the next wait at once, and is then cleared.
    auto start = Clock::now();
    board.wait(milliseconds(5000));
    // The bound leaves room for a slow machine yet stays well below the 5000 ms timeout, so
    // meeting it means that the wait ended early.
    EXPECT_LT(Clock::now() - start, milliseconds(2000));
    // This wait must last its full 60 ms, which shows that the one before used up the flag. A
    // leftover flag could also end the last wait before its change is made.
    start = Clock::now();
    board.wait(milliseconds(60));
    EXPECT_GE(Clock::now() - start, milliseconds(60));

    // A change made while someone waits wakes them.
    std::thread changer([&] {
        std::this_thread::sleep_for(milliseconds(20));
        board.fixture_set_contents({}, "");
    });
    start = Clock::now();
    board.wait(milliseconds(5000));
    EXPECT_LT(Clock::now() - start, milliseconds(2000));
    changer.join();
}

}  // namespace
}  // namespace tavrin
