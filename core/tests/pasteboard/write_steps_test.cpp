// The write step with test doubles for the clipboard calls: its order, the failure it reports (in
// words for the user, with the step and the system's code for the log), and the change a failed
// write leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "pasteboard/write_steps.hpp"

namespace tavrin {
namespace {

// A clipboard whose calls log themselves; closing it overwrites the "last error", as Windows may.
struct FakeClipboard {
    bool opens = true;
    std::optional<std::uint32_t> empty_fails;
    std::uint32_t refused_format = 0;  // put of this format fails with `put_error`
    std::uint32_t put_error = 0;
    std::uint32_t last_error = 0;
    std::uint64_t sequence = 40;
    std::vector<std::string> log;

    ClipboardWriteCalls calls() {
        ClipboardWriteCalls c;
        c.open = [this] {
            log.push_back("open");
            return opens;
        };
        c.empty = [this]() -> std::optional<std::uint32_t> {
            log.push_back("empty");
            if (empty_fails) return last_error = *empty_fails;
            ++sequence;
            return std::nullopt;
        };
        c.put = [this](const ClipboardEntry& e) -> std::optional<std::uint32_t> {
            log.push_back("put " + std::to_string(e.format));
            if (e.format == refused_format) return last_error = put_error;
            ++sequence;
            return std::nullopt;
        };
        c.close = [this] {
            log.push_back("close");
            last_error = 1418;  // "clipboard not open", as Wine leaves it
        };
        c.sequence = [this] { return sequence; };
        return c;
    }
};

const std::vector<ClipboardEntry> entries = {{13, "t"}, {0xC001, "r"}, {0xC002, "h"}};

TEST(ClipboardWrite, WritesEveryEntryInOrderAndAnswersTheSequenceAfterClosing) {
    FakeClipboard clipboard;
    Result<std::uint64_t, PasteboardWriteError> r = run_clipboard_write(clipboard.calls(), entries);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 44u);
    EXPECT_EQ(clipboard.log, (std::vector<std::string>{"open", "empty", "put 13", "put 49153", "put 49154", "close"}));
}

TEST(ClipboardWrite, FailuresNameTheirOwnErrorAndWhatTheyLeft) {
    struct Case {
        const char* name;
        bool opens;
        std::optional<std::uint32_t> empty_fails;
        std::uint32_t refused_format;
        PasteboardWriteError expected;
    };
    const EngineError refused = engine_error(error_code::pasteboard, "Windows didn't take the item onto the clipboard");
    const Case cases[] = {
        {"held by another program", false, std::nullopt, 0,
         PasteboardWriteError(engine_error(error_code::pasteboard,
                                           "Another app is holding the clipboard, so the item wasn't put on it"))},
        // The clipboard was emptied and two of three entries are on it: that is the engine's own content.
        {"one entry refused", true, std::nullopt, 0xC001,
         PasteboardWriteError(refused, 43, "format 49153 wasn't taken: " + os_error_text(8))},
        {"emptying refused", true, 5, 0,
         PasteboardWriteError(refused, 43, "emptying the clipboard failed: " + os_error_text(5))},
    };
    for (const Case& c : cases) {
        FakeClipboard clipboard;
        clipboard.opens = c.opens;
        clipboard.empty_fails = c.empty_fails;
        clipboard.refused_format = c.refused_format;
        clipboard.put_error = 8;
        Result<std::uint64_t, PasteboardWriteError> r = run_clipboard_write(clipboard.calls(), entries);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.expected) << c.name;
        if (c.opens) {
            EXPECT_EQ(clipboard.log.back(), "close") << c.name;
            EXPECT_EQ(clipboard.log.size(), 6u) << c.name << ": a refused entry doesn't stop the others";
        }
    }
}

TEST(ClipboardWrite, AFailureThatChangedNothingNamesNoChange) {
    FakeClipboard clipboard;
    clipboard.empty_fails = 5;
    clipboard.refused_format = 13;
    clipboard.put_error = 8;
    const std::vector<ClipboardEntry> one = {{13, "t"}};
    Result<std::uint64_t, PasteboardWriteError> r = run_clipboard_write(clipboard.calls(), one);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().changed_to, std::nullopt);
    EXPECT_EQ(r.error().detail, "emptying the clipboard failed: " + os_error_text(5)) << "the first failure is reported";
    // The user's message holds no code: that is the log's.
    EXPECT_EQ(r.error().error.message, "Windows didn't take the item onto the clipboard");
}

}  // namespace
}  // namespace tavrin
