/*
 * Checks how the shortcuts assigned to actions are compared with each other, with two tables of
 * known shortcuts and with a list of refused ones. Several tests take their entries from
 * defaults(), overwrite a few by index and compare the exact sentences that come back, so both
 * entry order and wording are under test. Later tests cover which actions go without a shortcut,
 * which shortcut still works for an action, and the line told about refused ones. Keys are named
 * through no_layout, so the texts don't depend on the machine's keyboard.
 */
#include "state/shortcut/shortcut_conflicts.hpp"
#include "support/key_layouts.hpp"

#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using testing::no_layout;

// One bit per modifier, combined with OR, with the same values as the MOD_ flags of
// RegisterHotKey: Win+Alt is 8 | 1 = 9 and Ctrl+Alt+Shift is 2 | 1 | 4 = 7.
constexpr std::uint32_t kWin = 8, kCtrl = 2, kAlt = 1, kShift = 4;

// With `refused` left out, a finding can come only from a clash between the entries or from the
// tables.
std::vector<ShortcutConflict> check(std::vector<ShortcutConflictEntry> entries, std::vector<Shortcut> refused = {}) {
    return shortcut_conflicts(entries, refused, no_layout);
}

// The order matters, as tests change entries by index: 0 to 2 are show history, screenshot and
// record, and quick(n) sits at n + 2, so quick(4) is entry 6.
std::vector<ShortcutConflictEntry> defaults() {
    std::vector<ShortcutConflictEntry> e = {
        {ShortcutAction::show_history(), {0x56, kWin | kAlt}},
        {ShortcutAction::screenshot(), {0x53, kWin | kAlt}},
        {ShortcutAction::record(), {0x43, kWin | kAlt}},
    };
    // 0x30 + n is the virtual-key code of the digit n, so quick(4) gets 0x34. The u suffix keeps
    // the sum unsigned; an int would be a narrowing conversion to an unsigned field inside the
    // braces.
    for (std::uint8_t n = 1; n <= 9; ++n) {
        e.push_back({ShortcutAction::quick(n), {0x30u + n, kCtrl | kAlt | kShift}});
    }
    return e;
}

TEST(ShortcutTables, SizesAndUniqueness) {
    // The exact sizes are pinned, so adding or removing a table row means changing the number here
    // too.
    EXPECT_EQ(windows_shortcut_table().size(), 78u);
    EXPECT_EQ(common_app_shortcut_table().size(), 31u);
    for (auto table : {windows_shortcut_table(), common_app_shortcut_table()}) {
        // A fresh set for each table: a shortcut may stand in both tables, but not twice in one,
        // where insert() would report false for the second row.
        std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
        for (const KnownShortcut& row : table) {
            EXPECT_TRUE(seen.insert({row.mods, row.vk}).second) << row.description;
        }
    }
}

TEST(ShortcutAction, LabelsAndDebugForms) {
    EXPECT_EQ(shortcut_action_label(ShortcutAction::show_history()), "Show history");
    EXPECT_EQ(shortcut_action_label(ShortcutAction::screenshot()), "Take screenshot");
    EXPECT_EQ(shortcut_action_label(ShortcutAction::record()), "Record screen");
    EXPECT_EQ(shortcut_action_label(ShortcutAction::quick(4)), "Paste item 4");
    EXPECT_EQ(shortcut_action_debug(ShortcutAction::quick(4)), "Quick(4)");
    EXPECT_EQ(shortcut_action_debug(ShortcutAction::record()), "Record");
}

