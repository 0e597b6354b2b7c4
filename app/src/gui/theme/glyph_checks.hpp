// How the atlas's builder would draw a font's glyphs (GlyphFace, gui/theme/font_face.hpp), told on
// threads of their own. A valid font can make one glyph cost FreeType seconds (CFF subroutines that
// call each other up to its own limit of 20 million steps, each step rebuilding a map of 96 hints),
// and nothing stops a FreeType call once it has begun. So the GUI thread hands a check over and waits
// only while the checking thread's own time stays within what the glyphs it was given may cost; past
// that, or after the longest wait on the wall clock (a machine too busy to run the check), the check
// is given up: its thread is left to end the glyph and go, a new one takes the next check, and the
// font draws nothing until forget(). A check that ends past the budget says the same. What a check
// learnt is kept, also when it came in after it was given up. GUI thread only; the checking threads
// share what they learn through the checker's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/theme/font_face.hpp"
#include "gui/theme/font_set.hpp"
#include "platform/sys/thread_time.hpp"

namespace tavrin::gui {

// A real font's glyph costs FreeType some hundredths of a millisecond, up to a few milliseconds the
// first at a size; a thread's clock moves in steps of 10 to 16 ms. A check of n glyphs may take
// kGlyphWorkMs + n x kGlyphWorkEachMs of its thread's time, and the atlas's builder, which loads the
// glyphs again on the GUI thread, no more.
inline constexpr std::int64_t kGlyphWorkMs = 50;
inline constexpr std::int64_t kGlyphWorkEachMs = 1;
bool glyph_work_fits(std::int64_t work_us, std::size_t glyphs);

// The longest the GUI thread waits for a check, on the wall clock: the checking thread's own time
// says when to give up on a glyph; this is for a machine too busy to give it any.
inline constexpr std::int64_t kGlyphCheckWaitMs = 2000;
// Checks given up on whose threads still run, at most; while there are this many, a check that
// needs a thread is late at once.
inline constexpr int kMaxGivenUpChecks = 4;

struct GlyphQuery {
    char32_t c = 0;
    int pixel_height = 0;  // 0: whether it has an outline at all (GlyphFace::has_outline)
    bool colour = false;
    friend auto operator<=>(const GlyphQuery&, const GlyphQuery&) = default;
};

enum class GlyphCheckEnd {
    Done,       // every glyph told
    TooCostly,  // its glyphs cost more than they may: none is drawn until forget()
    Late,       // not told in time, or no thread could tell it: ask again later
};

struct GlyphCheck {
    GlyphCheckEnd end = GlyphCheckEnd::Late;
    std::vector<GlyphDraw> draws;  // by query, when done
};

class GlyphChecker {
public:
    // `clock` is called on each checking thread for the clock of that thread's time.
    explicit GlyphChecker(std::function<ThreadTime()> clock, std::int64_t wait_ms = kGlyphCheckWaitMs);
    GlyphChecker(const GlyphChecker&) = delete;
    GlyphChecker& operator=(const GlyphChecker&) = delete;
    ~GlyphChecker();  // the idle thread ends; one given up on, after its glyph

    // How the glyphs of the font (its bytes by identity: other bytes under the name start anew) draw.
    GlyphCheck check(const std::string& font, const FontBytes& bytes, std::span<const GlyphQuery> queries);
    // What was learnt of the font goes: its glyphs are told again. A check of it still running goes on.
    void forget(const std::string& font);

    // Checks given up on whose thread still runs.
    int given_up_running() const;

    struct State;
    struct Worker;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tavrin::gui
