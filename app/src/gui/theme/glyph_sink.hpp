// Where every text the views measure or draw is reported, with the face it is drawn in. A
// character that face's atlas lacks is kept as wanted; after the frame the host gets it a glyph
// (from the face's fonts, or a fallback font found for it), rebuilds the atlas and draws the frame
// again before showing it, so no page ever shows the fallback mark for a character some font has.
//
// One sink per ImGui context, reached through the context's io.UserData: widgets and views call
// note_text and need not know the host. GUI thread only.
#pragma once

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/theme/fonts.hpp"

struct ImFont;

namespace tavrin::gui {

struct WantedGlyph {
    Face face;
    char32_t c;
    friend auto operator<=>(const WantedGlyph&, const WantedGlyph&) = default;
};

class GlyphSink {
public:
    // The faces of the atlas now in use (after each build).
    void set_fonts(const Fonts& fonts) { fonts_ = fonts; }

    // Reports a text measured or drawn in `font`. Characters the font has, controls, and those
    // given up on cost a lookup each.
    void note(const ImFont* font, std::string_view text);

    bool has_wanted() const { return !wanted_.empty(); }
    std::vector<WantedGlyph> take_wanted();
    // A glyph taken but not looked at yet: wanted again.
    void keep_wanted(WantedGlyph glyph) { wanted_.insert(glyph); }

    // No font has the character for that face: it is drawn as the fallback mark from now on and
    // never asked for again, unless forgiven.
    void give_up(WantedGlyph glyph) { given_up_.insert(glyph); }
    // Searches for the characters given up on may find them now (one ran out of time): each is asked
    // for again when next drawn.
    void forgive() { given_up_.clear(); }

private:
    Fonts fonts_;
    std::set<WantedGlyph> wanted_;
    std::set<WantedGlyph> given_up_;
};

// The sink of the current ImGui context, if it has one (the headless view tests may not).
GlyphSink* current_glyph_sink();
void install_glyph_sink(GlyphSink* sink);  // into the current context

// note() on the current context's sink; nothing without one.
void note_text(const ImFont* font, std::string_view text);

}  // namespace tavrin::gui
