// The rules behind the Settings rows: the items ladder, the choice tables, the chips, the
// conflict lines and the texts the rows show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/settings/settings_state.hpp"

namespace tavrin::gui {
namespace {

// Calls the functions behind the Settings rows directly, without drawing a page or starting an
// engine, and compares the values and texts they return. Most tests are tables of inputs with
// their expected results; the last two instead take one SettingsState through a series of shown
// and cleared errors, where each step builds on the one before. Functions that write out a
// shortcut take a key lookup as an argument. Here it is no_char, which returns the code itself as
// a character from 0x30 to 0x5A and nothing outside that range, so the expected texts don't depend
// on the keyboard layout.
std::optional<std::string> no_char(std::uint32_t vk) {
    if (vk >= 0x30 && vk <= 0x5A) return std::string(1, static_cast<char>(vk));
    return std::nullopt;
}

// Fewer goes to the nearest step below the count and More to the nearest above, also when the
// count is no step itself: 25 gives 20 and 30, 1500 gives 1000 and nothing above.
TEST(SettingsRules, ItemsLadder) {
    struct Case {
        std::uint64_t count;
        // Empty means there is no step that way, which is different from a step to 0.
        std::optional<std::uint64_t> fewer, more;
    };
    // 10 is the lowest step, so 0, 3, 7 and 10 have no fewer; 1000 is the highest, so 1000 and
    // 1500 have no more.
    const Case cases[] = {{0, {}, 10},   {3, {}, 10},    {7, {}, 10},     {10, {}, 20},   {15, 10, 20},
                          {25, 20, 30},  {50, 30, 100},  {1000, 500, {}}, {1500, 1000, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(fewer_items(c.count), c.fewer) << c.count;
        EXPECT_EQ(more_items(c.count), c.more) << c.count;
    }
}

// How many items a lower "Items to remember" removes, as the engine prunes: the unpinned items past
// the new count, wherever the pinned ones stand; pinned items are neither counted nor removed.
TEST(SettingsRules, FewerItemsQuestionCountsTheUnpinnedItemsThatGo) {
    // The history in list order: 'p' a pinned item, 'u' an unpinned one.
    const auto history = [](std::string_view shape) {
        std::vector<ClipItem> items;
        for (char c : shape) {
            ClipItem item;
            // The id is the item's position in the list, which keeps the ids distinct.
            item.id = std::to_string(items.size());
            item.pinned = c == 'p';
            items.push_back(item);
        }
        return items;
    };
    struct Case {
        std::string shape;
        // The new count asked for, and the present one, which the text names as what Cancel keeps.
        std::uint64_t to, from;
        // Empty means that nothing would go, so no question is expected.
        std::optional<std::uint64_t> removed;
        std::string instruction, content;
    };
    const std::string u19(19, 'u');
    // What goes is the unpinned items less the new count: 19 - 10 = 9, 11 - 10 = 1 with the
    // singular wording, and 12 - 10 = 2 where three pinned items stand at both ends of the list.
    const Case cases[] = {
        {u19, 10, 20, 9, "Remove the 9 oldest items from the history?",
         "Only the 10 newest items stay. This can\u2019t be undone; Cancel keeps remembering 20."},
        {std::string(11, 'u'), 10, 20, 1, "Remove the oldest item from the history?",
         "Only the 10 newest items stay. This can\u2019t be undone; Cancel keeps remembering 20."},
        {"pp" + std::string(12, 'u') + "p", 10, 25, 2, "Remove the 2 oldest items from the history?",
         "Pinned items stay, with the 10 newest others. This can\u2019t be undone; Cancel keeps remembering 25."},
        {"ppp" + std::string(10, 'u'), 10, 20, std::nullopt, "", ""},  // 13 items, but only 10 count
        {u19, 20, 30, std::nullopt, "", ""},
        {"", 10, 20, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape + " to " + std::to_string(c.to));
        const std::vector<ClipItem> items = history(c.shape);
        const std::optional<FewerItemsQuestion> q = fewer_items_question(items, c.to, c.from);
        // Stops the test on a mismatch, before either optional is read below.
        ASSERT_EQ(q.has_value(), c.removed.has_value());
        if (!q) continue;
        EXPECT_EQ(q->removed, *c.removed);
        EXPECT_EQ(q->instruction, c.instruction);
        EXPECT_EQ(q->content, c.content);
    }
}

// The stored times 0, 5, 10, 15, 30 and 60 have entries of their own. Another value shows entry 3,
// the one for 15, and not the nearest: 61 gives 3, although 60 is only one second away.
TEST(SettingsRules, DelayIndex) {
    const std::pair<std::uint32_t, std::size_t> cases[] = {{0, 0}, {5, 1}, {10, 2}, {15, 3}, {20, 3},
                                                           {30, 4}, {60, 5}, {61, 3}};
    for (auto [seconds, index] : cases) EXPECT_EQ(delay_index(seconds), index) << seconds;
    // Labels and indexes have to agree: entry 0 stands for 0 seconds and entry 5 for 60.
    EXPECT_EQ(delay_choices()[0].label, "Never");
    EXPECT_EQ(delay_choices()[5].label, "1 minute");
}

TEST(SettingsRules, LongestAndFps) {
    EXPECT_EQ(longest_index(15), 0);
    EXPECT_EQ(longest_index(300), 4);
    EXPECT_EQ(longest_index(45), 2);  // shows "1 min"
    // Only 60 selects the second entry here; 25, which isn't the same as 30, shows the first as 30
    // does.
    EXPECT_EQ(fps_index(60), 1);
    EXPECT_EQ(fps_index(25), 0);
    EXPECT_EQ(fps_index(30), 0);
}

// Flipping turns one modifier on or off and returns the new set, or nothing when the set left
// can't be used: Shift alone, or no modifier at all.
TEST(SettingsRules, QuickChips) {
    const std::uint32_t ctrl_alt_shift = kModCtrl | kModAlt | kModShift;
    EXPECT_EQ(flip_quick_mod(ctrl_alt_shift, kModCtrl), kModAlt | kModShift);
    EXPECT_EQ(flip_quick_mod(kModAlt | kModShift, kModAlt), std::nullopt);  // Shift alone
    EXPECT_EQ(flip_quick_mod(kModAlt | kModShift, kModWin), kModWin | kModAlt | kModShift);
    // Taking Win from Win leaves the empty set, which is refused.
    EXPECT_EQ(flip_quick_mod(kModWin, kModWin), std::nullopt);
    EXPECT_EQ(chip_name(kQuickChipBits[0]), "Win");
    EXPECT_EQ(chip_name(kQuickChipBits[3]), "Ctrl");
}

// The list holds one entry for each shortcut in force: the history's, the screenshot's, the
// recording's and nine for quick paste. An action without a shortcut is left out.
TEST(SettingsRules, ConflictEntries) {
    Prefs p;
    // With the screenshot's shortcut gone, the recording moves up to index 1 and the quick ones
    // start at index 2.
    p.screenshot.shortcut.reset();
    auto entries = conflict_entries(p);
    ASSERT_EQ(entries.size(), 1u + 1u + 9u);
    EXPECT_EQ(entries[0].action, ShortcutAction::show_history());
    EXPECT_EQ(entries[1].action, ShortcutAction::record());
    EXPECT_EQ(entries[2].action, ShortcutAction::quick(1));
    // 0x31 is the key code of the digit 1; the modifiers are the default quick-paste set.
    EXPECT_EQ(entries[2].shortcut, (Shortcut{0x31, kModCtrl | kModAlt | kModShift}));
    p.quick_mods = kModShift;  // only Shift: nothing quick is listed
    // The two left are the history and the recording.
    EXPECT_EQ(conflict_entries(p).size(), 2u);
    EXPECT_FALSE(quick_paste_listed(p));
    // Ctrl replaces the lone Shift, so that the switch turned off below is what keeps the quick
    // entries out.
    p.quick_mods = kModCtrl;
    p.quick_paste = false;
    EXPECT_EQ(conflict_entries(p).size(), 2u);
}

TEST(SettingsRules, QuickWarningsDropRepeatsAndKeepThree) {
    const auto q = ShortcutAction::quick;
    // X belongs to the history row and is skipped. It stands between the two A lines, which still
    // count as neighbours, so the other actions are left out before repeats are compared. D would
    // be the fourth line and is cut.
    const std::vector<ShortcutConflict> conflicts = {
        {q(1), "A"}, {ShortcutAction::show_history(), "X"}, {q(2), "A"}, {q(3), "B"}, {q(4), "C"}, {q(5), "D"}};
    EXPECT_EQ(quick_paste_warnings(conflicts), (std::vector<std::string>{"A", "B", "C"}));
    // Only neighbours are compared.
    EXPECT_EQ(quick_paste_warnings(std::vector<ShortcutConflict>{{q(1), "A"}, {q(2), "B"}, {q(3), "A"}}),
              (std::vector<std::string>{"A", "B", "A"}));
}

// Whole sentences are compared, so a change of wording in these functions has to be made here as
// well.
TEST(SettingsRules, Texts) {
    EXPECT_EQ(quick_paste_hint(kModCtrl | kModAlt | kModShift, no_char),
              "Ctrl+Alt+Shift+1 pastes the first item, Ctrl+Alt+Shift+2 the second, and so on.");
    RecordingPrefs r;
    // Without a shortcut the help tells only of dragging, clicking and the tray icon, since there
    // are no keys to name.
    r.shortcut.reset();
    EXPECT_EQ(recordings_help(r, no_char),
              "Drag over the area to record; a click records the whole screen. The tray icon stops it. Videos are "
              "H.264 MP4.");
    r.shortcut = Shortcut{'C', kModWin | kModAlt};
    // With a shortcut and the whole screen as the area, the first sentence changes and the keys
    // are named as a way to stop.
    r.area = RecordArea::Screen;
    EXPECT_EQ(recordings_help(r, no_char),
              "The shortcut records the screen under the pointer at once. Win+Alt+C again or the tray icon stops it. "
              "Videos are H.264 MP4.");
    // The version and build number are written out here, so this line has to change together with
    // the label.
    EXPECT_EQ(version_label(), "1.0.2 (202612100745) \u00b7 x64");
    EXPECT_EQ(shortcut_recorder_text(false, 0, std::nullopt, no_char), "None");
    EXPECT_EQ(shortcut_recorder_text(false, 0, Shortcut{'V', kModWin | kModAlt}, no_char), "Win+Alt+V");
    // While recording, the stored shortcut gives way to the prompt; once modifiers are held, as in
    // the next check, they are shown with an ellipsis for the key still to come.
    EXPECT_EQ(shortcut_recorder_text(true, 0, Shortcut{'V', kModWin | kModAlt}, no_char), "Press the keys\u2026");
    EXPECT_EQ(shortcut_recorder_text(true, kModCtrl | kModAlt, std::nullopt, no_char), "Ctrl+Alt+\u2026");
}

TEST(SettingsRules, ShownFolderAndLabel) {
    // A folder of blanks only counts as not set, like the empty text, and the default is shown.
    EXPECT_EQ(shown_folder("   ", "/default/Screenshots"), "/default/Screenshots");
    EXPECT_EQ(shown_folder("", "/default/Screenshots"), "/default/Screenshots");
    EXPECT_EQ(shown_folder(" D:\\Shots", "/default"), " D:\\Shots");  // kept exactly, blank included
    EXPECT_EQ(folder_label("C:\\Users\\Ann\\Pictures\\Screenshots"), "Screenshots");
    // A separator at the end is passed over, so the label is the last named part and not an empty
    // text.
    EXPECT_EQ(folder_label("C:\\Users\\Ann\\Videos\\"), "Videos");
    // A drive's root has no named part, so the whole path is the label.
    EXPECT_EQ(folder_label("C:\\"), "C:\\");
    EXPECT_EQ(folder_label("/home/ann/Shots"), "Shots");
}

// None of these folders is created here, so the answer has to come from the form of the text and
// not from the disk.
TEST(SettingsRules, OnlyAFolderPathIsOpened) {
    // A drive's folders and a network share's (which Explorer opens too).
    const char* opened[] = {"C:\\Users\\Ann\\Pictures", "d:/Shots", "\\\\server\\share", "\\\\server\\share\\Shots",
                            "//nas/Photos/2026", "\\\\server.example\\d$\\Shots"};
    for (const char* text : opened) EXPECT_TRUE(folder_to_open(text).has_value()) << text;
    // Addresses, programs, relative names, a server without a share, devices and raw paths.
    const char* refused[] = {"https://example.com/x", "shell:startup", "calc.exe", "..\\Pictures", "\\\\server",
                             "\\\\server\\", "\\\\?\\C:\\x", "\\\\.\\pipe\\x", "\\\\..\\share",
                             "\\\\server\\share:x", "C:relative", "C:\\a\\b:stream", "C:\\a\\*", "", "C:",
                             "file:///C:/x", "\\Shots"};
    for (const char* text : refused) EXPECT_FALSE(folder_to_open(text).has_value()) << text;
    EXPECT_EQ(folder_refused_text("shell:startup"),
              "\u201cshell:startup\u201d isn\u2019t the path of a folder, so it can\u2019t be opened. Choose the folder "
              "again with Change\u2026");
    // The byte 0xFF can't occur in UTF-8, so it is shown as the replacement character U+FFFD. The
    // escape ends before "y", which is no hex digit.
    EXPECT_EQ(folder_refused_text("x\xFFy"), folder_refused_text("x\uFFFDy"));  // shown as valid text
}

TEST(SettingsRules, UnsavedTextNamesTheFolderInTheSystemsWords) {
    // The system's text is kept without its "(os error 5)" ending, which would mean little to the
    // user.
    EXPECT_EQ(unsaved_text("Access denied. (os error 5)", "C:\\Data"),
              "The settings couldn\u2019t be saved in C:\\Data: Access denied. This change lasts only until the "
              "program ends.");
    // A blank reason takes the colon away with it, so the sentence ends after the folder.
    EXPECT_EQ(unsaved_text(" ", "C:\\Data"),
              "The settings couldn\u2019t be saved in C:\\Data. This change lasts only until the program ends.");
}

// Each error line belongs to a row: the same row's success takes it away, another's doesn't; the
// next opening clears it, unless it tells of a lost save, which still holds.
TEST(SettingsRules, ARowsErrorGoesWithItsSuccessOrTheNextOpening) {
    SettingsState state;
    EXPECT_TRUE(top_error_lines(state).empty());
    show_row_error(state, kSignInRow, "Windows didn't change the startup list.");
    EXPECT_TRUE(top_error_lines(state).empty());  // under its row, where the user acted
    // The key of another row: its success must leave the sign-in line standing.
    clear_row_error(state, "keep_all");
    ASSERT_TRUE(row_error(state, kSignInRow));
    EXPECT_EQ(*row_error(state, kSignInRow), "Windows didn't change the startup list.");
    clear_row_error(state, kSignInRow);
    EXPECT_FALSE(row_error(state, kSignInRow));

    show_row_error(state, kSignInRow, "Windows didn't change the startup list.");
    // An ordinary row's line doesn't outlast the opening; the unsaved line below does.
    clear_errors_on_open(state);
    EXPECT_TRUE(state.errors.empty());

    show_row_error(state, kUnsavedRow, "The settings couldn\u2019t be saved in C:\\Data.");
    EXPECT_EQ(top_error_lines(state), std::vector<std::string>{"The settings couldn\u2019t be saved in C:\\Data."});
    clear_errors_on_open(state);
    EXPECT_EQ(top_error_lines(state), std::vector<std::string>{"The settings couldn\u2019t be saved in C:\\Data."});
    // The unsaved line goes only when its own key is cleared, as after a save that worked.
    clear_row_error(state, kUnsavedRow);
    EXPECT_TRUE(state.errors.empty());
    // An error with an empty key belongs to no row, so it is listed at the top, beside the unsaved
    // line's place.
    show_row_error(state, "", "The history settings couldn't be read.");
    EXPECT_EQ(top_error_lines(state), std::vector<std::string>{"The history settings couldn't be read."});
}

// A later error never hides an earlier one still in force: a lost save's line stays beside a row's
// error, and each row keeps its own line until that row succeeds.
TEST(SettingsRules, EveryErrorInForceKeepsItsLine) {
    SettingsState state;
    const std::string unsaved = "The settings couldn\u2019t be saved in C:\\Data. This change lasts only until the "
                                "program ends.";
    show_row_error(state, kUnsavedRow, unsaved);
    show_row_error(state, kSignInRow, "Windows didn't change the startup list.");
    show_row_error(state, kScreenshotsFolderRow, "The folder can\u2019t be opened.");
    show_row_error(state, "", "The history settings couldn't be read.");
    // The top lists the two lines without an ordinary row, in the order they were shown; the
    // sign-in and folder errors reported between them stay out.
    EXPECT_EQ(top_error_lines(state), (std::vector<std::string>{unsaved, "The history settings couldn't be read."}));
    ASSERT_TRUE(row_error(state, kSignInRow));
    EXPECT_EQ(*row_error(state, kSignInRow), "Windows didn't change the startup list.");
    ASSERT_TRUE(row_error(state, kScreenshotsFolderRow));

    // A row's new error replaces only its own line.
    show_row_error(state, kSignInRow, "The startup list didn't keep the change.");
    EXPECT_EQ(*row_error(state, kSignInRow), "The startup list didn't keep the change.");
    // Four keys, four lines: the second sign-in error took the first one's place and wasn't added
    // as a fifth.
    EXPECT_EQ(state.errors.size(), 4u);
    clear_row_error(state, kScreenshotsFolderRow);
    EXPECT_FALSE(row_error(state, kScreenshotsFolderRow));
    EXPECT_TRUE(row_error(state, kSignInRow));
    // Clearing the folder's line and replacing the sign-in line leave the unsaved line first.
    EXPECT_EQ(top_error_lines(state).front(), unsaved);
}

}  // namespace
}  // namespace tavrin::gui
