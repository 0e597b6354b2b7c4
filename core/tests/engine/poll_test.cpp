// The poll step: what a clipboard change becomes, and the events it sends.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/item.hpp"

namespace tavrin::testing {
namespace {

// Checks what a poll step makes of a clipboard change: an item, an event that says why there is
// none, or nothing. Tests put entries on a pasteboard, run watch.poll and compare the reply, the
// events and the history; a further poll often shows that a change is dealt with once. TestEngine
// serves where the pasteboard works, while FlakyEngine puts FlakyPasteboard under the engine,
// whose reads can fail or find newer contents and whose writes can fail halfway. The PNG helpers
// build a picture whose header states a false size under a matching checksum.
std::uint32_t crc32(std::string_view bytes) {
    // CRC-32 as PNG uses it starts from all ones and is inverted at the end; without both steps a
    // decoder would see a wrong checksum.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // Handles one bit per round. 0u - (crc & 1u) is all ones if the lowest bit is set and 0 if
        // not, so the constant is mixed in only in the first case. The subtraction relies on
        // unsigned wrap-around.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, the highest first, as PNG stores its numbers: 100000 is
// 0x000186A0 and becomes 00 01 86 A0. The string must already reach to at + 4, since operator[]
// does not extend it.
void put_be32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A valid small PNG whose header claims another size (with a correct checksum).
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string png = make_png(1, 1);
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 more bytes, CRC.
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    // The checksum covers the chunk's type and data but not its length: from offset 12 that is 4 +
    // 4 + 4 + 5 = 17 bytes, which end at 29, where the CRC is stored. It has to be computed after
    // both sizes are in place, or a decoder could refuse the checksum before it looks at the size.
    put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
    return png;
}

// Counts the entries directly inside the folder. The iterator throws if the folder does not exist,
// so the engine must have made it by then.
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
    // Copied by value, because find() points into a reply that is a temporary and ends with this
    // statement.
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + content_id(ItemKind::Text, "already here") + "\"}")
                                  .find("item");
    EXPECT_EQ(item.find("source")->as_string(), "Mail");
    EXPECT_EQ(item.find("times")->as_u64(), 1u);
}