// Each row is checked as the only entry with nothing refused, so its message can come only from
// the tables.
TEST(ShortcutConflicts, OneShortcutMessages) {
    struct Row {
        std::uint32_t mods;
        std::uint32_t vk;
        const char* message;  // nullptr: no finding
    };
    // The rows with nullptr mark where the tables end: Win+3 and Ctrl+5 are known, but Win+0 and
    // Ctrl+0 are not. Ctrl+Shift+5 finds nothing although Ctrl+5 does, so the modifiers must match
    // exactly.
    const Row rows[] = {
        {kWin, 0x56, "Win+V is a Windows shortcut (clipboard history)."},
        {kWin | kShift, 0x53, "Win+Shift+S is a Windows shortcut (the Snipping Tool)."},
        {kWin | kShift, 0x52, "Win+Shift+R is a Windows shortcut (the Snipping Tool's screen recording)."},
        {kWin | kAlt, 0x52, "Win+Alt+R is a Windows shortcut (Game Bar recording)."},
        {kWin, 0x47, "Win+G is a Windows shortcut (Game Bar)."},
        {0, 0x2C, "PrtScn is a Windows shortcut (the Snipping Tool)."},
        {kAlt, 0x09, "Alt+Tab is a Windows shortcut (switching windows)."},
        {kWin, 0xBE, "Win+. is a Windows shortcut (the emoji panel)."},
        {kWin | kCtrl | kShift, 0x42, "Win+Ctrl+Shift+B is a Windows shortcut (restarting the graphics driver)."},
        {kCtrl | kAlt, 0x2E, "Ctrl+Alt+Delete is a Windows shortcut (the security screen)."},
        {kCtrl | kShift, 0x1B, "Ctrl+Shift+Esc is a Windows shortcut (Task Manager)."},
        {kWin, 0x33, "Win+3 is a Windows shortcut (the taskbar's apps)."},
        {kWin | kShift, 0x33, "Win+Shift+3 is a Windows shortcut (the taskbar's apps)."},
        {kWin | kCtrl | kAlt | kShift, 0x39, "Win+Ctrl+Alt+Shift+9 is a Windows shortcut (the taskbar's apps)."},
        {kWin, 0x30, nullptr},
        {kCtrl, 0x43, "Ctrl+C is Copy in most apps."},
        {kCtrl, 0x56, "Ctrl+V is Paste in most apps."},
        {kCtrl, 0x58, "Ctrl+X is Cut in most apps."},
        {kCtrl, 0x5A, "Ctrl+Z is Undo in most apps."},
        {kCtrl | kShift, 0x56, "Ctrl+Shift+V is Paste as plain text in most apps."},
        {kShift, 0x2D, "Shift+Insert is Paste in most apps."},
        {0, 0x74, "F5 is Refresh in most apps."},
        {kCtrl, 0x35, "Ctrl+5 is Go to tab in most apps."},
        {kCtrl, 0x30, nullptr},
        {kCtrl | kAlt, 0x43, nullptr},
        {kCtrl | kShift, 0x35, nullptr},
        {kWin | kAlt, 0x56, nullptr},
    };
    for (const Row& r : rows) {
        // Names the row's shortcut in a failure, which would otherwise show only a line shared by
        // all rows.
        SCOPED_TRACE(shortcut_text(r.vk, r.mods, no_layout));
        const auto found = check({{ShortcutAction::record(), {r.vk, r.mods}}});
        // Handled apart because a null message must not reach the string comparison below.
        if (r.message == nullptr) {
            EXPECT_TRUE(found.empty());
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].message, r.message);
            EXPECT_EQ(found[0].action, ShortcutAction::record());
        }
    }
}

// The other tests build on this: since defaults() gives no findings, whatever they find comes from
// the entries they changed or the shortcuts they refused.
TEST(ShortcutConflicts, DefaultsAreClean) {
    EXPECT_TRUE(check(defaults()).empty());
    EXPECT_TRUE(check({}).empty());
}

TEST(ShortcutConflicts, OwnClashNamesTheOtherEntryAndWinsOverTables) {
    auto entries = defaults();
    entries[1].shortcut = {0x56, kWin};  // screenshot on Win+V
    entries[6].shortcut = {0x56, kWin};  // quick paste 4 on Win+V too
    entries[2].shortcut = {0x43, kCtrl};  // record on Ctrl+C: table only
    // Win+V now has three reasons for a finding: another entry, the Windows table and the refused
    // list. Only the clash between entries is told. Ctrl+Alt+Shift+1 is quick(1)'s untouched
    // default, found through the refused list alone.
    const auto found = check(entries, {{0x56, kWin}, {0x31, kCtrl | kAlt | kShift}});
    // One finding for each affected entry, in entry order: 1, 2, 3 and 6. The assertion stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].action, ShortcutAction::screenshot());
    EXPECT_EQ(found[0].message, "Win+V is already used for Paste item 4.");  // the first after it
    EXPECT_EQ(found[1].action, ShortcutAction::record());
    EXPECT_EQ(found[1].message, "Ctrl+C is Copy in most apps.");
    EXPECT_EQ(found[2].action, ShortcutAction::quick(1));
    EXPECT_EQ(found[2].message, "Ctrl+Alt+Shift+1 is used by another app.");
    EXPECT_EQ(found[3].action, ShortcutAction::quick(4));
    EXPECT_EQ(found[3].message, "Win+V is already used for Take screenshot.");  // the first before it
}

