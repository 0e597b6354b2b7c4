// Keyboard focus over the program's own widgets. 1.86 can't give it: its Tab visits text fields
// only, and its arrow-key navigation would fight the history list's keys, so the host keeps
// ImGui's navigation off and a page that wants the keyboard brackets its frame with a FocusFrame.
// Every clickable widget drawn in that frame registers its rectangle (controls.hpp does it for
// the family). Tab and Shift+Tab then move the focus through them in reading order, Space and
// Enter click the focused one as the pointer would, the focused one gets a ring and its hover
// text, and the scroll area it is in scrolls to it. Inside an open popup, Tab, Up and Down keep
// to the popup's entries; when it closes the focus goes back where it was.
//
// The ring shows from the first Tab until the pointer presses a button, as in Windows; only while
// it shows do Space and Enter click, so that a mouse user's Space keeps its page meaning (the
// Preview plays and pauses with it). GUI thread only; inside a frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "gui/widgets/widget_text.hpp"

struct ImGuiWindow;

namespace tavrin::gui {

struct FocusEntry {
    ImGuiID id = 0;
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
    ImGuiID layer = 0;     // the popup it is drawn in; 0: the page itself
    bool initial = false;  // where the focus lands when it enters the layer
    // A text field: it has no ring, and Space and Enter stay its own (and its page's).
    bool text_field = false;
    // For the ring and the tooltip at the end of the frame; valid during the frame only.
    ImGuiWindow* window = nullptr;
    ImVec4 clip{0, 0, 0, 0};
    ImVec2 ring_min{0, 0};
    ImVec2 ring_max{0, 0};
    float ring_radius = 0;
    std::string hover_text;
};

// The focus of one page (the host keeps one per window and starts it afresh whenever the window
// is shown or hidden).
struct KeyFocus {
    ImGuiID focused = 0;
    bool ring = false;         // keyboard in use: the ring shows, Space and Enter click
    int owner = 0;             // the page the state belongs to; another page starts afresh
    ImGuiID layer = 0;         // the layer Tab moves in (the last frame's newest popup, or 0)
    ImGuiID return_to = 0;     // focus before the popup layer took it
    std::vector<FocusEntry> order;  // the last frame's entries of `layer`, in reading order
    std::optional<FocusEntry> last_seen;  // where the focused widget last stood
    // A Tab (+1) or Shift+Tab (-1) of a frame that had no entries of the last frame to move through
    // (the page's first frame): carried out once this frame's entries are known.
    int pending_move = 0;

    // This frame's.
    std::vector<FocusEntry> drawn;
    ImGuiID activate = 0;  // clicked by the keyboard in this frame
    bool scroll = false;   // bring the focused widget into view when it is drawn
    bool prefer_next = false;
};

void reset_focus(KeyFocus& focus);

// Brackets a page's frame: reads Tab, Shift+Tab, Space and Enter before the widgets (taking the
// presses it uses), and at the end works out the reading order and paints the ring. Does nothing
// when the theme carries no KeyFocus. `owner` names the page.
class FocusFrame {
public:
    FocusFrame(const Theme& theme, int owner);
    ~FocusFrame();
    FocusFrame(const FocusFrame&) = delete;
    FocusFrame& operator=(const FocusFrame&) = delete;

private:
    Theme theme_;
};

// Pages that own a FocusFrame.
inline constexpr int kFocusSettings = 1;
inline constexpr int kFocusUpdate = 2;
inline constexpr int kFocusPreview = 3;
inline constexpr int kFocusList = 4;

// What registering a widget told it.
struct FocusHit {
    bool focused = false;    // it has the focus and the ring shows
    bool activated = false;  // Space or Enter clicked it in this frame
};

// Registers a clickable widget at min..max in the current window, drawn or clipped; the ring
// goes around ring_min..ring_max with `ring_radius`. Call it after the widget's button behaviour,
// so that a pointer press there becomes the place the next Tab starts from.
FocusHit focus_item(KeyFocus* focus, ImGuiID id, ImVec2 min, ImVec2 max, ImVec2 ring_min, ImVec2 ring_max,
                    float ring_radius, std::string_view hover_text);

// Registers a text field at min..max: Tab reaches it as it reaches the widgets, and an active
// field holds the focus while the ring shows nowhere else. `focused`: the field is to have the
// keyboard (it is the focused entry, or the keyboard is not on another one).
FocusHit focus_text_field(KeyFocus* focus, ImGuiID id, ImVec2 min, ImVec2 max);

// The next widget registered is where the focus lands when it enters that widget's popup.
void focus_prefer_next(KeyFocus* focus);

// ---- Pure parts -----------------------------------------------------------------------------

// Reading order: lines top to bottom (an entry whose vertical middle lies within the first
// entry of a line belongs to that line), each line left to right.
std::vector<FocusEntry> reading_order(std::vector<FocusEntry> entries);

// The entry after (or before, `backwards`) `current` in `order`, wrapping around. Without a
// current one among them: after the place `last_seen` stood when known, else the first (the last).
// 0 for an empty order.
ImGuiID focus_step(const std::vector<FocusEntry>& order, ImGuiID current, const std::optional<FocusEntry>& last_seen,
                   bool backwards);

}  // namespace tavrin::gui
