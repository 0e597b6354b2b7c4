// Glyphs told on threads of their own: what a check learns is kept; a font whose glyphs cost more
// than they may draws nothing until forgotten; a check whose thread is stuck in a glyph is given up
// while the GUI thread waits, and another thread takes the next check; one not told in time is late,
// no verdict. The stuck glyph is a clock that holds the checking thread until the test lets it go
// (glyph_clocks.hpp).
#include "gui/theme/glyph_checks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "glyph_clocks.hpp"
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

using Clocks = testing::GlyphClocks;

// Waits until the checks given up on have ended, for at most a minute.
bool given_up_end(const GlyphChecker& checker) {
    return testing::eventually([&] { return checker.given_up_running() == 0; });
}

constexpr GlyphWaits kLongWait{60'000, false};  // a limit that holds on a busy machine

// The clocks let a thread they hold go as they end: a test that fails before it lets its threads go
// still ends, and says what failed.
TEST(GlyphClocks, LetAHeldThreadGoAsTheyEnd) {
    // Shared with the thread, which keeps it should the test leave it behind.
    const auto read = std::make_shared<std::atomic<bool>>(false);
    std::thread reader;
    {
        Clocks clocks;
        clocks.held = 1;
        reader = std::thread([make = clocks.factory(), read] {
            const ThreadTime clock = make();
            clock();  // held until the clocks let it go
            *read = true;
        });
        EXPECT_TRUE(testing::eventually([&] { return clocks.made == 1; }));
    }
    const bool ended = testing::eventually([&] { return read->load(); });
    if (ended) {
        reader.join();
    } else {
        reader.detach();
    }
    EXPECT_TRUE(ended) << "the thread is still held";
}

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
    EXPECT_EQ(first.draws, (std::vector<std::optional<GlyphDraw>>{GlyphDraw::Outline, GlyphDraw::Outline, GlyphDraw::None,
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
    EXPECT_EQ(checker.check("emoji", font, std::span(&plain, 1)).draws[0], GlyphDraw::Outline);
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

TEST(GlyphChecks, AThreadGivenNoTimeIsLateNoVerdict) {
    // Held, and its clock still: the machine runs something else. The wait ends on the wall clock,
    // with what was told before; the check goes on, and the font's next one waits for it.
    Clocks clocks;
    const FontBytes font = plain_font();
    GlyphChecker checker(clocks.factory(), kLongWait, clocks.wall());
    const GlyphQuery told{kBox, 14, false};
    ASSERT_EQ(checker.check("slow", font, std::span(&told, 1)).end, GlyphCheckEnd::Done);
    clocks.passing = 0;
    clocks.hold_all();
    const GlyphQuery queries[] = {told, {kBox, 20, false}, {U'A', 20, false}};
    const GlyphCheck late = checker.check("slow", font, queries);
    EXPECT_EQ(late.end, GlyphCheckEnd::Late);
    EXPECT_EQ(late.draws, (std::vector<std::optional<GlyphDraw>>{GlyphDraw::Outline, std::nullopt, std::nullopt}));
    EXPECT_TRUE(checker.running("slow"));
    EXPECT_EQ(checker.given_up_running(), 1);
    EXPECT_EQ(checker.check("slow", font, queries).end, GlyphCheckEnd::Late);
    EXPECT_EQ(clocks.made, 1) << "a second check of the font";
    // Let go, it tells the font.
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
    EXPECT_FALSE(checker.running("slow"));
    const GlyphCheck later = checker.check("slow", font, queries);
    ASSERT_EQ(later.end, GlyphCheckEnd::Done);
    EXPECT_EQ(later.draws,
              (std::vector<std::optional<GlyphDraw>>{GlyphDraw::Outline, GlyphDraw::Outline, GlyphDraw::None}));
    EXPECT_EQ(clocks.made, 1) << "told again";
}

TEST(GlyphChecks, ANewThreadThatGetsNoTimeIsHandedTheCheckAllTheSame) {
    std::mutex lock;
    std::condition_variable started;
    bool start = false;
    int made = 0;
    // The thread's clock is made only once the test lets it run.
    GlyphChecker checker(
        [&] {
            std::unique_lock<std::mutex> g(lock);
            ++made;
            started.wait(g, [&] { return start; });
            return this_thread_time();
        },
        {100, false});
    const FontBytes font = plain_font();
    const GlyphQuery box{kBox, 14, false};
    EXPECT_EQ(checker.check("slow", font, std::span(&box, 1)).end, GlyphCheckEnd::Late);
    EXPECT_TRUE(checker.running("slow"));
    {
        std::lock_guard<std::mutex> g(lock);
        start = true;
    }
    started.notify_all();
    ASSERT_TRUE(given_up_end(checker));
    const GlyphCheck later = checker.check("slow", font, std::span(&box, 1));
    ASSERT_EQ(later.end, GlyphCheckEnd::Done);
    EXPECT_EQ(later.draws[0], GlyphDraw::Outline);
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(made, 1) << "told again";
}

TEST(GlyphChecks, TrialsGivenUpOnHoldUpOtherTrialsButNeverAFontInUse) {
    Clocks clocks;
    clocks.held = kMaxGivenUpChecks + 1;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const GlyphQuery box{kBox, 14, false};
    // A font in use and as many fonts tried for a search as may run, each stuck in a glyph.
    EXPECT_EQ(checker.check("icons", plain_font(), std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    for (int i = 0; i < kMaxGivenUpChecks; ++i) {
        EXPECT_EQ(checker.check("font" + std::to_string(i), plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end,
                  GlyphCheckEnd::TooCostly);
    }
    EXPECT_EQ(checker.given_up_running(), kMaxGivenUpChecks + 1);
    EXPECT_EQ(checker.check("one more", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end,
              GlyphCheckEnd::Late);
    EXPECT_EQ(clocks.made, kMaxGivenUpChecks + 1) << "a thread started past the limit";
    // The text font is told meanwhile, on a thread of its own.
    const GlyphCheck text = checker.check("text", plain_font(), std::span(&box, 1));
    ASSERT_EQ(text.end, GlyphCheckEnd::Done);
    EXPECT_EQ(text.draws[0], GlyphDraw::Outline);
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
    EXPECT_EQ(checker.check("one more", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end,
              GlyphCheckEnd::Done);
}

TEST(GlyphChecks, ATrialOfAFontWhoseLastCheckRunsWaitsForIt) {
    // A search reads the file again: other bytes under the name, but no second thread while the first
    // is stuck in its glyph.
    Clocks clocks;
    clocks.held = 1;
    GlyphChecker checker(clocks.factory(), kLongWait);
    const GlyphQuery box{kBox, 14, false};
    EXPECT_EQ(checker.check("a.otf", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end,
              GlyphCheckEnd::TooCostly);
    EXPECT_EQ(checker.check("a.otf", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end, GlyphCheckEnd::Late);
    EXPECT_EQ(clocks.made, 1);
    clocks.release();
    ASSERT_TRUE(given_up_end(checker));
    EXPECT_EQ(checker.check("a.otf", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial).end, GlyphCheckEnd::Done);
}

// Snapshot mode's waits: the wall clock gives no verdict. Each case holds a thread and lets it go
// after a while from another thread; waiting for verdicts, the check is told.
TEST(GlyphChecks, WaitingForVerdictsOutwaitsABusyMachine) {
    struct Case {
        const char* what;
        int held;                // threads held from their start
        int trials_before;       // trials given up on before the check
        std::int64_t passing;    // µs of a held thread's time gone at each reading by another thread
    };
    const Case cases[] = {
        {"a thread given no time", 1, 0, 0},
        {"every thread busy with trials given up on", kMaxGivenUpChecks, kMaxGivenUpChecks, 20'000},
    };
    const GlyphQuery box{kBox, 14, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const GlyphWaits waits : {GlyphWaits{100, false}, kWaitForVerdicts}) {
            Clocks clocks;
            clocks.held = c.held;
            clocks.passing = c.passing;
            GlyphChecker checker(clocks.factory(), waits);
            for (int i = 0; i < c.trials_before; ++i)
                checker.check("stuck" + std::to_string(i), plain_font(), std::span(&box, 1), GlyphCheckOf::Trial);
            ASSERT_EQ(checker.given_up_running(), c.trials_before);
            std::thread later([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                clocks.release();
            });
            const GlyphCheck check = checker.check("font", plain_font(), std::span(&box, 1), GlyphCheckOf::Trial);
            later.join();
            EXPECT_EQ(check.end, waits.for_threads ? GlyphCheckEnd::Done : GlyphCheckEnd::Late) << waits.wall_ms;
            ASSERT_TRUE(given_up_end(checker));
        }
    }
    // A glyph that costs too much is still too costly.
    Clocks clocks;
    GlyphChecker checker(clocks.factory(), kWaitForVerdicts);
    EXPECT_EQ(checker.check("costly", costly_font(), std::span(&box, 1)).end, GlyphCheckEnd::TooCostly);
    ASSERT_TRUE(given_up_end(checker));
}

}  // namespace
}  // namespace tavrin::gui
