/*
 * Builds tray menus with build_tray_menu from a clip history, the prefs and a few state flags, and
 * checks the entries that come out. The tests change `prefs` and `input` on the fixture, call
 * `build`, and compare either the rendered lines or single entries. Clip entries are numbered from
 * 100 upwards, and `item_ids` lists their clips in the same order, which is how
 * tray_command_action gets from a command back to a clip. The last two tests cover the text
 * helpers: label escaping, and cutting a text to a fixed UTF-16 field.
 */
#include "features/shell/tray_menu_model.hpp"
#include "support/key_layouts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using testing::no_layout;

// Without a preview the id doubles as the menu text, so expected lines can simply name the id. The
// fallback reads `i.id` because `id` has already been moved from at that point.
ClipItem item(std::string id, bool pinned, std::string preview = {}) {
    ClipItem i;
    i.id = std::move(id);
    i.kind = "text";
    i.preview = preview.empty() ? i.id : std::move(preview);
    i.pinned = pinned;
    return i;
}

// The menu in a compact form: "-" for a separator, "[text]" for a greyed entry, "*" for the
// default entry, "id:text\taccelerator" otherwise.
std::vector<std::string> render(const TrayMenu& menu) {
    std::vector<std::string> out;
    for (const TrayMenuEntry& e : menu.entries) {
        if (e.separator) {
            out.push_back("-");
            continue;
        }
        // Only the text goes inside the brackets, so a greyed command still shows its id: a
        // section heading renders as "0:[Recent]", a disabled command as "4:[Clear History…]".
        std::string line = std::to_string(e.id) + ":" + (e.grayed ? "[" + e.text + "]" : e.text);
        if (!e.accelerator.empty()) line += "\t" + e.accelerator;
        if (e.is_default) line += " *";
        out.push_back(line);
    }
    return out;
}

class TrayMenuModel : public ::testing::Test {
protected:
    // `input.prefs` points at the fixture's own `prefs`, so a test may change a preference between
    // two builds and the next build sees it. The history is replaced on each call, while flags
    // such as `recording` or `refused` stay as the test set them.
    TrayMenu build(const std::vector<ClipItem>& history) {
        input.prefs = &prefs;
        input.history = history;
        return build_tray_menu(input, no_layout);
    }
    Prefs prefs;
    TrayMenuInput input;
};

// The Recent heading stays even with nothing to list and gets a greyed placeholder, whereas the
// Pinned section is left out entirely. Clear History is greyed because there is nothing to clear.
TEST_F(TrayMenuModel, EmptyHistory) {
    const TrayMenu menu = build({});
    const std::vector<std::string> want = {
        "1:Show History\tWin+Alt+V *",
        "-",
        "0:[Recent]",
        "0:[Nothing copied yet]",
        "-",
        "2:Take Screenshot\tWin+Alt+S",
        "3:Record Screen\tWin+Alt+C",
        "-",
        "4:[Clear History\u2026]",
        "-",
        "5:Settings\u2026",
        "6:Check for Updates\u2026",
        "7:Quit",
    };
    EXPECT_EQ(render(menu), want);
    EXPECT_TRUE(menu.item_ids.empty());
}

// Pinned clips don't count as recent: the placeholder is still there, and Clear History stays
// greyed although the history holds two clips.
TEST_F(TrayMenuModel, OnlyPinnedItems) {
    const TrayMenu menu = build({item("p1", true), item("p2", true)});
    const std::vector<std::string> want = {
        "1:Show History\tWin+Alt+V *",
        "-",
        "0:[Pinned]",
        "100:p1\tCtrl+Alt+Shift+1",
        "101:p2\tCtrl+Alt+Shift+2",
        "-",
        "0:[Recent]",
        "0:[Nothing copied yet]",
        "-",
        "2:Take Screenshot\tWin+Alt+S",
        "3:Record Screen\tWin+Alt+C",
        "-",
        "4:[Clear History\u2026]",
        "-",
        "5:Settings\u2026",
        "6:Check for Updates\u2026",
        "7:Quit",
    };
    EXPECT_EQ(render(menu), want);
    EXPECT_EQ(menu.item_ids, (std::vector<std::string>{"p1", "p2"}));
}

