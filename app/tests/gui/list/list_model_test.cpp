// The list's rules apart from drawing: bindings, headings, badges, texts and the item menu.
#include <gtest/gtest.h>

#include <imgui.h>

#include "gui/list/list_model.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

ClipItem item(std::string id, bool pinned = false, std::string kind = "text", bool rich = false) {
    ClipItem i;
    i.id = std::move(id);
    i.kind = std::move(kind);
    i.preview = i.id;
    i.pinned = pinned;
    i.rich = rich;
    return i;
}

// The outcome in a compact form: "sel=N scroll clear taken=[..] action".
std::string render(const KeyOutcome& o) {
    std::string s;
    if (o.select) s += "sel=" + std::to_string(*o.select) + " ";
    if (o.scroll_to_selected) s += "scroll ";
    if (o.clear_query) s += "clear ";
    s += "taken=[";
    for (int vk : o.taken) s += std::to_string(vk) + ",";
    s += "]";
    if (o.action) {
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, list_action::Choose>) {
                    s += " choose:" + a.id + (a.plain ? ":plain" : "") + (a.paste ? ":paste" : "");
                } else if constexpr (std::is_same_v<A, list_action::Pin>) {
                    s += " pin:" + a.id + (a.pinned ? ":on" : ":off");
                } else if constexpr (std::is_same_v<A, list_action::Delete>) {
                    s += " delete:" + a.id;
                } else if constexpr (std::is_same_v<A, list_action::Dismiss>) {
                    s += " dismiss";
                } else {
                    s += " settings";
                }
            },
            *o.action);
    }
    return s;
}

TEST(ListKeys, Bindings) {
    const ClipItem a = item("a"), b = item("b", true), c = item("c");
    const std::vector<const ClipItem*> three{&a, &b, &c};
    struct Case {
        const char* name;
        KeyFrame keys;
        std::size_t visible;
        std::optional<std::size_t> selected;
        bool query_empty;
        bool paste_after;
        const char* expected;
    };
    const Case cases[] = {
        {"down", {false, false, false, {kVkDown}}, 3, 0, true, true, "sel=1 scroll taken=[40,]"},
        {"down on last", {false, false, false, {kVkDown}}, 3, 2, true, true, "sel=2 scroll taken=[40,]"},
        {"shift+down moves", {false, false, true, {kVkDown}}, 3, 0, true, true, "sel=1 scroll taken=[40,]"},
        {"up on first", {false, false, false, {kVkUp}}, 3, 0, true, true, "sel=0 scroll taken=[38,]"},
        {"down and up: up wins", {false, false, false, {kVkDown, kVkUp}}, 3, 1, true, true, "sel=0 scroll taken=[40,38,]"},
        {"ctrl+end", {true, false, false, {kVkEnd}}, 3, 0, true, true, "sel=2 scroll taken=[35,]"},
        {"end alone stays for the field", {false, false, false, {kVkEnd}}, 3, 0, true, true, "taken=[]"},
        {"enter pastes", {false, false, false, {kVkReturn}}, 3, 1, true, true, "taken=[13,] choose:b:paste"},
        {"enter copies", {false, false, false, {kVkReturn}}, 3, 1, true, false, "taken=[13,] choose:b"},
        {"alt+enter plain", {false, true, false, {kVkReturn}}, 3, 0, true, false, "taken=[13,] choose:a:plain:paste"},
        {"alt+shift+enter plain", {false, true, true, {kVkReturn}}, 3, 0, true, true, "taken=[13,] choose:a:plain:paste"},
        {"shift+enter copy only", {false, false, true, {kVkReturn}}, 3, 0, true, true, "taken=[13,] choose:a"},
        {"enter with nothing visible", {false, false, false, {kVkReturn}}, 0, std::nullopt, true, true, "taken=[]"},
        {"enter then down: old selection", {false, false, false, {kVkDown, kVkReturn}}, 3, 0, true, true,
         "sel=1 scroll taken=[40,13,] choose:a:paste"},
        {"ctrl+p unpins", {true, false, false, {'P'}}, 3, 1, true, true, "taken=[80,] pin:b:off"},
        {"enter before ctrl+p", {true, false, false, {kVkReturn, 'P'}}, 3, 0, true, true, "taken=[80,] pin:a:on"},
        {"ctrl+delete", {true, false, false, {kVkDelete}}, 3, 2, true, true, "taken=[46,] delete:c"},
        {"ctrl+5 of three: taken, nothing", {true, false, false, {'5'}}, 3, 0, true, true, "taken=[53,]"},
        {"ctrl+3", {true, false, false, {'3'}}, 3, 0, true, true, "taken=[51,] choose:c:paste"},
        {"esc with query", {false, false, false, {kVkEscape}}, 3, 0, false, true, "clear taken=[27,]"},
        {"esc without query", {false, false, false, {kVkEscape}}, 3, 0, true, true, "taken=[27,] dismiss"},
        {"ctrl+comma", {true, false, false, {kVkOemComma}}, 0, std::nullopt, true, true, "taken=[188,] settings"},
    };
    for (const Case& c : cases) {
        const std::span<const ClipItem* const> visible(three.data(), c.visible);
        EXPECT_EQ(render(list_keys(c.keys, visible, c.selected, c.query_empty, c.paste_after)), c.expected) << c.name;
    }
}