TEST(PollStep, EachKindOfChangeGivesItsEvent) {
    // One clipboard content and what a step makes of it. The event list is separate from added
    // because a change can send an event without giving an item, as files do, or give neither, as
    // blank text does.
    struct PollCase {
        const char* name;
        std::vector<PasteboardEntry> entries;
        bool skip_concealed;
        bool added;
        std::vector<std::string> events;
    };
    // The two "too large" cases are one byte past their limit, and the event names the limit, not
    // the size. The PNGs with false sizes really hold 1 x 1 pixel, so it is the header that gets
    // them refused: 100000 x 100000 is 10000000000 pixels, above the 67108864 allowed, while
    // 4294967295 is already turned down as a width.
    const std::vector<PollCase> cases = {
        {"text", {{"public.utf8-plain-text", "words"}}, false, true, {changed_event(1, "copied")}},
        {"files", {{"public.file-url", "file:///a"}, {"public.utf8-plain-text", "a"}}, false, false,
         {skipped_event("files")}},
        {"concealed while skipping", {{"public.utf8-plain-text", "pw"}, {"org.nspasteboard.ConcealedType", ""}}, true,
         false, {skipped_event("concealed")}},
        {"concealed while not skipping", {{"public.utf8-plain-text", "pw"}, {"org.nspasteboard.ConcealedType", ""}},
         false, true, {changed_event(1, "copied")}},
        {"too large", {{"public.utf8-plain-text", std::string(max_text_bytes + 1, 'x')}}, false, false,
         {too_large_event("text", max_text_bytes)}},
        {"too large a picture", {{"public.png", std::string(max_picture_bytes + 1, 'p')}}, false, false,
         {too_large_event("picture", max_picture_bytes)}},
        {"nothing to record", {{"public.utf8-plain-text", "  \n"}}, false, false, {}},
        {"no types", {}, false, false, {}},
        // A copy that wouldn't decode says why.
        {"not a PNG", {{"public.png", "garbage"}}, false, false,
         {unreadable_event("A copy was left out. The copied image couldn't be read: the data isn't a PNG file")}},
        {"a PNG that claims 100000 x 100000 pixels", {{"public.png", png_claiming(100000, 100000)}}, false, false,
         {unreadable_event("A copy was left out. The copied image couldn't be read: the picture is 100000 \u00D7 "
                           "100000 pixels, more than the 67108864 pixels allowed")}},
        {"a PNG that claims 4294967295 x 4294967295 pixels", {{"public.png", png_claiming(0xFFFFFFFFu, 0xFFFFFFFFu)}},
         false, false, {unreadable_event("A copy was left out. The copied image couldn't be read: invalid image width")}},
    };
    for (const PollCase& c : cases) {
        // A new folder and engine for each case, so the count in an expected event is 1 whatever
        // the cases before it recorded.
        ScratchDir dir("kinds");
        TestEngine t(dir);
        if (c.skip_concealed) t.ok("settings.set", R"({"settings":{"skip_concealed":true}})");
        // settings.set sends an event of its own, which has to be out of the log before the step
        // is checked.
        t.events.take();
        t.fixture().fixture_set_contents(c.entries, "App");
        EXPECT_EQ(t.request("watch.poll"), std::string(R"({"ok":{"added":)") + (c.added ? "true" : "false") + "}}")
            << c.name;
        EXPECT_EQ(t.events.take(), c.events) << c.name;
        EXPECT_EQ(t.ids().size(), c.added ? 1u : 0u) << c.name;
        // None of the cases ends in an image item, so the pictures that were turned down must
        // leave no file behind either.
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
    // The id follows from the kind and the bytes, so the test can work it out without asking the
    // engine.
    const std::string id = content_id(ItemKind::Image, png);
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + id + "\"}").find("item");
    EXPECT_EQ(item.find("kind")->as_string(), "image");
    EXPECT_EQ(item.find("width")->as_u64(), 960u);
    EXPECT_EQ(item.find("height")->as_u64(), 480u);
    EXPECT_EQ(item.find("bytes")->as_u64(), png.size());
    EXPECT_EQ(item.find("image")->as_string(), image_path(t.data_dir(), id));
    EXPECT_EQ(item.find("thumb")->as_string(), thumb_path(t.data_dir(), id));
    // Written by the saver, which then tells the list that the thumbnail is there.
    t.saved();
    // With a timeout of zero this doesn't wait for the event: it must have come by the time
    // saved() returns.
    EXPECT_TRUE(t.events.wait_for(changed_event(1, "saved"), std::chrono::seconds(0)));
    // The image file holds the copied bytes as they came, not a picture encoded anew.
    EXPECT_EQ(read_file(path_from_utf8(image_path(t.data_dir(), id))), png);
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(t.data_dir(), id))));

    // Pasting it writes the same bytes back, which the next step does not take for a copy.
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + id + "\"}"), "{\"ok\":{}}");
    EXPECT_EQ(t.fixture().fixture_contents(), (std::vector<PasteboardEntry>{{"public.png", png}, engine_mark(t.fixture(), ClipImage{png})}));
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
}

TEST(PollStep, ChangesWhilePausedAreNeverRecorded) {
    ScratchDir dir("paused");
    TestEngine t(dir);
    t.ok("settings.set", R"({"settings":{"paused":true}})");
    t.fixture().fixture_set_contents({{"public.utf8-plain-text", "while paused"}}, "");
    // A step while paused records nothing but still takes note of the change. Otherwise the poll
    // after the pause would find it new and record what was copied during the pause.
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
    // The same text gives the same id, so this adds no third item: the count stays 2, while the
    // item moves to the front and its times goes to 2.
    t.copy_text("same", "");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(2, "copied")});
    const json::Value item = *t.ok("history.list").find("items")->as_array().begin();
    EXPECT_EQ(item.find("id")->as_string(), content_id(ItemKind::Text, "same"));
    EXPECT_EQ(item.find("times")->as_u64(), 2u);
    EXPECT_EQ(item.find("source")->as_string(), "First") << "an empty source keeps the earlier one";
    // The two may be equal, since both copies can fall within one tick of the clock.
    EXPECT_GE(item.find("copied")->as_u64(), item.find("first_copied")->as_u64());
}

