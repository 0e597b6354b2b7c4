// Registering the global shortcuts and recording a new one from the keyboard.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/shell/hotkey_registration.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "state/shortcut/virtual_keys.hpp"
#include "support/key_layouts.hpp"

namespace tavrin {
namespace {

using testing::no_layout;

// RegisterHotKey stand-in: refuses the listed shortcuts and keeps a log of the calls.
struct FakeRegistrar {
    // Compared as whole shortcuts, key and modifiers together. Left empty, the fake accepts
    // everything.
    std::vector<Shortcut> taken;
    // Holds the refused ids as well as the accepted ones, in call order, so a test can tell an id
    // that was refused from one that was never tried.
    std::vector<int> ids_tried;
    bool operator()(int id, const Shortcut& s) {
        ids_tried.push_back(id);
        return std::find(taken.begin(), taken.end(), s) == taken.end();
    }
};

// The lambda holds the fake by reference, so the ids it logs are still in the caller's object
// after registration returns.
HotkeyRegistration run(const Prefs& prefs, FakeRegistrar& fake) {
    return register_hotkey_requests(hotkey_requests(prefs), [&](int id, const Shortcut& s) { return fake(id, s); });
}

TEST(HotkeyRegistration, DefaultsRegisterTwelve) {
    const Prefs prefs;
    const auto requests = hotkey_requests(prefs);
    // Three single shortcuts plus nine quick paste digits. An assertion that stops the test,
    // because the lines below index into the list.
    ASSERT_EQ(requests.size(), 12u);
    EXPECT_EQ(requests[0], (HotkeyRequest{1, {0x56, 9}}));
    EXPECT_EQ(requests[1], (HotkeyRequest{2, {0x53, 9}}));
    EXPECT_EQ(requests[2], (HotkeyRequest{3, {0x43, 9}}));
    // Quick paste follows the three single shortcuts, so n = 1 is at index 3 with id 101 and key
    // 0x31, the digit 1. Modifiers 7 are Alt 1 + Ctrl 2 + Shift 4. The u suffix keeps the key sum
    // unsigned inside the braces, where a narrowing conversion would not compile.
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(requests[2 + n], (HotkeyRequest{100 + n, {0x30u + n, 7}}));
    }
    FakeRegistrar fake;
    const auto outcome = run(prefs, fake);
    EXPECT_EQ(outcome.registered.size(), 12u);
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_EQ(hotkey_log_line(outcome, no_layout), "shortcuts: 12 registered");
    // Ties the id list to the requests: with everything set, the ids are tried exactly in the
    // order of kAllHotkeyIds.
    EXPECT_EQ(std::vector<int>(kAllHotkeyIds.begin(), kAllHotkeyIds.end()), fake.ids_tried);
}

TEST(HotkeyRegistration, QuickPasteNeedsCtrlAltOrWin) {
    Prefs prefs;
    // Shift alone would take the plain shifted digits away from typing, so all nine quick paste
    // requests drop out and three remain.
    prefs.quick_mods = 4;
    EXPECT_EQ(hotkey_requests(prefs).size(), 3u);
    prefs.quick_mods = 8;
    EXPECT_EQ(hotkey_requests(prefs).size(), 12u);
    // 0x14 is 0x10 + 4. The unknown bit must not count as a modifier that makes the set
    // acceptable.
    prefs.quick_mods = 0x14;  // Shift plus an unknown bit
    EXPECT_EQ(hotkey_requests(prefs).size(), 3u);
    prefs.quick_mods = 0x11;  // Alt plus an unknown bit: the unknown bit is dropped
    // The last request is the digit 9, and its modifiers come out as 1, not 0x11.
    EXPECT_EQ(hotkey_requests(prefs).back().shortcut, (Shortcut{0x39, 1}));
    // The switch wins over the modifiers: 7 would be acceptable, yet no digit is requested.
    prefs.quick_paste = false;
    prefs.quick_mods = 7;
    EXPECT_EQ(hotkey_requests(prefs).size(), 3u);
    // An empty shortcut makes no request, and the remaining one keeps its id 2 instead of moving
    // up.
    prefs.show_history.reset();
    prefs.recording.shortcut.reset();
    EXPECT_EQ(hotkey_requests(prefs), (std::vector<HotkeyRequest>{{2, {0x53, 9}}}));
}

TEST(HotkeyRegistration, DuplicatesOfRegisteredAreSkippedButRefusedAreRetried) {
    Prefs prefs;
    prefs.screenshot.shortcut = prefs.show_history;  // same as history: skipped, not refused
    prefs.quick_mods = 9;
    prefs.recording.shortcut = Shortcut{0x31, 9};    // same as quick paste 1
    FakeRegistrar fake;
    // Refuses the digits 1 and 5 with Win+Alt. The first of them is wanted twice, by id 3 and by
    // id 101.
    fake.taken = {{0x31, 9}, {0x35, 9}};
    const auto outcome = run(prefs, fake);
    // 1, 3 (refused), 101 (retried, refused), 102..109.
    EXPECT_EQ(fake.ids_tried, (std::vector<int>{1, 3, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    // Twelve requests less one skipped duplicate gives eleven tries; three are refused, which
    // leaves 1, 102, 103, 104, 106, 107, 108 and 109.
    EXPECT_EQ(outcome.registered.size(), 8u);
    // The list is not reduced to distinct shortcuts: the same one appears once for each id it was
    // refused for.
    EXPECT_EQ(outcome.refused_shortcuts(), (std::vector<Shortcut>{{0x31, 9}, {0x31, 9}, {0x35, 9}}));
    EXPECT_EQ(outcome.refused, (std::vector<HotkeyRequest>{{3, {0x31, 9}}, {101, {0x31, 9}}, {105, {0x35, 9}}}));
    EXPECT_EQ(hotkey_log_line(outcome, no_layout),
              "shortcuts: 8 registered, refused Win+Alt+1, Win+Alt+1, Win+Alt+5");
}

TEST(HotkeyRegistration, LogLineWithOneRefused) {
    HotkeyRegistration outcome;
    // Eleven equal entries are enough, since the log line only counts what was registered and
    // spells out what was refused.
    outcome.registered.assign(11, Shortcut{0x41, 2});
    outcome.refused = {{1, {0x56, 9}}};
    EXPECT_EQ(hotkey_log_line(outcome, no_layout), "shortcuts: 11 registered, refused Win+Alt+V");
    EXPECT_EQ(hotkey_log_line({}, no_layout), "shortcuts: 0 registered");
}

// A shortcut another program let go of is taken by the next try, under the id it was refused for;
// one still held stays refused; a duplicate whose twin is taken now is dropped, as at registration.
TEST(HotkeyRegistration, RefusedAreTriedAgain) {
    Prefs prefs;
    prefs.quick_mods = 9;
    prefs.recording.shortcut = Shortcut{0x31, 9};  // same as quick paste 1
    FakeRegistrar held;
    held.taken = {{0x56, 9}, {0x31, 9}, {0x35, 9}};
    // Ids 1, 3, 101 and 105 are refused and the other eight registered. Every case below starts
    // from this same outcome.
    const HotkeyRegistration first = run(prefs, held);
    ASSERT_EQ(first.refused_shortcuts(), (std::vector<Shortcut>{{0x56, 9}, {0x31, 9}, {0x31, 9}, {0x35, 9}}));

    struct Case {
        const char* name;
        std::vector<Shortcut> still_taken;
        std::vector<int> ids_tried;
        std::vector<HotkeyRequest> refused;
        std::string log;
    };
    // With all let go, 3 takes Win+Alt+1, so its twin 101 is neither tried nor refused and the
    // total is 8 + 3 = 11. With only history let go, 3 fails again, so 101 is tried too, and the
    // total is 8 + 1 = 9.
    const Case cases[] = {
        {"all let go", {}, {1, 3, 105}, {}, "shortcuts: 11 registered"},
        {"the history shortcut let go", {{0x31, 9}, {0x35, 9}}, {1, 3, 101, 105},
         {{3, {0x31, 9}}, {101, {0x31, 9}}, {105, {0x35, 9}}},
         "shortcuts: 9 registered, refused Win+Alt+1, Win+Alt+1, Win+Alt+5"},
        {"all still held", held.taken, {1, 3, 101, 105}, first.refused,
         "shortcuts: 8 registered, refused Win+Alt+V, Win+Alt+1, Win+Alt+1, Win+Alt+5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistrar fake;
        fake.taken = c.still_taken;
        // Passed through std::ref so that the calls are logged in this fake and not in a copy of
        // it.
        const HotkeyRegistration again = retry_refused(first, std::ref(fake));
        EXPECT_EQ(fake.ids_tried, c.ids_tried);
        EXPECT_EQ(again.refused, c.refused);
        EXPECT_EQ(hotkey_log_line(again, no_layout), c.log);
    }

    FakeRegistrar none;
    const HotkeyRegistration nothing_refused = run(Prefs{}, none);
    FakeRegistrar untouched;
    // The earlier registrations are carried over into the result, so the count stays at twelve
    // without a single call.
    EXPECT_EQ(retry_refused(nothing_refused, std::ref(untouched)).registered.size(), 12u);
    EXPECT_TRUE(untouched.ids_tried.empty()) << "nothing refused: nothing tried";
}

// Plays key events into the shortcut recorder; returns what it reported and the modifiers left held.
struct KeyPlayer {
    // Fed into each step and replaced by its result, so the held modifiers build up over a
    // sequence of events.
    std::uint32_t mods = 0;
    std::vector<RecordedKey> reported;
    bool ended = false;
    void key(std::uint32_t vk, bool down) {
        const ShortcutRecorderStep step = shortcut_recorder_step(mods, vk, down);
        mods = step.mods;
        // A step carries no key for modifiers, lock keys and key releases, so those add nothing
        // here.
        if (step.key) reported.push_back(*step.key);
        // Stays true once any step has ended the recording, whatever keys follow.
        ended = ended || step.ends_recording();
    }
    void press(std::uint32_t vk) {
        key(vk, true);
        key(vk, false);
    }
};


TEST(ShortcutRecorderKeys, ClassificationTable) {
    struct Row {
        std::vector<std::uint32_t> held;  // modifier keys held down first
        std::uint32_t vk;
        RecordedKey want;
    };
    using K = ShortcutKeyKind;
    // Modifier bits are Alt 1, Ctrl 2, Shift 4 and Win 8, so all four give 15. Function keys,
    // Print Screen and Pause stand alone or with Shift; letters need more than Shift. Escape,
    // Backspace and Delete cancel or clear only when bare, and become ordinary shortcuts with Ctrl
    // or Alt. Generic and right-hand modifier codes count like the left-hand ones.
    const Row rows[] = {
        {{vk::kLControl, vk::kLShift}, 0x4B, {K::Chosen, 0x4B, 6}},
        {{vk::kLShift}, 0x74, {K::Chosen, 0x74, 4}},
        {{vk::kRShift}, 0x2C, {K::Chosen, 0x2C, 4}},
        {{vk::kLShift}, 0x13, {K::Chosen, 0x13, 4}},
        {{vk::kLShift}, 0x41, {K::NeedsModifier, 0x41, 4}},
        {{vk::kLShift}, 0x1B, {K::NeedsModifier, 0x1B, 4}},
        {{vk::kLShift}, 0x08, {K::NeedsModifier, 0x08, 4}},
        {{}, 0x78, {K::Chosen, 0x78, 0}},
        {{}, 0x87, {K::Chosen, 0x87, 0}},
        {{}, 0x2C, {K::Chosen, 0x2C, 0}},
        {{}, 0x13, {K::Chosen, 0x13, 0}},
        {{}, 0x08, {K::Cleared, 0x08, 0}},
        {{}, 0x2E, {K::Cleared, 0x2E, 0}},
        {{}, 0x1B, {K::Cancelled, 0x1B, 0}},
        {{}, 0x41, {K::NeedsModifier, 0x41, 0}},
        {{}, 0x20, {K::NeedsModifier, 0x20, 0}},
        {{vk::kLControl}, 0x1B, {K::Chosen, 0x1B, 2}},
        {{vk::kLControl}, 0x08, {K::Chosen, 0x08, 2}},
        {{vk::kLMenu}, 0x2E, {K::Chosen, 0x2E, 1}},
        {{vk::kLWin, vk::kLMenu}, 0x56, {K::Chosen, 0x56, 9}},
        {{0x10, 0x11, 0x12, 0x5C}, 0x31, {K::Chosen, 0x31, 15}},
        {{0xA5}, 0x70, {K::Chosen, 0x70, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "vk " << r.vk << " after " << r.held.size() << " modifiers");
        KeyPlayer rec;
        for (std::uint32_t m : r.held) rec.key(m, true);
        EXPECT_TRUE(rec.reported.empty());  // modifiers alone report nothing
        rec.key(r.vk, true);
        ASSERT_EQ(rec.reported.size(), 1u);
        EXPECT_EQ(rec.reported[0], r.want);
        // A key that still needs a modifier is reported but leaves the recorder running, so the
        // user can try again.
        EXPECT_EQ(rec.ended, r.want.kind != K::NeedsModifier);
    }
}

TEST(ShortcutRecorderKeys, KeyUpsAndLockKeysAreIgnored) {
    // Caps Lock, Num Lock and Scroll Lock.
    for (std::uint32_t vk : {0x14u, 0x90u, 0x91u}) {
        KeyPlayer rec;
        rec.press(vk);
        EXPECT_TRUE(rec.reported.empty()) << vk;
    }
    KeyPlayer rec;
    // A release with no press before it, as when the key was already down when recording began.
    rec.key(0x41, false);
    EXPECT_TRUE(rec.reported.empty());
}

TEST(ShortcutRecorderKeys, LeftAndRightShareABit) {
    KeyPlayer rec;
    rec.key(vk::kLControl, true);
    rec.key(vk::kRControl, true);
    EXPECT_EQ(rec.mods, 2u);
    rec.key(vk::kRControl, false);  // releasing either clears it
    EXPECT_EQ(rec.mods, 0u);
    // Shift+A is reported as needing a modifier and recording goes on. Adding Alt while Shift is
    // still held makes the second A a valid choice with 4 + 1 = 5.
    rec.key(vk::kLShift, true);
    rec.key(0x41, true);
    rec.key(vk::kLMenu, true);
    rec.key(0x41, true);
    ASSERT_EQ(rec.reported.size(), 2u);
    EXPECT_EQ(rec.reported[0].kind, ShortcutKeyKind::NeedsModifier);
    EXPECT_EQ(rec.reported[1], (RecordedKey{ShortcutKeyKind::Chosen, 0x41, 5}));
}

TEST(ShortcutRecorderKeys, SystemKeyDownsArePresses) {
    EXPECT_TRUE(is_key_down_message(0x100));   // WM_KEYDOWN
    // Windows sends this message instead of WM_KEYDOWN for keys pressed while Alt is held, so
    // without it shortcuts with Alt could not be recorded.
    EXPECT_TRUE(is_key_down_message(0x104));   // WM_SYSKEYDOWN
    EXPECT_FALSE(is_key_down_message(0x101));  // WM_KEYUP
    EXPECT_FALSE(is_key_down_message(0x105));  // WM_SYSKEYUP
    EXPECT_FALSE(is_key_down_message(0));
}

}  // namespace
}  // namespace tavrin