TEST(ListKeys, MenuKeys) {
    const KeyFrame down{false, false, false, {kVkDown}};
    EXPECT_EQ(menu_keys(down, -1, 4).highlight, 0);
    EXPECT_EQ(menu_keys(down, 3, 4).highlight, 0);
    EXPECT_EQ(menu_keys(KeyFrame{false, false, false, {kVkUp}}, 0, 4).highlight, 3);
    const MenuKeyOutcome esc = menu_keys(KeyFrame{false, false, false, {kVkEscape}}, 1, 4);
    EXPECT_TRUE(esc.close);
    EXPECT_EQ(esc.taken, std::vector<int>{kVkEscape});
    EXPECT_TRUE(menu_keys(KeyFrame{false, false, false, {kVkReturn}}, 2, 4).pick);
    EXPECT_FALSE(menu_keys(KeyFrame{false, false, false, {kVkReturn}}, -1, 4).pick);
}

TEST(ListModel, HeadingsAndBadges) {
    const ClipItem p1 = item("p1", true), p2 = item("p2", true), r1 = item("r1"), r2 = item("r2");
    auto render_headings = [](std::vector<const ClipItem*> v, std::string_view query) {
        std::string s;
        for (Heading h : row_headings(v, query)) s += h == Heading::Pinned ? 'P' : h == Heading::Recent ? 'R' : '.';
        return s;
    };
    EXPECT_EQ(render_headings({&p1, &p2, &r1, &r2}, ""), "P.R.");
    EXPECT_EQ(render_headings({&p1, &p2, &r1, &r2}, "   "), "P.R.");
    EXPECT_EQ(render_headings({&p1, &p2}, ""), "P.");
    EXPECT_EQ(render_headings({&r1, &r2}, ""), "..");
    EXPECT_EQ(render_headings({&p1, &r1}, "p"), "..");
    EXPECT_EQ(badge_text(0, true), "1");
    EXPECT_EQ(badge_text(8, true), "9");
    EXPECT_EQ(badge_text(9, true), "");
    EXPECT_EQ(badge_text(0, false), "");
}

TEST(ListModel, FooterAndHints) {
    ListState s;
    s.items = {item("a"), item("b"), item("c")};
    EXPECT_EQ(footer_text(s, 3).text, "3 items");
    s.query = "  ";
    EXPECT_EQ(footer_text(s, 3).text, "3 items");
    s.query = "a";
    EXPECT_EQ(footer_text(s, 1).text, "1 of 3");
    s.error = "The history can't do that";
    EXPECT_TRUE(footer_text(s, 1).is_error);
    EXPECT_EQ(footer_text(s, 1).text, "The history can't do that");
    EXPECT_EQ(footer_text(ListState{}, 0).text, "0 items");
    EXPECT_EQ(key_hint(true), "Enter paste  \u00b7  Alt+Enter plain  \u00b7  Ctrl+P pin");
    EXPECT_EQ(key_hint(false), "Enter copy  \u00b7  Ctrl+P pin  \u00b7  Ctrl+Del delete");
    EXPECT_EQ(empty_state(true).title, "Nothing copied yet");
    EXPECT_EQ(empty_state(false).line, "Try other words.");
}