// What a read got of entries whose `missing` types are listed but could not be had.
class PartialReader final : public PasteboardReader {
public:
    PartialReader(std::vector<PasteboardEntry> entries, std::vector<std::string> missing)
        : entries_(std::move(entries)), missing_(std::move(missing)) {}
    // Names the missing types as well. A type that is listed but can't be read is content that was
    // lost, which differs from content that was never offered.
    std::vector<std::string> types() override {
        std::vector<std::string> names;
        for (const PasteboardEntry& e : entries_) names.push_back(e.type_name);
        return names;
    }
    // The missing list is asked first, so a type that is in both lists can't be read. A type that
    // is in neither gives the same nullopt.
    std::optional<std::string> read(std::string_view type_name) override {
        if (std::find(missing_.begin(), missing_.end(), type_name) != missing_.end()) return std::nullopt;
        for (const PasteboardEntry& e : entries_)
            if (e.type_name == type_name) return e.data;
        return std::nullopt;
    }
    // Converts nothing, so a picture can come only from a "public.png" entry.
    std::optional<std::string> tiff_to_png(std::string_view) override { return std::nullopt; }

private:
    std::vector<PasteboardEntry> entries_;
    std::vector<std::string> missing_;
};

// The test pasteboard with reads that can be made to fail (as when another program holds the
// clipboard), writes that can fail halfway, and a wait that records its timeouts.
class FlakyPasteboard final : public Pasteboard {
public:
    std::uint64_t change_count() override { return inner.change_count(); }
    // The order matters: a pending change is put up first, so that even a read which then fails
    // belongs to the newer content. Each failing read uses up one of failing_reads, and once they
    // are gone inner answers.
    PasteboardCapture read(bool skip_concealed) override {
        if (change_before_read) {
            // Another program copies after the engine looked at the count and before its read.
            inner.fixture_set_contents(std::move(*change_before_read), "Notepad");
            // An optional that was moved from still holds a value. Without the reset, the next
            // read would set the contents again and so make one more change.
            change_before_read.reset();
        }
        if (failing_reads.load() > 0) {
            --failing_reads;
            if (!missing_types.empty()) {
                // The change count goes along with the reader because this content was seen. The
                // return below has seen nothing and so has no count to give.
                return {PasteboardUnavailable{std::make_shared<PartialReader>(inner.fixture_contents(), missing_types)},
                        inner.change_count()};
            }
            return {PasteboardUnavailable{}, std::nullopt};
        }
        return inner.read(skip_concealed);
    }
    // Writes first and fails afterwards, so the clipboard has really changed. The error carries
    // the new count, by which the engine can know the leftover as its own. A failure of inner
    // itself is passed on as it is.
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent& content) override {
        Result<std::uint64_t, PasteboardWriteError> written = inner.write(content);
        if (!half_writes || !written) return written;
        // The clipboard changed, but not every entry was taken.
        return err(PasteboardWriteError(
            engine_error(error_code::pasteboard, "Windows didn't take the item onto the clipboard"), *written,
            "format 13 wasn't taken: Access is denied. (os error 5)"));
    }
    std::string source_app() override { return inner.source_app(); }
    // Doesn't pass the wait on to inner, so a new clipboard change does not end it; only the
    // timeout or release() does. The timeout is noted before the wait begins, and the wait gives
    // up the mutex, so a test can call waits() while the poll thread sleeps. The predicate also
    // covers a release() that came earlier.
    void wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        waits_.push_back(timeout);
        cv_.wait_for(lock, timeout, [this] { return released_; });
    }

    std::vector<std::chrono::milliseconds> waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    // Ends every wait from now on, so that the poll thread stops at once.
    void release() {
        {
            // Set under the mutex, because otherwise the notification could fall between a
            // waiter's look at released_ and its sleep, and be lost.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

    FixturePasteboard inner;
    // Reads that are still to fail. Atomic, because the poll thread may count it down while a test
    // uses it.
    std::atomic<int> failing_reads{0};
    // With these set, a failing read did get the content but these types of it, as when the
    // clipboard owner fails to render one format; without, it got nothing (the clipboard was held).
    std::vector<std::string> missing_types;
    bool half_writes = false;
    // Set: the next read first puts these entries on the clipboard.
    std::optional<std::vector<PasteboardEntry>> change_before_read;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::chrono::milliseconds> waits_;
    bool released_ = false;
};

std::string poll(Engine& engine) { return handle_request(engine, "watch.poll", ""); }

// An engine on its own data folder and a flaky test pasteboard, with its events.
struct FlakyEngine {
    explicit FlakyEngine(const char* name) : dir(name), engine(engine_with_pasteboard(dir, board, events.callback())) {}
    ScratchDir dir;
    std::shared_ptr<FlakyPasteboard> board = std::make_shared<FlakyPasteboard>();
    EventLog events;
    // Has to stay the last member. Members are set up in the order declared, so dir, board and
    // events exist when the engine is made from them. They go in reverse order, so the engine ends
    // while its folder, pasteboard and event log are still there.
    std::unique_ptr<Engine> engine;
};

TEST(PollStep, AChangeWhoseReadFailedIsReadAgain) {
    FlakyEngine t("read-again");
    t.board->inner.fixture_set_contents({{"public.utf8-plain-text", "older words"}}, "Notepad");
    // The first two steps fail to read and the third succeeds. A failed step must not mark the
    // change as seen, or the third would find nothing new.
    t.board->failing_reads = 2;
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{}) << "a failed read is neither a copy nor a skip";
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":true}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "copied")});
    // Once read, the change is seen.
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{});
}