// Each entry gets one finding, naming the first entry other than itself: the first points at the
// second, while the second and third both point at the first.
TEST(ShortcutConflicts, ThreeWayClashPointsAtTheFirstOther) {
    const auto found = check({{ShortcutAction::show_history(), {0x4B, kCtrl | kAlt}},
                              {ShortcutAction::screenshot(), {0x4B, kCtrl | kAlt}},
                              {ShortcutAction::record(), {0x4B, kCtrl | kAlt}}});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].message, "Ctrl+Alt+K is already used for Take screenshot.");
    EXPECT_EQ(found[1].message, "Ctrl+Alt+K is already used for Show history.");
    EXPECT_EQ(found[2].message, "Ctrl+Alt+K is already used for Show history.");
}

TEST(ShortcutConflicts, RefusedOnlyWhenInNoTable) {
    // Both shortcuts are refused, but PrtScn is also in the Windows table, and the table's message
    // takes precedence over the one about another app.
    const auto found = check({{ShortcutAction::show_history(), {0x56, kWin | kAlt}},
                              {ShortcutAction::screenshot(), {0x2C, 0}}},
                             {{0x56, kWin | kAlt}, {0x2C, 0}});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].message, "Win+Alt+V is used by another app.");
    EXPECT_EQ(found[1].message, "PrtScn is a Windows shortcut (the Snipping Tool).");
    // Refused with other modifiers does not count.
    EXPECT_TRUE(check({{ShortcutAction::show_history(), {0x56, kWin | kAlt}}}, {{0x56, kWin | kCtrl}}).empty());
}

// Of two actions on one shortcut the shell registers the first in entry order: the later is left
// without its shortcut, and the sentence says which.
TEST(ShortcutsLeftWithout, TheLaterOfAClashGoesWithout) {
    EXPECT_TRUE(shortcuts_left_without(defaults(), no_layout).empty());
    auto entries = defaults();
    entries[1].shortcut = {0x56, kWin | kAlt};                  // screenshot on show history's Win+Alt+V
    // Record is entry 2 and quick(1) entry 3, so quick(1) loses its own default to the action
    // listed before it.
    entries[2].shortcut = {0x31, kCtrl | kAlt | kShift};        // record on quick paste 1's
    const auto left = shortcuts_left_without(entries, no_layout);
    // Only the losing side is listed, whereas shortcut_conflicts reports both sides of a clash.
    ASSERT_EQ(left.size(), 2u);
    // The action without a shortcut comes first, then the one that keeps it. The outer parentheses
    // stop the macro from splitting the braced value at its commas.
    EXPECT_EQ(left[0], (ShortcutLeftWithout{ShortcutAction::screenshot(), ShortcutAction::show_history(),
                                            "Take screenshot has no shortcut: Win+Alt+V is already used for Show "
                                            "history."}));
    EXPECT_EQ(left[1], (ShortcutLeftWithout{ShortcutAction::quick(1), ShortcutAction::record(),
                                            "Paste item 1 has no shortcut: Ctrl+Alt+Shift+1 is already used for Record "
                                            "screen."}));
    // Three on one: the first keeps it, both others go without, each naming the first.
    const std::vector<ShortcutConflictEntry> one_key = {{ShortcutAction::show_history(), {0x4B, kCtrl | kAlt}},
                                                        {ShortcutAction::screenshot(), {0x4B, kCtrl | kAlt}},
                                                        {ShortcutAction::record(), {0x4B, kCtrl | kAlt}}};
    const auto three = shortcuts_left_without(one_key, no_layout);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].message, "Take screenshot has no shortcut: Ctrl+Alt+K is already used for Show history.");
    EXPECT_EQ(three[1].message, "Record screen has no shortcut: Ctrl+Alt+K is already used for Show history.");
}