// While recording is paused the line says so first, whatever else it holds, and an empty list
// doesn't promise that copies show up.
TEST(ListModel, APauseStandsFirstOnTheLineAndInTheEmptyList) {
    ListState s;
    s.items = {item("a")};
    s.paused = true;
    EXPECT_TRUE(footer_text(s, 1).is_error);
    EXPECT_EQ(footer_text(s, 1).text, kPausedLine);
    s.standing = {"Another app holds Win+Alt+V (Show history), so it does nothing here: choose another in Settings."};
    EXPECT_EQ(footer_text(s, 1).text, std::string(kPausedLine) + "\n" + s.standing[0]);
    EXPECT_EQ(empty_state(true, true).title, "Recording is paused");
    EXPECT_EQ(empty_state(true, true).line, "Copies aren't recorded until you resume.");
    EXPECT_EQ(empty_state(false, true).title, "No matches");
    EXPECT_EQ(empty_state(true, false).line, "What you copy shows up here.");
}

// The engine's note of why the settings stand in says the pause with what happened: while it is on
// the line, the line says the pause once; after it, the pause sentence stays.
TEST(ListModel, TheNoteOfTheStandInSettingsSaysThePauseOnce) {
    ListState s;
    s.items = {item("a")};
    s.paused = true;
    ListEvents pending;
    const std::string note = "Nothing is recorded until you choose Resume Recording on the history list. settings.json "
                             "was damaged and is kept as settings.damaged.json in C:\\Data; meanwhile stand-in "
                             "settings keep all your items and skip passwords.";
    take_list_event(s, pending, ui_event::Error{note, {}, true});
    EXPECT_EQ(footer_text(s, 1).text, note);
    take_list_event(s, pending, ui_event::Error{"A copied text was left out: texts over 8 MiB aren't recorded", {}});
    EXPECT_EQ(footer_text(s, 1).text, note + "\nA copied text was left out: texts over 8 MiB aren't recorded");
    // Gone from the line (seen, or taken away): the pause sentence says it from then on.
    take_list_event(s, pending, ui_event::Error{"", {}});
    EXPECT_EQ(footer_text(s, 1).text, kPausedLine);
    // Not paused (a folder stood in its place): the note alone.
    s.paused = false;
    take_list_event(s, pending, ui_event::Error{note, {}, true});
    EXPECT_EQ(footer_text(s, 1).text, note);
}

// A report said twice is one line, at the end.
TEST(ListModel, AReportSaidAgainIsOneLine) {
    ListState s;
    report_error(s, "The history files were damaged.");
    report_problem(s, "save", "A copy couldn't be saved: the disk is full.");
    report_error(s, "The history files were damaged.");
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_EQ(s.problems[0].lasting, "save");
    EXPECT_EQ(s.problems[1].text, "The history files were damaged.");
}

TEST(ListModel, ItemMenuEntries) {
    auto render_menu = [](const ClipItem& i, bool paste_after) {
        std::string s;
        for (const MenuEntry& e : item_menu_entries(i, paste_after)) {
            s += e.enabled ? std::string(e.label) : "[" + std::string(e.label) + "]";
            s += "|";
        }
        return s;
    };
    EXPECT_EQ(render_menu(item("t"), true), "Paste|[Paste as Plain Text]|Copy Only|Pin|Delete|");
    EXPECT_EQ(render_menu(item("t", true, "text", true), false), "Copy|Paste as Plain Text|Unpin|Delete|");
    EXPECT_EQ(render_menu(item("i", false, "image"), true), "Paste|Copy Only|Pin|Delete|");
    EXPECT_EQ(menu_separator_after(item_menu_entries(item("t"), true)), 3u);
}

TEST(KeyTaking, HidesThePressForTheFrameOnlyAndKeepsAHeldKeyHeld) {
    testing::Gui gui;
    ImGuiIO& io = gui.io();
    io.KeysDown[kVkDown] = true;
    ImGui::NewFrame();
    EXPECT_TRUE(key_pressed(kVkDown));
    take_key(kVkDown);
    EXPECT_FALSE(key_pressed(kVkDown));
    ImGui::EndFrame();
    restore_taken_keys();
    ImGui::NewFrame();
    EXPECT_FALSE(key_pressed(kVkDown)) << "a held key must not look freshly pressed again";
    EXPECT_GT(io.KeysDownDuration[kVkDown], 0.0f);
    ImGui::EndFrame();
}

}  // namespace
}  // namespace tavrin::gui