// The clipboard changes again between the engine's look at the count and its read: the read holds
// the later change, which is then one copy, not a second one at the next step.
TEST(PollStep, ACopyMadeJustBeforeTheReadIsRecordedOnce) {
    FlakyEngine t("copy-before-read");
    t.board->inner.fixture_set_contents({{"public.utf8-plain-text", "being typed"}}, "Notepad");
    // The clipboard now changes twice before anything is read. The step has to remember the count
    // that came with its read, that of "typed". With the count it looked at first, the second poll
    // would take the same text for a new change.
    t.board->change_before_read = std::vector<PasteboardEntry>{{"public.utf8-plain-text", "typed"}};
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":true}})");
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "copied")});
}

TEST(PollStep, AChangeThatCanNeverBeReadIsGivenUpAndReported) {
    FlakyEngine t("never-read");
    t.board->inner.fixture_set_contents({{"public.utf8-plain-text", "held"}}, "");
    // More failures than the loop below has steps, so the loop ends because the engine gives up
    // and not because a read works.
    t.board->failing_reads = 1000;
    std::vector<std::string> seen;
    // Stops at the first event; the bound of 100 keeps the test from running on if none comes.
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
        seen = t.events.take();
    }
    EXPECT_EQ(seen, std::vector<std::string>{given_up_event});
    // Each failing read takes one off this number, so an equal number after another poll shows
    // that the clipboard was not read.
    const int reads_left = t.board->failing_reads.load();
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    EXPECT_EQ(t.board->failing_reads.load(), reads_left) << "a change given up is not read again";

    // The next change is read as usual.
    t.board->failing_reads = 0;
    t.board->inner.fixture_set_contents({{"public.utf8-plain-text", "free again"}}, "");
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":true}})");
}

