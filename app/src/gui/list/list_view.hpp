// The history list: search bar, rows with their item menu, footer. The host's App owns a
// ListState, and once per frame hands the list a ListInput and calls draw_list inside the main
// window; it then carries out the action that draw_list returns. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <imgui.h>

#include "gui/list/thumbnails.hpp"
#include "gui/theme/fonts.hpp"
#include "gui/theme/palette.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin {
struct Core;
struct Prefs;
}  // namespace tavrin

namespace tavrin::gui {

struct KeyFocus;

// A problem reported from elsewhere (a paste, Clear History, the engine) for the error line.
struct ListProblem {
    std::string text;
    // A lasting problem's kind (ui_event::Error's `lasting`): it stays until it is over. Empty: a
    // report, which stays until the list has been on screen with it.
    std::string lasting;
    bool seen = false;
    // ui_event::Error's `about_settings`: while it is on the line, the line's pause sentence would
    // say the same again.
    bool about_settings = false;
    friend bool operator==(const ListProblem&, const ListProblem&) = default;
};

// What the list keeps between frames (the App's list fields).
struct ListState {
    std::string query;
    std::vector<ClipItem> items;          // as history_list returns them, pinned first
    std::optional<std::string> selected;  // item id
    // The footer shows these instead of the count, every one of them: the problems in the order
    // they came, those that last as long as the preferences hold them, then the list's own failure
    // (a reload that failed, until one succeeds).
    std::vector<ListProblem> problems;
    // An action a shortcut clash leaves without its shortcut: set by the App from the preferences
    // before each frame.
    std::vector<std::string> standing;
    std::optional<std::string> error;
    // Nothing is recorded: the history settings couldn't be read, and the ones standing in for them
    // pause it until they are kept (asked of the engine with each reload). The line says so, with
    // the button that resumes.
    bool paused = false;
    bool focus_search = false;            // the search field takes the focus next frame
    bool scroll_to_selected = false;      // the selected row scrolls into view next frame
    // Bumped by every reload attempt: the host then drops thumbnails of ids no longer in `items`.
    std::uint64_t items_generation = 0;
    // The row whose item menu is open, and the entry the keyboard highlights in it (-1: none).
    std::optional<std::string> menu_item;
    int menu_highlight = -1;
    float rows_scroll_y = 0;  // the rows' scroll offset as last drawn
    std::size_t rows_built = 0;  // rows laid out by the last frame: only those in view
};

namespace list_action {
struct Choose {  // hide the window, then copy (and paste) the item
    std::string id;
    bool plain = false;  // only the plain text
    bool paste = false;  // paste into the previous window after copying
    friend bool operator==(const Choose&, const Choose&) = default;
};
struct Pin {
    std::string id;
    bool pinned = false;  // the new state
    friend bool operator==(const Pin&, const Pin&) = default;
};
struct Delete {
    std::string id;
    // Where the selection goes should the selected item be gone after the delete: the row after
    // the selected one, else the one before (taken as the frame showed the rows).
    std::optional<std::string> neighbour;
    friend bool operator==(const Delete&, const Delete&) = default;
};
struct Dismiss {
    friend bool operator==(Dismiss, Dismiss) = default;
};
struct OpenSettings {
    friend bool operator==(OpenSettings, OpenSettings) = default;
};
// The history settings standing in for the user's are kept as the user's own: recording resumes.
struct ResumeRecording {
    friend bool operator==(ResumeRecording, ResumeRecording) = default;
};
}  // namespace list_action

using ListAction = std::variant<list_action::Choose, list_action::Pin, list_action::Delete,
                                list_action::Dismiss, list_action::OpenSettings, list_action::ResumeRecording>;

// The preferences the list reads, copied from Core once per frame.
struct ListPrefs {
    bool paste_after = true;
    bool quick_paste = true;
};
ListPrefs list_prefs(const Prefs& prefs);

// The picture of a picture item's row, drawn at `pixels` (row_picture_pixels at the frame's
// scale): the host makes it from the item's `thumb` (else `image`) in a texture of that size, keeps
// it while the row is drawn, and caches a failure under the item id (gui/list/thumbnails.hpp).
// An empty function counts as a failure for every item.
using ThumbnailLookup = std::function<RowPicture(const ClipItem&, PictureSize pixels)>;

// One frame's input, lent by the App.
struct ListInput {
    const Palette* palette = &light_palette();  // the theme in effect
    const Fonts* fonts = nullptr;               // null: everything in ImGui::GetFont()
    std::int64_t now_ms = 0;                    // the clock (or snapshot mode's fixed clock)
    ListPrefs prefs;
    ThumbnailLookup thumbnail;
    bool on_screen = true;  // the window is shown: an error line drawn now has been seen
    // The window's keyboard focus: Tab goes between the search field and the settings button.
    KeyFocus* focus = nullptr;
};

// Draws one frame of the list into the current ImGui window, which the App makes fill the
// display with no window padding. The chosen action comes back for the App to carry out (pin,
// unpin and delete through perform_engine_action, which keeps a failure on the footer's error
// line). Keys the list takes are hidden from the widgets for the
// rest of the frame (see gui/widgets/keys.hpp: the host calls restore_taken_keys before each
// NewFrame). The list handles all its keys itself: keep ImGuiConfigFlags_NavEnableKeyboard off.
std::optional<ListAction> draw_list(ListState& state, const ListInput& input);

// Reloads the items from the engine. On success the items are replaced, the list's own error goes
// and so do the reports the list has been on screen with; on failure the items stay and the error
// says why. Lasting problems stay either way. Query and selection stay (the next frame repairs the
// selection).
void reload_items(ListState& state, const EngineClient& engine);
void reload_items(ListState& state, Core& core);

// Empty search, first item selected, focus on the search field, selected row scrolled into view,
// no menu open.
void open_list(ListState& state);

// A failure reported from elsewhere goes on the error line, after what is there, and stays through
// reloads until the list has been on screen with it; the same one again is one line, and an empty
// text takes the reports away.
void report_error(ListState& state, std::string text, bool about_settings = false);
// A lasting problem of `kind` goes on the line, in place of the kind's earlier text, until
// end_problems.
void report_problem(ListState& state, std::string_view kind, std::string text);
// The lasting problems of `kind` are over: their lines go.
void end_problems(ListState& state, std::string_view kind);

}  // namespace tavrin::gui