TEST(CollectConflictMessages, FiltersByKindAndDigit) {
    // quick(2) appears twice with quick(3) between them, to show that matches keep their order,
    // repeats are kept and the digit counts as well as the kind.
    const std::vector<ShortcutConflict> all = {
        {ShortcutAction::quick(2), "two"},
        {ShortcutAction::show_history(), "history"},
        {ShortcutAction::quick(3), "three"},
        {ShortcutAction::quick(2), "two again"},
    };
    EXPECT_EQ(collect_conflict_messages(all, ShortcutAction::quick(2)),
              (std::vector<std::string>{"two", "two again"}));
    EXPECT_EQ(collect_conflict_messages(all, ShortcutAction::show_history()), (std::vector<std::string>{"history"}));
    EXPECT_TRUE(collect_conflict_messages(all, ShortcutAction::record()).empty());
    EXPECT_TRUE(collect_conflict_messages({}, ShortcutAction::quick(1)).empty());
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// Only a shortcut that does its action is offered: not one another program holds, not one an
// earlier action has.
TEST(WorkingShortcut, OnlyOneThatDoesItsAction) {
    // These equal the shortcuts defaults() gives to show history, screenshot and quick(1), so
    // refusing one affects just that action.
    const Shortcut v{0x56, kWin | kAlt}, s{0x53, kWin | kAlt}, one{0x31, kCtrl | kAlt | kShift};
    std::vector<ShortcutConflictEntry> shared = defaults();
    shared[1].shortcut = v;  // the screenshot's is the history's
    struct Case {
        const char* name;
        std::vector<ShortcutConflictEntry> entries;
        std::vector<Shortcut> refused;
        ShortcutAction action;
        std::optional<Shortcut> expected;
    };
    // A refused shortcut takes away only the action that uses it: with v refused, screenshot still
    // gets s. An action with no entry gives nullopt, the same as one whose shortcut is taken.
    const Case cases[] = {
        {"free", defaults(), {}, ShortcutAction::show_history(), v},
        {"held by another program", defaults(), {v}, ShortcutAction::show_history(), std::nullopt},
        {"another's held", defaults(), {v}, ShortcutAction::screenshot(), s},
        {"a quick key held", defaults(), {one}, ShortcutAction::quick(1), std::nullopt},
        {"the next quick key free", defaults(), {one}, ShortcutAction::quick(2), Shortcut{0x32, kCtrl | kAlt | kShift}},
        {"shared: the first has it", shared, {}, ShortcutAction::show_history(), v},
        {"shared: the later has none", shared, {}, ShortcutAction::screenshot(), std::nullopt},
        {"not set", {}, {}, ShortcutAction::record(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(working_shortcut(c.entries, c.refused, c.action), c.expected) << c.name;
    }
}

TEST(RefusedShortcutsLine, NamesEachHeldShortcutWithItsAction) {
    const Shortcut v{0x56, kWin | kAlt}, c{0x43, kWin | kAlt}, two{0x32, kCtrl | kAlt | kShift};
    // Screenshot shares show history's shortcut here, and show history has it as the earlier
    // entry.
    std::vector<ShortcutConflictEntry> shared = defaults();
    shared[1].shortcut = v;
    struct Case {
        const char* name;
        std::vector<ShortcutConflictEntry> entries;
        std::vector<Shortcut> refused;
        std::optional<std::string> expected;
    };
    // The line follows entry order, not the refused list: {two, v, c} is told as v, c, two, with
    // plural wording. In the shared case v is refused twice and used by two actions, yet it is
    // named once, in the singular. A refused shortcut that no entry uses gives no line.
    const Case cases[] = {
        {"none held", defaults(), {}, std::nullopt},
        {"one", defaults(), {v},
         "Another app holds Win+Alt+V (Show history), so it does nothing here: choose another in Settings."},
        {"three, in the order they are registered", defaults(), {two, v, c},
         "Other apps hold Win+Alt+V (Show history), Win+Alt+C (Record screen) and Ctrl+Alt+Shift+2 (Paste item 2), "
         "so they do nothing here: choose others in Settings."},
        {"a shared one, told for the action that would have it", shared, {v, v},
         "Another app holds Win+Alt+V (Show history), so it does nothing here: choose another in Settings."},
        {"refused but no longer asked for", {}, {v}, std::nullopt},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(refused_shortcuts_line(t.entries, t.refused, no_layout), t.expected) << t.name;
    }
}

}  // namespace
}  // namespace tavrin
