// Glyphs told on threads of their own: what a check learns is kept; a font whose glyphs cost more
// than they may draws nothing until forgotten; a check whose thread is stuck in a glyph is given up
// while the GUI thread waits, and another thread takes the next check. The stuck glyph is a clock
// that holds the checking thread until the test lets it go.
#include "gui/theme/glyph_checks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sfnt_builder.hpp"

namespace tavrin::gui {
namespace {

using testing::make_font;
using testing::SfntSpec;

constexpr char32_t kBox = 0xE711;

FontBytes bytes_of(const SfntSpec& spec) { return std::make_shared<const std::string>(make_font(spec)); }

FontBytes plain_font() { return bytes_of({{{0xE700, 0xEDFF}}}); }

// The costly shape FreeType loads within its own limits: 10^5 rebuilds of a map of 96 hints, some
// half a second natively, ten times what a glyph may cost.
FontBytes costly_font() { return bytes_of(testing::cff_subroutine_tree({{0xE700, 0xEDFF}}, 10, 5)); }

// Clocks of the checking threads as the test makes them: the real one, counting its readings on the
// threads it was made on; or, for the first `held` threads, a clock that keeps its thread waiting at
// its first reading there until let go, and tells any other thread that reads it that `passing` µs
// more of the held thread's time have gone. Tests end once the threads given up on have ended.
struct Clocks {
    std::mutex lock;
    std::condition_variable let_go;
    int held = 0;
    std::int64_t passing = 20'000;
    bool holding = true;
    std::atomic<int> thread_readings{0};
    std::atomic<int> made{0};

