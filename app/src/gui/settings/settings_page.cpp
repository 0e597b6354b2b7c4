/*
 * Draws the Settings view anew on each frame and gives back at most one SettingsAction, which the
 * caller carries out. draw_settings_view lays out the header and the scroll area; inside it
 * draw_settings_page builds a PageFrame from the current preferences and passes it by reference
 * through the section drawers to the rows, which leave their request in its `chosen`.
 * SettingsState outlives the frame: it holds the engine settings, the errors under the rows and
 * the list of rows drawn. refresh_settings_state loads the engine settings and the sign-in state
 * apart from the drawing, so no frame makes that request here.
 */
#include "gui/settings/settings_page.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "base/text.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "gui/settings/settings_draw.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/tooltips.hpp"
#include "platform/folders/folders.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin::gui {

namespace {

constexpr char32_t kGlyphWarning = 0xE7BA;
constexpr Rgba kGroupFillLight{0xff, 0xff, 0xff, 0xff};
constexpr Rgba kGroupFillDark{0x34, 0x34, 0x34, 0xff};

// Moves the cursor without submitting an item. ImGui counts space into the content size only
// through an item, so room that must be scrollable needs a Dummy after it.
void vertical_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

// The heading, the framed group with the drawer's rows, then the lines below it.
void draw_section(PageFrame& page, int index, const char* name, void (*drawer)(PageFrame&)) {
    const Palette& p = *page.theme.palette;
    vertical_space(8);
    ImFont* heading = semibold_font(page.theme.fonts, 14);
    ImGui::PushFont(heading);
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(p.text));
    text_unformatted(name);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    vertical_space(4);

    // The name scopes the widget ids, so rows with the same label in two sections don't share an
    // id. The scope also covers the lines drawn below the group.
    ImGui::PushID(name);
    page.section = name;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 top(page.page_left, ImGui::GetCursorScreenPos().y);
    const float width = page.page_width;
    // Rows, separators and notes all take their edges from these two values: a page at x 100 and
    // 600 wide gives content from 116 to 684.
    page.content_left = top.x + 16;
    page.content_right = top.x + width - 16;
    // The group's height is known only once its rows are laid out, yet its fill belongs behind
    // them. The rows go to channel 1, the frame afterwards to channel 0, and the merge puts 0
    // underneath. A drawer must not split this same draw list again, since ImGui doesn't nest
    // splits.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(page.content_left, top.y + 4));
    // After each item ImGui returns x to the indent, so setting the cursor alone would hold for
    // the first item only.
    ImGui::Indent(16);
    drawer(page);
    ImGui::Unindent(16);
    // The same 4 points as above the first row. A group at y 200 with a single row has it from 204
    // to 248 and ends at 252.
    const float bottom = ImGui::GetCursorScreenPos().y + 4;
    draw->ChannelsSetCurrent(0);
    const ImVec2 min(top.x, top.y), max(top.x + width, bottom);
    draw->AddRectFilled(min, max, im_col(p.dark ? kGroupFillDark : kGroupFillLight), 8.0f);
    draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), im_col(p.border), 8.0f, 0,
                  1.0f);
    draw->ChannelsMerge();
    // The drawer may leave the cursor anywhere inside the group. The empty item makes ImGui count
    // the group's full width and bottom edge.
    ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
    ImGui::Dummy(ImVec2(width, 0));
    draw_lines_below(page, index);
    ImGui::PopID();
}