TEST(PollStep, WhatCouldBeHadOfAChangeGivenUpIsRecorded) {
    const std::string png = make_png(2, 2);
    // One clipboard content of which the types in missing are listed but can't be read, with the
    // event sent once the engine stops trying for them.
    struct Case {
        const char* what;
        std::vector<PasteboardEntry> entries;
        std::vector<std::string> missing;
        std::string event;
        std::string flavours;  // "rtf,html" present on the recorded text item
    };
    // Text or a picture is enough for an item, and a lost flavour is simply absent from it. When
    // the text is lost but the picture is there, an image is recorded. In the last case only the
    // RTF could be read, which makes no item on its own, so the change is reported as given up.
    const std::vector<Case> cases = {
        {"text whose RTF its owner can't render",
         {{"public.utf8-plain-text", "kept words"}, {"public.rtf", "{\\rtf1 x}"}, {"public.html", "<b>x</b>"}},
         {"public.rtf"},
         changed_event(1, "copied"),
         "html"},
        {"text whose HTML can't be had",
         {{"public.utf8-plain-text", "kept words"}, {"public.html", "<b>x</b>"}},
         {"public.html"},
         changed_event(1, "copied"),
         ""},
        {"text with a picture that can't be had", {{"public.utf8-plain-text", "kept words"}, {"public.png", png}},
         {"public.png"}, changed_event(1, "copied"), ""},
        {"a picture whose text can't be had", {{"public.utf8-plain-text", "lost"}, {"public.png", png}},
         {"public.utf8-plain-text"}, changed_event(1, "copied"), ""},
        {"text that can't be had, alone", {{"public.utf8-plain-text", "lost"}, {"public.rtf", "{\\rtf1 x}"}},
         {"public.utf8-plain-text"}, given_up_event, ""},
    };
    for (const Case& c : cases) {
        FlakyEngine t("partial");
        t.board->inner.fixture_set_contents(c.entries, "Writer");
        t.board->missing_types = c.missing;
        t.board->failing_reads = 1000;
        std::vector<std::string> seen;
        int steps = 0;
        while (seen.empty() && steps < 100) {
            ++steps;
            poll(*t.engine);
            seen = t.events.take();
        }
        // The first 19 steps send nothing and the twentieth takes what there is. If the engine's
        // number of tries changes, this number has to change with it.
        EXPECT_EQ(steps, 20) << c.what << ": the change is read again before what could be had is taken";
        EXPECT_EQ(seen, std::vector<std::string>{c.event}) << c.what;
        EngineShared& shared = t.engine->shared();
        // The items are read straight from the engine's state and not through a request, so the
        // lock must be held for as long as the reference to them is used.
        std::lock_guard lock(shared.history_mutex);
        const std::vector<Item>& items = shared.history.items;
        if (c.event != changed_event(1, "copied")) {
            EXPECT_TRUE(items.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.what;
        const Item& item = items.front();
        // With the text lost the item is the picture, and the checks of text and flavours below
        // don't apply to it.
        if (c.missing == std::vector<std::string>{"public.utf8-plain-text"}) {
            EXPECT_EQ(item.kind, ItemKind::Image) << c.what;
            continue;
        }
        EXPECT_EQ(item.kind, ItemKind::Text) << c.what;
        EXPECT_EQ(item.text, "kept words") << c.what;
        // Put together in the notation of the case table, so one comparison shows both that the
        // readable flavours were kept and that the lost one left nothing.
        std::string flavours;
        if (item.rtf) flavours += "rtf";
        if (item.html) flavours += flavours.empty() ? "html" : ",html";
        EXPECT_EQ(flavours, c.flavours) << c.what;
    }
}

TEST(PollLoop, AFailedReadIsTriedAgainSoonWithoutANewChange) {
    FlakyEngine t("loop-read-again");
    // Set before watch.start, so that the poll thread begins with the longest interval. A retry
    // that waited that long would fail the check of the first wait below.
    t.engine->shared().poll_interval = std::chrono::milliseconds(max_poll_ms);
    t.board->inner.fixture_set_contents({{"public.utf8-plain-text", "older words"}}, "");
    t.board->failing_reads = 1;
    EXPECT_EQ(handle_request(*t.engine, "watch.start", ""), "{\"ok\":{}}");
    // No other change comes: only a step soon after the failed one records it.
    EXPECT_TRUE(t.events.wait_for(changed_event(1, "copied"), std::chrono::seconds(60)));
    // The first step is the one that fails, as failing_reads is 1, so the first wait noted is the
    // one that follows it.
    const std::vector<std::chrono::milliseconds> waits = t.board->waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_LT(waits.front(), std::chrono::milliseconds(max_poll_ms)) << "the wait after a failed read is short";
    // Comes before the engine is destroyed. The poll thread may be in its next wait, which can
    // last a whole interval and would hold up the shutdown.
    t.board->release();
    t.engine.reset();
}

TEST(PollStep, WhatAFailedWriteLeftOnTheClipboardIsNotACopy) {
    FlakyEngine t("half-write");
    for (const char* text : {"first", "second"}) {
        t.board->inner.fixture_set_contents({{"public.utf8-plain-text", text}}, "");
        ASSERT_EQ(poll(*t.engine), R"({"ok":{"added":true}})");
    }
    t.events.take();
    t.board->half_writes = true;
    const std::string first = content_id(ItemKind::Text, "first");
    // The reply leaves out the system's detail about format 13, which goes into the log event
    // checked below.
    EXPECT_EQ(handle_request(*t.engine, "history.copy", "{\"id\":\"" + first + "\"}"),
              R"x({"error":{"code":"pasteboard","message":"Windows didn't take the item onto the clipboard"}})x");
    // The request failed, but the clipboard did change, so that count is kept as the engine's own
    // all the same. This is why the next poll passes over the leftover.
    EXPECT_EQ(t.engine->shared().own_write.load(), t.board->inner.change_count());
    EXPECT_EQ(poll(*t.engine), R"({"ok":{"added":false}})");
    // The code is the log's.
    EXPECT_EQ(t.events.take(), std::vector<std::string>{
                                   R"x({"message":"Windows didn't take the item onto the clipboard: format 13 wasn't )x"
                                   R"x(taken: Access is denied. (os error 5)","type":"log"})x"});
}

TEST(PollStep, FormattedFlavoursComeBackByteForByte) {
    ScratchDir dir("flavours");
    // RTF in a Windows code page and HTML in Latin-1 are not UTF-8; a paste must give back the same bytes.
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252 Gr\xFC\xDF\\par}";
    // Mixes two encodings: E9 alone is the Latin-1 letter and C3 A9 the same letter in UTF-8. The
    // whole is not valid UTF-8, and converting either part would change the bytes.
    const std::string html = "<p>caf\xE9 \xC3\xA9</p>";
    const std::string utf8_rtf = "{\\rtf1 caf\xC3\xA9}";
    const std::string rich = content_id(ItemKind::Text, "rich"), plain = content_id(ItemKind::Text, "plain rtf");
    {
        // The block ends this engine before history.json is read, so its items are on disk by then
        // and the second engine has the folder to itself.
        TestEngine t(dir);
        t.ok("settings.set", R"({"settings":{"keep_all":true}})");
        t.fixture().fixture_set_contents(
            {{"public.utf8-plain-text", "rich"}, {"public.rtf", rtf}, {"public.html", html}}, "Word");
        EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
        t.fixture().fixture_set_contents({{"public.utf8-plain-text", "plain rtf"}, {"public.rtf", utf8_rtf}}, "Word");
        EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    }
    // UTF-8 flavours stay plain JSON strings, as in files of earlier versions.
    const std::string file = read_file(dir / "history.json");
    // The space after the colon belongs to the file's layout; the replies are written without it.
    EXPECT_NE(file.find("\"rtf\": " + json_quoted(utf8_rtf)), std::string::npos) << file;
    // Holds although the other item's flavours are not UTF-8, so their bytes can't have been put
    // into the file raw.
    EXPECT_TRUE(is_valid_utf8(file));

    // Read back from the file by a new engine, then pasted.
    TestEngine t(dir);
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + rich + "\"}"), "{\"ok\":{}}");
    // The expected mark is made from the text alone, with empty flavours, although the item has
    // both: the mark does not depend on them.
    EXPECT_EQ(t.fixture().fixture_contents(),
              (std::vector<PasteboardEntry>{
                  {"public.utf8-plain-text", "rich"}, {"public.rtf", rtf}, {"public.html", html},
                  engine_mark(t.fixture(), ClipText{"rich", {}, {}})}));
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + plain + "\"}"), "{\"ok\":{}}");
    EXPECT_EQ(t.fixture().fixture_contents(),
              (std::vector<PasteboardEntry>{{"public.utf8-plain-text", "plain rtf"}, {"public.rtf", utf8_rtf},
                                            engine_mark(t.fixture(), ClipText{"plain rtf", {}, {}})}));
}

}  // namespace
}  // namespace tavrin::testing