// The Recent section stops at ten, so r11 and r12 are missing from both the entries and
// `item_ids`. The digits 1 to 9 run on across the two sections: p1 to p3 take 1 to 3, r1 to r6
// take 4 to 9, and r7 to r10 have no accelerator.
TEST_F(TrayMenuModel, ThreePinnedAndTwelveRecent) {
    std::vector<ClipItem> history;
    for (int i = 1; i <= 3; ++i) history.push_back(item("p" + std::to_string(i), true));
    for (int i = 1; i <= 12; ++i) history.push_back(item("r" + std::to_string(i), false));
    const TrayMenu menu = build(history);
    std::vector<std::string> want = {"1:Show History\tWin+Alt+V *", "-", "0:[Pinned]"};
    std::vector<std::string> ids;
    int n = 0;
    // `n` counts through both sections without a reset, so the command id is 99 + n: p1 is 100, r1
    // is the fourth entry and gets 103, r10 is the thirteenth and gets 112.
    auto entry = [&](const std::string& id) {
        ++n;
        std::string line = std::to_string(99 + n) + ":" + id;
        if (n <= 9) line += "\tCtrl+Alt+Shift+" + std::to_string(n);
        want.push_back(line);
        ids.push_back(id);
    };
    for (int i = 1; i <= 3; ++i) entry("p" + std::to_string(i));
    want.insert(want.end(), {"-", "0:[Recent]"});
    for (int i = 1; i <= 10; ++i) entry("r" + std::to_string(i));
    want.insert(want.end(), {"-", "2:Take Screenshot\tWin+Alt+S", "3:Record Screen\tWin+Alt+C", "-",
                             "4:Clear History\u2026", "-", "5:Settings\u2026", "6:Check for Updates\u2026", "7:Quit"});
    EXPECT_EQ(render(menu), want);
    EXPECT_EQ(menu.item_ids, ids);
}

TEST_F(TrayMenuModel, PinnedAfterUnpinnedStillListed) {
    // The list order decides; pinned ones are collected wherever they stand.
    const TrayMenu menu = build({item("r1", false), item("p1", true)});
    EXPECT_EQ(menu.item_ids, (std::vector<std::string>{"p1", "r1"}));
}

TEST_F(TrayMenuModel, NoAcceleratorsWithoutQuickPasteOrWithShiftOnly) {
    const std::vector<ClipItem> history = {item("a", true), item("b", false)};
    prefs.quick_paste = false;
    for (const TrayMenuEntry& e : build(history).entries) {
        // Fixed commands have ids below 100 and keep their own shortcuts, such as Win+Alt+V, so
        // only the clip entries may be held to an empty accelerator.
        if (e.id >= 100) {
            EXPECT_TRUE(e.accelerator.empty()) << e.text;
        }
    }
    prefs.quick_paste = true;
    // Quick paste is on again here, so the modifiers alone must be what removes the accelerator: 4
    // is Shift with nothing beside it.
    prefs.quick_mods = 4;
    for (const TrayMenuEntry& e : build(history).entries) {
        if (e.id >= 100) {
            EXPECT_TRUE(e.accelerator.empty()) << e.text;
        }
    }
    prefs.quick_mods = 8 | 4 | 0x30;  // higher bits dropped from the text
    // Index 3 is the first clip, after Show History, a separator and the Pinned heading. Of the
    // value 0x3C only 8 (Win) and 4 (Shift) have a name in the text.
    EXPECT_EQ(build(history).entries[3].accelerator, "Win+Shift+1");
}

TEST_F(TrayMenuModel, RecordingUpdateAndMissingShortcuts) {
    // The two missing shortcuts have different effects: Show History stays enabled and just loses
    // its accelerator, while Take Screenshot is greyed.
    prefs.show_history.reset();
    prefs.screenshot.shortcut.reset();
    input.recording = true;
    input.update_ready = true;
    const auto lines = render(build({item("x", false)}));
    EXPECT_EQ(lines.front(), "1:Show History *");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2:[Take Screenshot]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3:Stop Recording\tWin+Alt+C"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "6:Restart to Update\u2026"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "4:Clear History\u2026"), lines.end());
}

// The menu offers only shortcuts that work: none that another program holds, none an earlier
// action has.
TEST_F(TrayMenuModel, ShortcutsThatDontWorkAreNotOffered) {
    // The first is V with Win+Alt, the shortcut of Show History; the second is the digit 2 with
    // the quick paste modifiers, which belongs to the second clip.
    const std::vector<Shortcut> refused{Shortcut{0x56, kModWin | kModAlt}, Shortcut{0x32, kModCtrl | kModAlt | kModShift}};
    input.refused = refused;
    // Take Screenshot comes first and keeps Win+Alt+S. Record Screen stays enabled but shows no
    // accelerator.
    prefs.recording.shortcut = Shortcut{0x53, kModWin | kModAlt};  // the screenshot's
    const auto lines = render(build({item("a", false), item("b", false), item("c", false)}));
    EXPECT_EQ(lines.front(), "1:Show History *");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2:Take Screenshot\tWin+Alt+S"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3:Record Screen"), lines.end());
    const TrayMenu menu = build({item("a", false), item("b", false), item("c", false)});
    EXPECT_EQ(menu.entries[3].accelerator, "Ctrl+Alt+Shift+1");
    // A refused digit leaves a gap and the later clips don't move up: b shows nothing and c keeps
    // 3. The digit therefore still matches the clip's place in the menu.
    EXPECT_EQ(menu.entries[4].accelerator, "");
    EXPECT_EQ(menu.entries[5].accelerator, "Ctrl+Alt+Shift+3");
}

