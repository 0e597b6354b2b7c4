// How the atlas's builder would draw a font's glyphs (GlyphFace, gui/theme/font_face.hpp), told on
// threads of their own. A valid font can make one glyph cost FreeType seconds (CFF subroutines that
// call each other up to its own limit of 20 million steps, each step rebuilding a map of 96 hints),
// and nothing stops a FreeType call once it has begun. So the GUI thread hands a check over and waits
// only while the checking thread's own time stays within what the glyphs it was given may cost: past
// that the font is too costly (a verdict), its thread is left to end the glyph and go, a new one
// takes the next check, and the font draws nothing until forget(). A check that ends past the budget
// says the same. The wall clock gives no verdict: a check not told within the longest wait (a
// machine too busy to run it) is late and goes on on its thread; the font's checks are late until it
// ends (snapshot mode's, with GlyphWaits::for_threads, wait for it). What a check learnt is kept, also when it came in after the GUI stopped waiting.
// GUI thread only; the checking threads share what they learn through the checker's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
// Checks of fonts tried for a search (GlyphCheckOf::Trial) given up on whose threads still run, at
// most: a fonts folder full of costly fonts keeps no more cores busy. While there are this many, a
// trial is late (snapshot mode's waits for one of them to end). A font in use never waits for another font's check.
inline constexpr int kMaxGivenUpChecks = 4;

// How long the GUI thread waits for a check on the wall clock, and whether a check waits there for a
// thread held by a check given up on (its font's last one, or too many trials), or is late at once.
struct GlyphWaits {
    std::int64_t wall_ms = kGlyphCheckWaitMs;
    bool for_threads = false;
};
// Waiting for every verdict (snapshot mode, which must draw the same pictures on a busy machine): the
// checking thread's own time still says when a glyph costs too much; the wall clock only ends a wait
// for a thread that gets no time at all.
inline constexpr GlyphWaits kWaitForVerdicts{20'000, true};

// The steady clock in milliseconds: the wall clock the waits are measured on unless a test gives another.
std::int64_t steady_ms();

struct GlyphQuery {
    char32_t c = 0;
    int pixel_height = 0;  // 0: whether it has an outline at all (GlyphFace::has_outline)
    bool colour = false;
    friend auto operator<=>(const GlyphQuery&, const GlyphQuery&) = default;
};

enum class GlyphCheckEnd {
    Done,       // every glyph told
    TooCostly,  // its glyphs cost its thread more than they may: none is drawn until forget()
    Late,       // no verdict yet: a check of the font still runs, or no thread was free; ask again
};

struct GlyphCheck {
    GlyphCheckEnd end = GlyphCheckEnd::Late;
    // By query: every one when done; when late, those told before (none for the rest); none when too costly.
    std::vector<std::optional<GlyphDraw>> draws;
    bool no_thread = false;  // late because no checking thread could start: none runs for it
};

// A font the atlas draws with, or one tried for a search of the fonts folders.
enum class GlyphCheckOf { InUse, Trial };

class GlyphChecker {
public:
    // `clock` is called on each checking thread for the clock of that thread's time; `wall_ms` is the
    // clock the waits are measured on (the steady clock when empty).
    explicit GlyphChecker(std::function<ThreadTime()> clock, GlyphWaits waits = {},
                          std::function<std::int64_t()> wall_ms = {});
    GlyphChecker(const GlyphChecker&) = delete;
    GlyphChecker& operator=(const GlyphChecker&) = delete;
    ~GlyphChecker();  // the idle thread ends; one given up on, after its check

    // How the glyphs of the font (its bytes by identity: other bytes under the name start anew, once
    // the last check under the name has ended) draw.
    GlyphCheck check(const std::string& font, const FontBytes& bytes, std::span<const GlyphQuery> queries,
                     GlyphCheckOf of = GlyphCheckOf::InUse);
    // What was learnt of the font goes: its glyphs are told again. A check of it still running goes on.
    void forget(const std::string& font);

    // Whether a check of the font the GUI thread stopped waiting for still runs: until it ends, the
    // font's checks are late.
    bool running(const std::string& font) const;
    // Checks given up on whose thread still runs.
    int given_up_running() const;

    struct State;
    struct Worker;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tavrin::gui