// The page inside the scroll area; answers what its rows asked.
std::optional<SettingsAction> draw_settings_page(const Theme& theme, const Core& core, SettingsState& state,
                                                 const SettingsPlatform& platform) {
    // The floor keeps the width positive in a tiny window: 500 available gives 496, but 30 gives
    // 64.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 4, 64.0f);
    // The scroll bar is decided from the last frame's content: a page that changed its width
    // needs one more frame to settle, also when no input comes to ask for it.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID width_id = ImGui::GetID("##page-width");
    // The stored default of -1 never equals a width of at least 64, so the first frame asks for a
    // second one too.
    if (storage->GetFloat(width_id, -1.0f) != width) {
        storage->SetFloat(width_id, width);
        ask_repaint_after(0);
    }
    ImGui::PushItemWidth(width);
    // draw_setting_row appends to this list, so without the clearing it would grow on every frame.
    state.drawn_rows.clear();
    // The values follow the field order of PageFrame, so a field added there needs its place here.
    // `prefs` is a copy: the whole frame shows one state of the preferences, whatever its rows ask
    // for.
    PageFrame page{core, state, platform, theme, current_prefs(core), {}, {}, 0, 0, "", 0, 0, {}, std::nullopt};
    const std::vector<Shortcut> refused = core.refused.get();
    // Built from the frame's own copy, so the warnings match the shortcuts on screen. The
    // quick-paste warnings are derived from page.conflicts, which must therefore be filled first.
    const std::vector<ShortcutConflictEntry> entries = conflict_entries(page.prefs);
    page.conflicts = shortcut_conflicts(entries, refused);
    page.quick_warnings = quick_paste_warnings(page.conflicts);
    page.left_without = shortcuts_left_without(entries);

    const float left = ImGui::GetCursorScreenPos().x;
    page.page_left = left;
    page.page_width = width;
    // The page keeps to its width: everything below lays out inside [left, left + width].
    ImGui::PushClipRect(ImVec2(left - 1, -1e6f), ImVec2(left + width + 1, 1e6f), true);
    // The group takes the present x as its line start, and the sections' indent of 16 counts from
    // there.
    ImGui::BeginGroup();
    for (const std::string& line : top_error_lines(state)) show_warning_line(theme, line, left + width);
    struct Section {
        const char* name;
        void (*drawer)(PageFrame&);
    };
    // The position in this table is also the index given to draw_lines_below, so moving or
    // inserting a section shifts which help lines stand under which group.
    const Section sections[] = {{"History", draw_history_section},         {"Shortcuts", draw_shortcuts_section},
                                {"Pasting", draw_pasting_section},         {"Screenshots", draw_screenshots_section},
                                {"Screen Recordings", draw_recordings_section}, {"General", draw_general_section}};
    int index = 0;
    for (const Section& s : sections) {
        ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
        draw_section(page, index++, s.name, s.drawer);
    }
    vertical_space(16);
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::EndGroup();
    ImGui::PopClipRect();
    ImGui::PopItemWidth();
    // `chosen` may hold a std::function, so it is moved out of the dying frame instead of copied.
    return std::move(page.chosen);
}

}  // namespace

void refresh_settings_state(SettingsState& state, Core& core, const SettingsPlatform& platform) {
    // Has to come before the read below, or it could wipe the error which that read reports.
    clear_errors_on_open(state);
    auto reply = engine_request(core.engine, "settings.get", json::Value::object());
    // A failed request and a reply that can't be read end up in the same Result, so one branch
    // reports both. On failure state.engine keeps its earlier values.
    Result<EngineSettings, std::string> read =
        reply ? engine_settings_from_value(std::move(reply).value())
              : Result<EngineSettings, std::string>(err(std::move(reply).error()));
    if (read) {
        state.engine = *read;
    } else {
        show_row_error(state, "", read.error());
    }
    // The switch shows what Windows starts. Snapshot pictures show a page as the user has it.
    state.sign_in_fixed.clear();
    if (core.snapshot) {
        state.sign_in = true;
    } else {
        // A table without this call counts as off; calling an empty std::function would throw.
        state.sign_in = platform.sign_in_is_set ? platform.sign_in_is_set() : false;
        // A copy on a data folder of its own leaves the startup list to the usual copy.
        if (data_dir_overridden()) state.sign_in_fixed = std::string(kSignInFixedText);
    }
    state.needs_modifier = false;
}