TEST_F(TrayMenuModel, TitlesAreMenuTitles) {
    const TrayMenu menu = build({item("long", false, std::string(60, 'x')), item("amp", false, "  Tom & Jerry\n")});
    // A long title is cut to 48 characters including the ellipsis, here 47 + 1 out of 60.
    EXPECT_EQ(menu.entries[3].text, std::string(47, 'x') + "\u2026");
    // Outer white space is trimmed, but the ampersand is still single; doubling it is left to
    // menu_label.
    EXPECT_EQ(menu.entries[4].text, "Tom & Jerry");
}

// Ids from 100 index `item_ids`, so with two clips 100 and 101 resolve and 102 is already out of
// range. Ids that belong to no command, such as 0, 8 and 99, give the default action, which does
// nothing to a clip.
TEST_F(TrayMenuModel, CommandActions) {
    prefs.paste_after = false;
    const TrayMenu menu = build({item("p1", true), item("r1", false)});
    struct Row {
        std::uint32_t command;
        TrayAction action;
    };
    const Row rows[] = {
        {0, {}},
        {6, {TrayActionKind::CheckForUpdates}},
        {8, {}},
        {99, {}},
        {100, {TrayActionKind::PasteItem, "p1", false}},
        {101, {TrayActionKind::PasteItem, "r1", false}},
        {102, {}},
        {0xFFFFFFFF, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(tray_command_action(r.command, menu, input), r.action);
    }
    // The menu is not rebuilt here. The same ids now give other actions, so the update state and
    // `paste_after` count as they are when the command is looked up, not as they were when the
    // menu was built.
    input.update_ready = true;
    prefs.paste_after = true;
    EXPECT_EQ(tray_command_action(6, menu, input), TrayAction{TrayActionKind::InstallUpdate});
    EXPECT_EQ(tray_command_action(101, menu, input), (TrayAction{TrayActionKind::PasteItem, "r1", true}));
}

// In a Windows menu a single "&" marks the next letter as the access key and "&&" shows one
// ampersand, so clip text must be doubled to appear unchanged. The accelerator follows a tab and
// is not doubled.
TEST(MenuLabel, DoublesAmpersandsAndAddsAccelerator) {
    EXPECT_EQ(menu_label("Tom & Jerry"), u"Tom && Jerry");
    EXPECT_EQ(menu_label("&&"), u"&&&&");
    EXPECT_EQ(menu_label("Show History", "Win+Alt+V"), u"Show History\tWin+Alt+V");
    EXPECT_EQ(menu_label("caf\u00E9 \U0001F600", "Ctrl+&"), u"caf\u00E9 \U0001F600\tCtrl+&");
    EXPECT_EQ(menu_label(""), u"");
    const std::u16string label = menu_label("x");
    EXPECT_EQ(label.c_str()[label.size()], u'\0');
}

TEST(FillWideField, CutsToFieldAndTerminates) {
    char16_t tip[128];
    char16_t info[256];
    char16_t title[64];
    // Filling the field with a visible character first means a terminator or tail that isn't
    // written can't pass as a zero that was there by chance.
    std::fill(std::begin(tip), std::end(tip), u'?');
    // A text that is too long ends in an ellipsis, so the cut shows.
    fill_wide_field(tip, std::string(300, 'a'));
    EXPECT_EQ(std::u16string(tip), std::u16string(126, u'a') + u"\u2026");
    EXPECT_EQ(tip[127], u'\0');

    fill_wide_field(info, std::string(255, 'b'));
    EXPECT_EQ(std::u16string(info), std::u16string(255, u'b'));  // it fits: no ellipsis
    // 62 letters, the ellipsis and the terminator make up the 64 units of the field.
    fill_wide_field(title, std::string(100, 'c'));
    EXPECT_EQ(std::u16string(title), std::u16string(62, u'c') + u"\u2026");

    // A cut that would fall inside a surrogate pair leaves the whole pair out.
    std::string text(61, 'd');
    // The pair would take units 61 and 62, but 62 is needed for the ellipsis and 63 for the
    // terminator. With the pair dropped, the ellipsis moves to 61 and the terminator to 62.
    text += "\U0001F600 and more";
    fill_wide_field(title, text);
    EXPECT_EQ(std::u16string(title), std::u16string(61, u'd') + u"\u2026");
    EXPECT_EQ(title[62], u'\0');
    // One letter fewer and the pair just fits: it takes units 60 and 61, the ellipsis 62 and the
    // terminator 63.
    std::string fits(60, 'e');
    fits += "\U0001F600 and more";
    fill_wide_field(title, fits);
    EXPECT_EQ(std::u16string(title), std::u16string(60, u'e') + u"\U0001F600\u2026");

    fill_wide_field(tip, "Tavrin");
    EXPECT_EQ(std::u16string(tip), u"Tavrin");
    EXPECT_EQ(tip[6], u'\0');
    EXPECT_EQ(tip[127], u'\0');  // the old longer text is gone
    // This unit held an 'a' from the first call, so the tail is cleared too, not just closed off
    // after the six letters.
    EXPECT_EQ(tip[100], u'\0');
}

}  // namespace
}  // namespace tavrin