    std::function<ThreadTime()> factory() {
        return [this]() -> ThreadTime {
            ++made;
            const std::thread::id owner = std::this_thread::get_id();
            bool hold = false;
            {
                std::lock_guard<std::mutex> g(lock);
                if (held > 0) {
                    --held;
                    hold = true;
                }
            }
            if (!hold) {
                ThreadTime real = this_thread_time();
                return [this, owner, real] {
                    if (std::this_thread::get_id() == owner) ++thread_readings;
                    return real();
                };
            }
            auto spent = std::make_shared<std::atomic<std::int64_t>>(0);
            return [this, owner, spent] {
                if (std::this_thread::get_id() != owner) return spent->fetch_add(passing) + passing;
                std::unique_lock<std::mutex> g(lock);
                let_go.wait(g, [this] { return !holding; });
                return spent->load();
            };
        };
    }
    void release() {
        {
            std::lock_guard<std::mutex> g(lock);
            holding = false;
        }
        let_go.notify_all();
    }
};

// Waits until the checks given up on have ended, for at most a minute.
bool given_up_end(const GlyphChecker& checker) {
    for (int i = 0; i < 6000 && checker.given_up_running() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return checker.given_up_running() == 0;
}

constexpr std::int64_t kLongWait = 60'000;  // a limit that holds on a busy machine

TEST(GlyphChecks, WorkFitsItsGlyphs) {
    struct Case {
        std::int64_t work_us;
        std::size_t glyphs;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, true},
        {(kGlyphWorkMs + kGlyphWorkEachMs) * 1000, 1, true},
        {(kGlyphWorkMs + kGlyphWorkEachMs) * 1000 + 1, 1, false},
        {(kGlyphWorkMs + 2500 * kGlyphWorkEachMs) * 1000, 2500, true},
        {900'000, 1, false},  // a glyph that costs a second
    };
    for (const Case& c : cases) EXPECT_EQ(glyph_work_fits(c.work_us, c.glyphs), c.fits) << c.work_us << " " << c.glyphs;
}

TEST(GlyphChecks, TellsHowGlyphsDrawAndKeepsWhatItLearnt) {
    Clocks clocks;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const FontBytes font = plain_font();
    const GlyphQuery queries[] = {{kBox, 10, false}, {kBox, 40, true}, {U'A', 10, false}, {kBox, 0, false}, {U'A', 0, false}};
    const GlyphCheck first = checker.check("icons", font, queries);
    ASSERT_EQ(first.end, GlyphCheckEnd::Done);
    EXPECT_EQ(first.draws, (std::vector<GlyphDraw>{GlyphDraw::Outline, GlyphDraw::Outline, GlyphDraw::None,
                                                  GlyphDraw::Outline, GlyphDraw::None}));
    const int readings = clocks.thread_readings;
    EXPECT_GT(readings, 0);
    EXPECT_EQ(checker.check("icons", font, queries).draws, first.draws);
    EXPECT_EQ(clocks.thread_readings, readings) << "told again";
    // Other bytes under the name start anew.
    const GlyphQuery box{kBox, 10, false};
    EXPECT_EQ(checker.check("icons", bytes_of({{{0x41, 0x5A}}}), std::span(&box, 1)).draws[0], GlyphDraw::None);
    EXPECT_EQ(clocks.made, 1) << "one thread does every check";
}

TEST(GlyphChecks, AGlyphThatCostsMoreThanItMayRefusesTheFontUntilForgotten) {
    Clocks clocks;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const FontBytes costly = costly_font();
    const GlyphQuery box{kBox, 14, false};
    EXPECT_EQ(checker.check("costly", costly, std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    // Refused at once, for every glyph, without another check.
    const int threads = clocks.made;
    const GlyphQuery other{0xE712, 20, false};
    EXPECT_EQ(checker.check("costly", costly, std::span(&other, 1)).end, GlyphCheckEnd::TooCostly);
    EXPECT_EQ(clocks.made, threads);
    // Meanwhile another font is told, on another thread should the first still load the glyph.
    EXPECT_EQ(checker.check("plain", plain_font(), std::span(&box, 1)).end, GlyphCheckEnd::Done);
    // Forgotten, it is told again once its last check has ended: as costly as before.
    ASSERT_TRUE(given_up_end(checker));
    checker.forget("costly");
    EXPECT_EQ(checker.check("costly", costly, std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    ASSERT_TRUE(given_up_end(checker));
}

TEST(GlyphChecks, TheOutlineOfAGlyphCostsAsMuchAsItsDrawing) {
    // The question asked of the whole file of a fall-back found for a character: the same load.
    Clocks clocks;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const GlyphQuery outline{kBox, 0, false};
    EXPECT_EQ(checker.check("costly", costly_font(), std::span(&outline, 1)).end, GlyphCheckEnd::TooCostly);
    ASSERT_TRUE(given_up_end(checker));
}

TEST(GlyphChecks, ColourLayersCountWithTheirGlyph) {
    // Each layer a glyph of 1,024 rebuilds, some 5 ms: its outline fits, its 48 layers don't.
    SfntSpec spec = testing::cff_subroutine_tree({{0x1F600, 0x1F600}}, 4, 5);
    spec.colour = true;
    spec.layers = kMaxColourLayers;
    const FontBytes font = bytes_of(spec);
    Clocks clocks;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const GlyphQuery plain{0x1F600, 14, false};
    EXPECT_EQ(checker.check("emoji", font, std::span(&plain, 1)).draws, std::vector<GlyphDraw>{GlyphDraw::Outline});
    const GlyphQuery colour{0x1F600, 14, true};
    EXPECT_EQ(checker.check("emoji", font, std::span(&colour, 1)).end, GlyphCheckEnd::TooCostly);
    ASSERT_TRUE(given_up_end(checker));
}

TEST(GlyphChecks, AStuckCheckIsGivenUpAndAnotherThreadTakesTheNext) {
    Clocks clocks;
    clocks.held = 1;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const FontBytes stuck = plain_font();
    const GlyphQuery box{kBox, 14, false};
    // The held thread's time passes while the GUI thread waits: given up past the glyph's budget.
    EXPECT_EQ(checker.check("stuck", stuck, std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    EXPECT_EQ(checker.given_up_running(), 1);
    EXPECT_EQ(checker.check("stuck", stuck, std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    // Forgotten while its check still runs: no second check of it starts meanwhile.
    checker.forget("stuck");
    EXPECT_EQ(checker.check("stuck", stuck, std::span(&box, 1)).end, GlyphCheckEnd::Late);
    EXPECT_EQ(clocks.made, 1);
    // Another font, on a new thread.
    const GlyphCheck other = checker.check("other", plain_font(), std::span(&box, 1));
    ASSERT_EQ(other.end, GlyphCheckEnd::Done);
    EXPECT_EQ(other.draws[0], GlyphDraw::Outline);
    EXPECT_EQ(clocks.made, 2);
    // Let go, the held thread ends its check, which is kept, and goes.
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
    const int threads = clocks.made;
    const GlyphCheck later = checker.check("stuck", stuck, std::span(&box, 1));
    ASSERT_EQ(later.end, GlyphCheckEnd::Done);
    EXPECT_EQ(later.draws[0], GlyphDraw::Outline);
    EXPECT_EQ(clocks.made, threads) << "told again";
}

TEST(GlyphChecks, AThreadGivenNoTimeIsGivenUpAfterTheLongestWait) {
    // Held, and its clock still: the machine runs something else. The wait ends on the wall clock.
    Clocks clocks;
    clocks.held = 1;
    clocks.passing = 0;
    GlyphChecker checker(clocks.factory(), 100);
    const GlyphQuery box{kBox, 14, false};
    EXPECT_EQ(checker.check("slow", plain_font(), std::span(&box, 1)).end, GlyphCheckEnd::Late);
    EXPECT_EQ(checker.given_up_running(), 1);
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
}

TEST(GlyphChecks, NoMoreThanSoManyChecksGivenUpRunAtOnce) {
    Clocks clocks;
    clocks.held = kMaxGivenUpChecks;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const GlyphQuery box{kBox, 14, false};
    for (int i = 0; i < kMaxGivenUpChecks; ++i) {
        EXPECT_EQ(checker.check("font" + std::to_string(i), plain_font(), std::span(&box, 1)).end,
                  GlyphCheckEnd::TooCostly);
    }
    EXPECT_EQ(checker.given_up_running(), kMaxGivenUpChecks);
    EXPECT_EQ(checker.check("one more", plain_font(), std::span(&box, 1)).end, GlyphCheckEnd::Late);
    EXPECT_EQ(clocks.made, kMaxGivenUpChecks) << "a thread started past the limit";
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
    EXPECT_EQ(checker.check("one more", plain_font(), std::span(&box, 1)).end, GlyphCheckEnd::Done);
}

}  // namespace
}  // namespace tavrin::gui