std::optional<SettingsAction> draw_settings_view(SettingsState& state, const SettingsInput& input) {
    const Theme& theme = input.theme;
    const Core& core = input.core;
    const SettingsPlatform& platform = input.platform;
    std::optional<SettingsAction> action;
    const FocusFrame focus_frame(theme, kFocusSettings);
    const Palette& p = *theme.palette;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 full = ImGui::GetContentRegionAvail();
    const bool close = draw_page_header(theme, "Settings");
    // The header is taken to be 44 points high. The scroll area starts 4 points lower and is inset
    // by 20 at each side: a view of 800 by 600 leaves it 760 by 552.
    const ImVec2 below(origin.x, origin.y + 44);
    ImGui::GetWindowDrawList()->AddRectFilled(below, ImVec2(origin.x + full.x, origin.y + full.y), im_col(p.header_bg));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 20, origin.y + 48));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("##settings-scroll", ImVec2(std::max(full.x - 40, 64.0f), std::max(full.y - 48, 64.0f)), false,
                      ImGuiWindowFlags_NoBackground);
    // With no vertical spacing, rows of 44 points stack without gaps and every distance comes from
    // explicit numbers. The 8 across is what the rows and warning lines read back as
    // ItemSpacing.x. It is pushed and popped inside the child, as ImGui wants its style stack
    // balanced per window.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    action = draw_settings_page(theme, core, state, platform);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Esc is looked at, not taken: while recording, the shell's hook has the keys anyway. An open
    // dropdown list takes it first.
    if (ImGui::IsKeyPressed(kVkEscape, false) && state.recording == kShortcutRecorderIdle) {
        // The first press closes the whole popup stack and only the next one leaves the page. Key
        // repeat is off, so holding Esc doesn't do both.
        if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
            ImGui::ClosePopupToLevel(0, true);
        } else {
            action = settings_action::Dismiss{};
        }
    }
    // Comes last, so the close button, like Esc above, replaces whatever a row asked in this
    // frame.
    if (close) action = settings_action::Dismiss{};
    return action;
}

void show_warning_line(const Theme& theme, std::string_view text, float right) {
    const Palette& p = *theme.palette;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (right <= 0) right = at.x + ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImFont* icons = icon_font(theme.fonts, 12);
    const std::string glyph = glyph_utf8(kGlyphWarning);
    const ImVec2 glyph_size = measure_text(icons, 12, glyph);
    paint_text(draw, icons, 12, ImVec2(at.x + 2, at.y), im_col(p.warning), glyph);
    // With a glyph 12 wide, a spacing of 8 and a line from 116 to 684, the text starts at 138 and
    // wraps at 546.
    const float text_x = at.x + 2 + glyph_size.x + ImGui::GetStyle().ItemSpacing.x;
    ImFont* font = text_font(theme.fonts, 12);
    const float wrap = std::max(right - text_x, 1.0f);
    const ImVec2 size = measure_wrapped_text(font, 12, text, wrap);
    paint_wrapped_text(draw, font, 12, ImVec2(text_x, at.y), im_col(p.warning), text, wrap);
    const float height = std::max(size.y, glyph_size.y);
    // An error is read where it stands: a tooltip of the row above must not hide it.
    keep_clear_of_tooltips(at, ImVec2(text_x + size.x, at.y + height));
    // Painting into the draw list doesn't move the cursor, so this item reserves the room. The
    // taller of glyph and text counts, which keeps an empty message one glyph high.
    ImGui::Dummy(ImVec2(std::max(right - at.x, 1.0f), height));
    vertical_space(6);
    ImGui::SetCursorScreenPos(ImVec2(at.x, ImGui::GetCursorScreenPos().y));
}

