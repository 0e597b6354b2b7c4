// The six sections: their rows in order, the separators and warnings between them, and the
// lines below each group.
#include <imgui.h>

#include <array>

#include "gui/settings/settings_draw.hpp"
#include "gui/update/update_status_line.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"

namespace tavrin::gui {

namespace {

// Places a note six points below the cursor, starting at the page's left edge whatever the
// cursor's x was.
void below_group(PageFrame& page, std::string_view text) {
    // Wrapped to the groups' width: the page's scroll bar stands over the window's last points.
    ImGui::SetCursorScreenPos(ImVec2(page.page_left, ImGui::GetCursorScreenPos().y + 6));
    show_note(page, page.page_left, page.page_left + page.page_width, 0, text);
}

}  // namespace

void draw_history_section(PageFrame& page) {
    // Stand-ins are shown as such, and can't be changed one by one: that would save the others as
    // the user's own without a word. The one way on keeps them all.
    const std::optional<StandInNotice> stand_in = stand_in_notice(page.state.engine);
    if (stand_in) {
        draw_setting_row(
            page, stand_in->label,
            [button = stand_in->button](PageFrame& f, RowLayout& row) { keep_stand_in_settings(f, row, button); },
            kStandInRow);
        show_row_warnings(page, {std::string(stand_in->text)});
        draw_row_separator(page);
        // Needs its EndDisabled below on the same condition. Both test the local stand_in, so the
        // pair stays balanced even if the button above changes page.state.engine during this
        // frame.
        ImGui::BeginDisabled();
    }
    draw_setting_row(page, "Items to remember", edit_max_items, "max_items");
    draw_row_separator(page);
    draw_setting_row(page, "Keep the history after a restart", toggle_keep_all, "keep_all");
    draw_row_separator(page);
    draw_setting_row(page, "Skip passwords", toggle_skip_concealed, "skip_concealed");
    if (stand_in) ImGui::EndDisabled();
    draw_row_separator(page);
    draw_setting_row(page, "Clear the history", request_clear_history);
}

// Draws the history shortcut with its conflict lines, then the quick-paste switch, whose state
// decides whether the modifier chips and their warnings follow.
void draw_shortcuts_section(PageFrame& page) {
    draw_setting_row(page, "Show the history", [](PageFrame& f, RowLayout& row) {
        edit_shortcut(f, row, kRecordShowHistory, f.prefs.show_history);
    });
    draw_row_separator(page);
    // Picks out the messages for this one action; the screenshot and recording shortcuts show
    // theirs in their own sections.
    show_row_warnings(page, with_left_without(collect_conflict_messages(page.conflicts, ShortcutAction::show_history()), page,
                                              ShortcutActionKind::ShowHistory));
    // The rows below follow the switch as it is after this frame's click.
    bool quick_on = page.prefs.quick_paste;
    draw_setting_row(page, "Paste items 1\u20139 with a shortcut", [&quick_on](PageFrame& f, RowLayout& row) {
        pref_toggle(
            f, row, "##quick-paste", f.prefs.quick_paste, [](Prefs& p, bool v) { p.quick_paste = v; },
            [&f, &quick_on](bool v) {
                // Hands the new value to the local read after the row, so the chips appear or go
                // in the frame of the click. The capture by reference needs this callback to run
                // before the section function returns.
                quick_on = v;
                // Turning quick paste on or off changes which shortcuts should be registered, so
                // they are registered again on either change.
                also_register_shortcuts(f);
            });
    });
    if (quick_on) {
        draw_row_separator(page);
        draw_setting_row(page, "Keys with the number", pick_quick_paste_mods);
        // Uses the page's prepared quick_warnings instead of collecting messages by action as the
        // other shortcut rows do.
        show_row_warnings(page, with_left_without(page.quick_warnings, page, ShortcutActionKind::Quick));
    }
}

void draw_pasting_section(PageFrame& page) {
    draw_setting_row(page, "Paste after choosing an item", [](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##paste-after", f.prefs.paste_after, [](Prefs& p, bool v) { p.paste_after = v; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Open the list", [](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 2> kOptions{"At the pointer", "Center of the screen"};
        // The option's index is cast straight to Placement and back, so the labels must stand in
        // the order of the enum's numbers.
        pref_choice(f, row, "##placement", kOptions, static_cast<int>(f.prefs.placement),
                    [](Prefs& p, int i) { p.placement = static_cast<Placement>(i); });
    });
}

// Rows read the current values through s, a reference into page.prefs, and write through the Prefs
// that the setters receive. The copy and save setters work as a pair, so neither can be changed
// alone.
void draw_screenshots_section(PageFrame& page) {
    const ScreenshotPrefs& s = page.prefs.screenshot;
    draw_setting_row(page, "Shortcut", [&s](PageFrame& f, RowLayout& row) {
        edit_shortcut(f, row, kRecordScreenshot, s.shortcut);
    });
    draw_row_separator(page);
    show_row_warnings(page, with_left_without(collect_conflict_messages(page.conflicts, ShortcutAction::screenshot()), page,
                                              ShortcutActionKind::Screenshot));
    draw_setting_row(page, "Copy to the clipboard", [&s](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##shot-copy", s.copy, [](Prefs& p, bool v) {
            p.screenshot.copy = v;
            // With Copy on and Save off, turning Copy off turns Save on in the same change. With
            // both on, Save is already true and nothing else moves.
            if (!v) p.screenshot.save = true;  // one of the two always stays on
        });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Save to a folder", [&s](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##shot-save", s.save, [](Prefs& p, bool v) {
            p.screenshot.save = v;
            // The mirror of the rule under Copy: turning off Save when it was the only one on
            // turns Copy on.
            if (!v) p.screenshot.copy = true;
        });
    });
    draw_row_separator(page);
    // The platform's function may be unset, and calling it then would fail, so an empty path
    // stands as the default. The row then shows an empty folder if none is stored. The string is a
    // local that the row's lambda refers to, so it has to outlive the draw call.
    const std::string folder =
        shown_folder(s.folder, page.platform.screenshots_folder ? page.platform.screenshots_folder() : "");
    // The last argument of edit_folder tells the two folder rows apart: true here, false for
    // recordings. The row key does the same for their error lines.
    draw_setting_row(
        page, "Folder", [&folder](PageFrame& f, RowLayout& row) { edit_folder(f, row, folder, true); },
        kScreenshotsFolderRow);
    draw_row_separator(page);
    draw_setting_row(page, "Format", [&s](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 2> kOptions{"PNG", "JPEG"};
        // The index becomes a PictureFormat by cast, so "PNG" and "JPEG" must keep the enum's
        // order.
        pref_choice(f, row, "##format", kOptions, static_cast<int>(s.format),
                    [](Prefs& p, int i) { p.screenshot.format = static_cast<PictureFormat>(i); });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Show a thumbnail afterwards", [&s](PageFrame& f, RowLayout& row) {
        const auto [changed, seconds] = choose_delay(f, row, "##shot-thumb", s.thumbnail);
        // Applied only when the choice changed, since this code runs every frame. The seconds are
        // copied into the callback, so it doesn't depend on the locals here.
        if (changed) apply_prefs(f, [seconds = seconds](Prefs& p) { p.screenshot.thumbnail = seconds; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Play a sound", [&s](PageFrame& f, RowLayout& row) {
        pref_toggle(
            f, row, "##shot-sound", s.sound, [](Prefs& p, bool v) { p.screenshot.sound = v; },
            [&f](bool v) {
                // Turning the sound on plays it once as a sample; turning it off stays silent.
                if (v) also_play_shutter_sound(f);
            });
    });
}

// Follows the same pattern as the screenshots section, with r as a reference into page.prefs. The
// dropdowns turn a stored value into an index and the chosen index back into a value, so both
// directions of each pair must agree.
void draw_recordings_section(PageFrame& page) {
    const RecordingPrefs& r = page.prefs.recording;
    draw_setting_row(page, "Shortcut", [&r](PageFrame& f, RowLayout& row) {
        edit_shortcut(f, row, kRecordRecording, r.shortcut);
    });
    draw_row_separator(page);
    show_row_warnings(page, with_left_without(collect_conflict_messages(page.conflicts, ShortcutAction::record()), page,
                                              ShortcutActionKind::Record));
    draw_setting_row(page, "Record", [&r](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 2> kOptions{"An area you drag", "The whole screen"};
        // The labels follow the numbers of RecordArea, which the index is cast to.
        pref_choice(f, row, "##area", kOptions, static_cast<int>(r.area),
                    [](Prefs& p, int i) { p.recording.area = static_cast<RecordArea>(i); });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Longest recording", [&r](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 5> kOptions{"15 s", "30 s", "1 min", "2 min", "5 min"};
        // The five labels run parallel to longest_values: picking "2 min" is index 3 and stores
        // 120. A label added without its value would index past the table.
        pref_choice(f, row, "##longest", kOptions, longest_index(r.longest),
                    [](Prefs& p, int i) { p.recording.longest = longest_values()[static_cast<std::size_t>(i)]; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Frame rate", [&r](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 2> kOptions{"30 fps", "60 fps"};
        // The reverse of fps_index: index 1 stores 60, the other stores 30.
        pref_choice(f, row, "##fps", kOptions, fps_index(r.fps),
                    [](Prefs& p, int i) { p.recording.fps = i == 1 ? 60 : 30; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Size", [&r](PageFrame& f, RowLayout& row) {
        static constexpr std::array<std::string_view, 2> kOptions{"Full", "Half"};
        // "Half" is index 1 in both directions, which is how the two labels map to a bool.
        pref_choice(f, row, "##size", kOptions, r.half ? 1 : 0, [](Prefs& p, int i) { p.recording.half = i == 1; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Show the pointer", [&r](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##pointer", r.pointer, [](Prefs& p, bool v) { p.recording.pointer = v; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Record the computer's sound", [&r](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##audio", r.audio, [](Prefs& p, bool v) { p.recording.audio = v; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Show a thumbnail afterwards", [&r](PageFrame& f, RowLayout& row) {
        // Recordings keep a thumbnail time of their own, apart from the screenshots' one, though
        // both use the same choices.
        const auto [changed, seconds] = choose_delay(f, row, "##rec-thumb", r.thumbnail);
        if (changed) apply_prefs(f, [seconds = seconds](Prefs& p) { p.recording.thumbnail = seconds; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Copy the video to the clipboard", [&r](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##rec-copy", r.copy, [](Prefs& p, bool v) { p.recording.copy = v; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Show it in File Explorer", [&r](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##reveal", r.reveal, [](Prefs& p, bool v) { p.recording.reveal = v; });
    });
    draw_row_separator(page);
    // As for screenshots, a missing platform function gives an empty default. It is asked for the
    // default on each draw, even when a folder is stored.
    const std::string folder =
        shown_folder(r.folder, page.platform.recordings_folder ? page.platform.recordings_folder() : "");
    draw_setting_row(
        page, "Folder", [&folder](PageFrame& f, RowLayout& row) { edit_folder(f, row, folder, false); },
        kRecordingsFolderRow);
}

void draw_general_section(PageFrame& page) {
    draw_setting_row(page, "Open at sign-in", toggle_open_at_sign_in, kSignInRow);
    // Drawn before the separator so that the reason stands with the sign-in row it explains.
    if (!page.state.sign_in_fixed.empty()) show_row_note(page, page.state.sign_in_fixed);
    draw_row_separator(page);
    draw_setting_row(page, "Check for updates automatically", [](PageFrame& f, RowLayout& row) {
        pref_toggle(f, row, "##check-updates", f.prefs.check_updates, [](Prefs& p, bool v) { p.check_updates = v; });
    });
    draw_row_separator(page);
    draw_setting_row(page, "Version", show_version_and_update);
}

// The lines below each group.
void draw_lines_below(PageFrame& page, int section) {
    // The numbers follow the order of the sections above, from 0 for history to 5 for general;
    // moving a section means moving its case.
    switch (section) {
        case 0:
            below_group(page,
                        "Pinned items are always kept. \u201cSkip passwords\u201d leaves out copies that password "
                        "managers mark as private. Copied files aren't kept.");
            break;
        case 1: {
            // The hint names the keys for items 1 and 2, so it appears only while quick paste is
            // listed.
            if (quick_paste_listed(page.prefs)) below_group(page, quick_paste_hint(page.prefs.quick_mods));
            // Both conditions are needed: the flag alone would leave the advice on the page after
            // the recorder had gone idle.
            if (page.state.needs_modifier && page.state.recording != kShortcutRecorderIdle) {
                // show_warning_line gets a right edge but no left one, so the cursor is set first,
                // with the same gap as below_group.
                ImGui::SetCursorScreenPos(ImVec2(page.page_left, ImGui::GetCursorScreenPos().y + 6));
                show_warning_line(page.theme, "Use Ctrl, Alt or Win with a key (F-keys and Pause work alone).",
                                  page.page_left + page.page_width);
            }
            break;
        }
        case 2:
            below_group(page,
                        "Off: choosing an item only puts it on the clipboard. Apps running as administrator can't be "
                        "pasted into; there the item is on the clipboard to paste yourself.");
            break;
        case 3:
            below_group(page,
                        "Drag over the area to take; a click takes the whole screen; Esc cancels. The clipboard always "
                        "gets a PNG.");
            break;
        // Built anew from the preferences on each draw, so the sentences follow the chosen area
        // and shortcut.
        case 4: below_group(page, recordings_help(page.prefs.recording)); break;
        case 5: {
            const UpdateStatusLine line = update_status_line(page.core);
            // An empty status draws nothing, which also avoids the gap that below_group adds.
            if (!line.text.empty()) below_group(page, line.text);
            break;
        }
        default: break;
    }
}

}  // namespace tavrin::gui
