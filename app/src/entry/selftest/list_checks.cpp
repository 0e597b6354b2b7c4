// Groups "Test data", "List rules" and "Shortcuts".
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/samples.hpp"
#include "entry/selftest/selftest.hpp"
#include "features/shell/hotkey_registration.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "features/shell/tray_menu_model.hpp"
#include "gui/list/search.hpp"
#include "platform/folders/folders.hpp"
#include "state/engine_client/item_text.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"
#include "state/shortcut/virtual_keys.hpp"

namespace tavrin {

namespace {

// True when `inner` lies inside `outer` (or is it), compared component by component.
bool path_starts_with(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Walks both paths in step and decides on text alone, so neither has to exist on disk. "C:/ab"
    // isn't inside "C:/a", since whole components are compared, not characters.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        // The end test comes first so that *i is never read past the last component; an inner path
        // that runs out early is a parent of `outer`, not inside it.
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Keeps the order in which filter_items returns its matches. The ids are copied out, so the result
// doesn't depend on the item pointers.
std::vector<std::string> filtered_ids(const std::vector<ClipItem>& items, std::string_view query) {
    std::vector<std::string> ids;
    for (const ClipItem* item : gui::filter_items(items, query)) ids.push_back(item->id);
    return ids;
}

// The shortcut recorder's answer to a key pressed with `mods` held: the chosen shortcut, if it is one.
std::optional<Shortcut> recorded(std::uint32_t mods, std::uint32_t key) {
    const ShortcutRecorderStep step = shortcut_recorder_step(mods, key, true);
    // There are two ways to be refused: the step carries no key at all, or it carries one whose
    // kind isn't Chosen. Both become nullopt here; a check that must tell them apart has to call
    // shortcut_recorder_step itself.
    if (!step.key || step.key->kind != ShortcutKeyKind::Chosen) return std::nullopt;
    return Shortcut{step.key->vk, step.key->mods};
}

// An unset shortcut fails. Otherwise the recorder must hand back the same key and the same
// modifiers; a refusal is nullopt, which never equals a set `s`.
bool accepted_as_is(const std::optional<Shortcut>& s) { return s && recorded(s->mods, s->vk) == s; }

// Modifiers must match exactly, so an entry for Win+S doesn't answer for Win+Shift+S. Note the
// argument order: modifiers first, whereas Shortcut's braces take the key first.
bool in_table(std::span<const KnownShortcut> table, std::uint32_t mods, std::uint32_t key) {
    return std::any_of(table.begin(), table.end(),
                       [&](const KnownShortcut& k) { return k.mods == mods && k.vk == key; });
}

bool in_windows_table(std::uint32_t mods, std::uint32_t key) { return in_table(windows_shortcut_table(), mods, key); }

// Picks the quick paste requests out of all hotkey requests by id alone, so ids from
// kQuickPasteFirstId upwards have to stay reserved for them. The order of hotkey_requests is kept,
// and the checks below index into it.
std::vector<HotkeyRequest> quick_requests(const Prefs& prefs) {
    std::vector<HotkeyRequest> out;
    for (const HotkeyRequest& r : hotkey_requests(prefs))
        if (r.id >= kQuickPasteFirstId) out.push_back(r);
    return out;
}

// Gives the failure detail of the conflict checks, such as [(action, "message"), (action,
// "message")], or [] when nothing was found.
std::string debug_conflicts(const std::vector<ShortcutConflict>& found) {
    std::string out = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("({}, {})", shortcut_action_debug(found[i].action), debug_quoted(found[i].message));
    }
    return out + "]";
}

// Order and number count as well as wording: an extra warning fails the check. Comparing the sizes
// first keeps found[i] in range.
bool warns_exactly(const std::vector<ShortcutConflict>& found, const std::vector<std::string_view>& texts) {
    if (found.size() != texts.size()) return false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (found[i].message != texts[i]) return false;
    return true;
}

constexpr Shortcut kWinAltV{vk::kV, kModWin | kModAlt};
// Virtual key codes of letters and digits equal their ASCII capitals and digits, so 0x53 is S and
// 0x43 below is C.
constexpr Shortcut kWinAltS{0x53, kModWin | kModAlt};
constexpr Shortcut kWinAltC{0x43, kModWin | kModAlt};

}  // namespace

void run_test_data_checks(CheckRun& run) {
    print_group_header(run, "Test data");
    const std::filesystem::path appdata = path_from_utf8(env_var("APPDATA").value_or(""));
    const std::filesystem::path real = join_path(join_path(appdata, "Tavrin"), "Clipboard Manager");
    const std::filesystem::path probe = make_test_folder("probe");
    // Fails if the probe folder is the history folder itself or anything below it; the probe's
    // path is the detail shown.
    report_check(run, "the test works in its own folder, not the real history", !path_starts_with(probe, real),
                 path_to_utf8(probe));
}

void run_list_rule_checks(CheckRun& run) {
    print_group_header(run, "List rules");
    // The values are picked so that the sort keys disagree. p2 is newer than p1 (50 against 5) but
    // has the higher pin order (200 against 100), and the unpinned items aren't listed by time.
    const std::vector<ClipItem> items{
        make_sample_item("a", "alpha", 10, false, 0, false),
        make_sample_item("b", "Beta café", 30, false, 0, false),
        make_sample_item("p2", "second pin", 50, true, 200, false),
        make_sample_item("p1", "first pin", 5, true, 100, false),
        make_sample_item("i", "", 20, false, 0, true),
    };
    std::vector<std::string> ordered;
    // By pin order p1 (100) comes before p2 (200), although p2 is newer. The rest follow by
    // falling time: b at 30, i at 20, a at 10.
    for (const ClipItem& item : order_items(items)) ordered.push_back(item.id);
    report_check(run, "pins first in pin order, then newest first",
                 ordered == std::vector<std::string>{"p1", "p2", "b", "i", "a"}, debug_text_list(ordered));
    report_check(run, "search ignores case and accents", filtered_ids(items, "CAFE") == std::vector<std::string>{"b"});
    // p2, "second pin", contains only one of the two words, so matching any single word would
    // return it too.
    report_check(run, "search needs every word", filtered_ids(items, "first pin") == std::vector<std::string>{"p1"});
    // Item i has an empty text, so the match has to come from its being an image.
    report_check(run, "images match 'image'", filtered_ids(items, "image") == std::vector<std::string>{"i"});
    // The query is two spaces, not an empty string: blanks alone must count as no words and let
    // all five items through.
    report_check(run, "empty search keeps all", filtered_ids(items, "  ").size() == 5);
    // None of the sample texts contains this word. The check has force only while make_sample_item
    // gives its items a source that does, so keep the two in step.
    report_check(run, "search ignores the source app", filtered_ids(items, "Notepad").empty());

    // Covers three things at once: leading blank lines are dropped, indentation is trimmed, and
    // "\r\n" counts as one line break, shown as a single U+23CE between the lines.
    const ClipItem blank_lines = make_sample_item("x", "\n\n  hello\r\n  world", 0, false, 0, false);
    report_check(run, "title skips blank lines", item_title(blank_lines) == "hello \u23CE world");
    const ClipItem picture = make_sample_item("i", "", 0, false, 0, true);
    report_check(run, "image title", item_title(picture) == "Image");
    std::string words;
    // 30 times five characters gives 150, well over the limit. The 48 include the closing
    // ellipsis, so 47 characters of text remain. They are counted as scalars because the ellipsis
    // takes three bytes in UTF-8.
    for (int i = 0; i < 30; ++i) words += "word ";
    const std::string menu = menu_title(make_sample_item("l", words, 0, false, 0, false));
    report_check(run, "menu titles stop at 48 characters",
                 count_scalars(menu) == 48 && menu.ends_with("\u2026"));
    report_check(run, "count labels", count_label(1, "item") == "1 item" && count_label(7, "item") == "7 items");
}

void run_shortcut_checks(CheckRun& run) {
    print_group_header(run, "Shortcuts");
    const Prefs defaults;
    // Raw numbers are used on purpose of the check: 0x56 is V, and 9 is Win (8) plus Alt (1). 15
    // in the next check sets all four modifier bits.
    report_check(run, "default history shortcut reads Win+Alt+V", shortcut_text(0x56, 9) == "Win+Alt+V");
    report_check(run, "modifier order is Win, Ctrl, Alt, Shift", modifier_names(15) == "Win+Ctrl+Alt+Shift");
    // Each default goes through the recorder, so a default that the user couldn't record again by
    // hand fails here.
    report_check(run, "defaults are usable",
                 accepted_as_is(defaults.show_history) && accepted_as_is(defaults.screenshot.shortcut) &&
                     accepted_as_is(defaults.recording.shortcut));
    report_check(run, "shift alone isn't usable", !recorded(kModShift, vk::kA) && !recorded(kModShift, vk::kV));
    report_check(run, "a function key alone is usable",
                 recorded(0, vk::kF5) == Shortcut{vk::kF5, 0} && key_name(vk::kF5) == fmt::format("F{}", 5));
    report_check(run, "named keys",
                 key_name(vk::kSpace) == "Space" && key_name(vk::kSnapshot) == "PrtScn" &&
                     key_name(vk::kReturn) == "Enter");

    const std::vector<HotkeyRequest> quick = quick_requests(defaults);
    // The empty test must come first, because front() on an empty vector is undefined.
    report_check(run, "quick paste 1 is the 1 key",
                 !quick.empty() && quick.front().id == kQuickPasteFirstId && quick.front().shortcut.vk == 0x31);
    bool needs_modifier = true;
    // Four modifier bits give 16 combinations. Requests must exist exactly when Ctrl, Alt or Win
    // is among them, so only no modifier and Shift alone may give an empty list.
    for (std::uint32_t mods = 0; mods < 16; ++mods) {
        Prefs prefs;
        prefs.quick_mods = mods;
        const bool wanted = (mods & (kModCtrl | kModAlt | kModWin)) != 0;
        // The failure is emptiness equal to `wanted`: with Shift alone `wanted` is false and the
        // list must be empty, with Ctrl+Shift it is true and the list must not be.
        if (quick_requests(prefs).empty() == wanted) needs_modifier = false;
    }
    report_check(run, "quick paste needs Ctrl, Alt or Win", needs_modifier);
    bool stops_at_9 = quick.size() == 9 && quick_paste_accelerator(defaults, 10).empty() &&
                      !quick_paste_accelerator(defaults, 9).empty();
    // Ids and keys must rise together without gaps: index 0 is the first id with 0x31 (the 1 key),
    // index 8 the first id plus 8 with 0x39 (the 9 key).
    for (std::size_t i = 0; i < quick.size(); ++i)
        if (quick[i].id != kQuickPasteFirstId + static_cast<int>(i) || quick[i].shortcut.vk != 0x31 + i)
            stops_at_9 = false;
    report_check(run, "quick paste stops at 9", stops_at_9);
    bool modifiers_refused = true;
    for (std::uint32_t key : {vk::kShift, vk::kLShift, vk::kRShift, vk::kControl, vk::kLControl, vk::kRControl,
                              vk::kMenu, vk::kLMenu, vk::kRMenu, vk::kLWin, vk::kRWin}) {
        // Ctrl+Alt is held so that a refusal can't be put down to missing modifiers. The step is
        // called directly because recorded() would also return nullopt for a key that was reported
        // but not chosen.
        if (shortcut_recorder_step(kModCtrl | kModAlt, key, true).key) modifiers_refused = false;
    }
    report_check(run, "modifier keys aren't main keys", modifiers_refused);

    Prefs written;
    // Set explicitly, so the round trip doesn't depend on the default. It is compared below with
    // the raw {0x56, 9}, which also pins the numeric values of the constants.
    written.show_history = kWinAltV;
    const json::Value written_value = preferences_to_value(written);
    const json::Value* member = written_value.find("show_history");
    // Goes through JSON text rather than handing over the value, so writing and parsing are both
    // exercised. The pointer is null if the member wasn't written.
    const auto read_back = deserialize_shortcut(member ? json::write_compact(*member) : std::string());
    report_check(run, "shortcut round-trips", read_back && *read_back == Shortcut{0x56, 9});

    report_check(run, "Win+V is a Windows shortcut", in_windows_table(kModWin, vk::kV));
    // A note has no shortcut name and no full stop; the conflict messages further down put "Win+V"
    // in front of the same words and end the sentence.
    const std::string note = shortcut_note(Shortcut{vk::kV, kModWin}).value_or("");
    report_check(run, "Win+V's note", note == "is a Windows shortcut (clipboard history)", note);
    report_check(run, "Win+Shift+S is the Snipping Tool", in_windows_table(kModWin | kModShift, 0x53));
    report_check(run, "Win+Alt+R is Game Bar recording", in_windows_table(kModWin | kModAlt, 0x52));
    report_check(run, "Win+G is the Game Bar", in_windows_table(kModWin, 0x47));
    report_check(run, "PrtScn is a Windows shortcut", in_windows_table(0, vk::kSnapshot));
    report_check(run, "Alt+Tab is a Windows shortcut", in_windows_table(kModAlt, vk::kTab));
    report_check(run, "Win+3 is the taskbar's",
                 shortcut_note(Shortcut{0x33, kModWin}) == "is a Windows shortcut (the taskbar's apps)");
    // Ctrl+C must be missing from the Windows table and still have a note, so shortcut_note has to
    // look beyond that table.
    const std::string copy_note = shortcut_note(Shortcut{0x43, kModCtrl}).value_or("");
    report_check(run, "Ctrl+C is Copy in most apps",
                 !in_windows_table(kModCtrl, 0x43) && copy_note == "is Copy in most apps", copy_note);
    report_check(run, "Ctrl+V, Ctrl+X, Ctrl+Z are taken by apps",
                 !in_windows_table(kModCtrl, 0x56) && !in_windows_table(kModCtrl, 0x58) &&
                     !in_windows_table(kModCtrl, 0x5A));
    // Twelve shortcuts: three with Win+Alt and the digits 1 to 9 (0x30 + n) with Ctrl+Alt+Shift.
    // They are written out here, not read from Prefs, so a changed default must be changed here as
    // well.
    std::vector<Shortcut> ours{kWinAltV, kWinAltS, kWinAltC};
    for (std::uint32_t n = 1; n <= 9; ++n) ours.push_back({0x30 + n, kModCtrl | kModAlt | kModShift});
    const bool all_free = std::none_of(ours.begin(), ours.end(), [](const Shortcut& s) {
        return in_windows_table(s.mods, s.vk) || in_table(common_app_shortcut_table(), s.mods, s.vk);
    });
    report_check(run, "the defaults are free of Windows' and apps' shortcuts", all_free);

    // Each entry is warned about the other one, in entry order: the history entry's message names
    // the screenshot action and the reverse. The empty second argument means that no shortcut was
    // refused by the system.
    const std::array<ShortcutConflictEntry, 2> same{{{ShortcutAction::show_history(), kWinAltS},
                                                     {ShortcutAction::screenshot(), kWinAltS}}};
    const auto twice = shortcut_conflicts(same, {});
    report_check(run, "the same shortcut on two actions",
                 warns_exactly(twice, {"Win+Alt+S is already used for Take screenshot.",
                                       "Win+Alt+S is already used for Show history."}),
                 debug_conflicts(twice));
    const Shortcut win_v{vk::kV, kModWin};
    const std::array<ShortcutConflictEntry, 1> windows_one{{{ShortcutAction::show_history(), win_v}}};
    // Win+V is both in the Windows table and in the refused list here. Exactly one message may
    // come back, the one that names the Windows feature.
    const auto windows_wins = shortcut_conflicts(windows_one, std::span(&win_v, 1));
    report_check(run, "a Windows shortcut wins over 'another app'",
                 warns_exactly(windows_wins, {"Win+V is a Windows shortcut (clipboard history)."}),
                 debug_conflicts(windows_wins));
    const Shortcut ctrl_alt_k{0x4B, kModCtrl | kModAlt};
    const std::array<ShortcutConflictEntry, 1> refused_one{{{ShortcutAction::record(), ctrl_alt_k}}};
    // Ctrl+Alt+K (0x4B) is reported only through the refused list, so the message can't say more
    // than that another app uses it.
    const auto refused = shortcut_conflicts(refused_one, std::span(&ctrl_alt_k, 1));
    report_check(run, "RegisterHotKey refused it", warns_exactly(refused, {"Ctrl+Alt+K is used by another app."}),
                 debug_conflicts(refused));
    const std::array<ShortcutConflictEntry, 1> free_one{{{ShortcutAction::record(), kWinAltC}}};
    report_check(run, "no warning for a free shortcut", shortcut_conflicts(free_one, {}).empty());
    const std::array<ShortcutConflictEntry, 1> tab_one{{{ShortcutAction::quick(1), Shortcut{0x31, kModCtrl}}}};
    report_check(run, "Ctrl+1 is Go to tab in most apps",
                 warns_exactly(shortcut_conflicts(tab_one, {}), {"Ctrl+1 is Go to tab in most apps."}));
}

}  // namespace tavrin