void draw_setting_row(PageFrame& page, std::string_view label, const RowControl& control, std::string_view error_row) {
    const ImVec2 top(page.content_left, ImGui::GetCursorScreenPos().y);
    const float width = std::max(page.content_right - page.content_left, 1.0f);
    const float centre = top.y + 22;
    // Controls may use the same id in different rows because the label scopes it; two rows of one
    // section therefore need different labels.
    ImGui::PushID(label.data(), label.data() + label.size());
    ImFont* font = text_font(page.theme.fonts, 14);
    const ImVec2 label_size = measure_text(font, 14, label);
    paint_text(ImGui::GetWindowDrawList(), font, 14, ImVec2(top.x, centre - label_size.y * 0.5f),
               im_col(page.theme.palette->text), label);
    // The control may use what lies between the label's end plus one spacing and the right edge of
    // the content.
    RowLayout row(top.x + label_size.x + ImGui::GetStyle().ItemSpacing.x, top.x + width, centre,
                  ImGui::GetStyle().ItemSpacing.x);
    control(page, row);
    page.state.drawn_rows.push_back(
        DrawnRow{page.section, std::string(label), top.x, top.y, top.x + width, top.y + 44});
    // Wherever the control left the cursor, the row takes exactly 44 points from its top.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, 44));
    ImGui::PopID();
    // The control may have just set or cleared it.
    if (!error_row.empty()) {
        if (const std::string* error = row_error(page.state, error_row)) show_row_warnings(page, {*error});
    }
}

std::vector<std::string> with_left_without(std::vector<std::string> warnings, const PageFrame& page,
                                           ShortcutActionKind kind) {
    for (const ShortcutLeftWithout& l : page.left_without) {
        // A clash concerns the row from either side: its action lost the shortcut, or it holds the
        // one another action wanted.
        if (l.action.kind != kind && l.holder.kind != kind) continue;
        // Several clashes of one kind can carry the same sentence, which is then shown once.
        if (std::find(warnings.begin(), warnings.end(), l.message) == warnings.end()) warnings.push_back(l.message);
    }
    return warnings;
}

void draw_row_separator(PageFrame& page) {
    const float y = ImGui::GetCursorScreenPos().y;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(page.content_left, y + 0.5f), ImVec2(page.content_right, y + 0.5f),
                                        im_col(page.theme.palette->separator), 1.0f);
}

void show_row_warnings(PageFrame& page, const std::vector<std::string>& messages) {
    for (const std::string& m : messages) {
        ImGui::SetCursorScreenPos(ImVec2(page.content_left, ImGui::GetCursorScreenPos().y));
        show_warning_line(page.theme, m, page.content_right);
    }
}

void show_note(PageFrame& page, float left, float right, float space_below, std::string_view text) {
    const ImVec2 at(left, ImGui::GetCursorScreenPos().y);
    const float wrap = std::max(right - left, 1.0f);
    ImFont* font = text_font(page.theme.fonts, 12);
    const ImVec2 size = measure_wrapped_text(font, 12, text, wrap);
    paint_wrapped_text(ImGui::GetWindowDrawList(), font, 12, at, im_col(page.theme.palette->text_secondary), text,
                       wrap);
    keep_clear_of_tooltips(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(ImVec2(wrap, size.y + space_below));
    // The item above sent x back to the indent, which may differ from `left`; this keeps following
    // notes aligned.
    ImGui::SetCursorScreenPos(ImVec2(at.x, ImGui::GetCursorScreenPos().y));
}

void show_row_note(PageFrame& page, std::string_view text) {
    show_note(page, page.content_left, page.content_right, 10, text);
}

// Nothing changes during the frame. `change` runs after the drawing, so it must own what it
// captures and not refer to the PageFrame or a row's locals. A second call replaces the first,
// along with any flags set on it.
void apply_prefs(PageFrame& page, std::function<void(Prefs&)> change) {
    page.chosen = settings_action::ChangePrefs{std::move(change)};
}

// Call it after apply_prefs in the same frame: it marks the pending change, and does nothing when
// there is none or a different action is pending.
void also_register_shortcuts(PageFrame& page) {
    if (auto* change = page.chosen ? std::get_if<settings_action::ChangePrefs>(&*page.chosen) : nullptr)
        change->register_shortcuts = true;
}

void also_play_shutter_sound(PageFrame& page) {
    if (auto* change = page.chosen ? std::get_if<settings_action::ChangePrefs>(&*page.chosen) : nullptr)
        change->play_shutter_sound = true;
}

}  // namespace tavrin::gui
