// Fall-back fonts: found only for characters the set lacks, the script's own fonts first, then the
// rest of the fonts folders by name, read only as far as their character maps until one is chosen;
// a character is searched for once, and a search is bounded in time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <imgui.h>

#include "base/text.hpp"
#include "gui/theme/font_atlas.hpp"
#include "gui/theme/font_fallback.hpp"
#include "gui/theme/points.hpp"
#include "glyph_clocks.hpp"
#include "sfnt_builder.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

using testing::make_collection;
using testing::make_font;
using testing::SfntSpec;

const std::filesystem::path kSys = "C:\\Windows\\Fonts";
const std::filesystem::path kUser = "C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts";

// Font files by full path text, with a record of what was read how, and the clocks: the wall clock
// moves as much as the GUI thread's own time, and more where the machine or a file is slow.
struct FakeFolder {
    std::map<std::string, std::string> files;
    std::vector<std::string> slice_reads;  // files opened to look at their character maps
    std::vector<std::string> whole_reads;
    std::vector<std::string> unreadable;   // slices work, the whole file doesn't
    std::int64_t now = 0;           // the wall clock
    std::int64_t work = 0;          // the GUI thread's own time
    std::int64_t open_ms = 0;       // the work of opening a file
    std::int64_t tick_ms = 0;       // the work done at each reading of the work clock
    std::int64_t busy_ms = 0;       // more on the wall clock at each such reading: the machine busy elsewhere
    std::int64_t slow_read_ms = 0;  // on the wall clock at each slice read: a file slow to answer
    // The checking threads' clocks and the checks' wall clock, held as the test says.
    testing::GlyphClocks* clocks = nullptr;

    void put(const std::filesystem::path& dir, const std::string& name, std::string bytes) {
        files[path_to_utf8(dir) + "\\" + name] = std::move(bytes);
    }
    FontFileAccess access() {
        FontFileAccess a;
        a.list = [this](const std::filesystem::path& dir) {
            std::vector<std::string> names;
            const std::string prefix = path_to_utf8(dir) + "\\";
            for (const auto& [path, bytes] : files) {
                if (path.rfind(prefix, 0) == 0 && path.find('\\', prefix.size()) == std::string::npos)
                    names.push_back(path.substr(prefix.size()));
            }
            return names;
        };
        a.open = [this](const std::filesystem::path& p) -> std::optional<FontStream> {
            const std::string key = path_to_utf8(p);
            auto it = files.find(key);
            if (it == files.end()) return std::nullopt;
            slice_reads.push_back(key);
            now += open_ms;
            work += open_ms;
            const std::string* bytes = &it->second;
            FontStream stream;
            stream.size = bytes->size();
            stream.read = [this, bytes](std::uint64_t offset, std::span<unsigned char> out) {
                now += slow_read_ms;
                if (offset > bytes->size() || out.size() > bytes->size() - offset) return false;
                std::memcpy(out.data(), bytes->data() + offset, out.size());
                return true;
            };
            return stream;
        };
        a.read_whole = [this](const std::filesystem::path& p) -> std::optional<std::string> {
            const std::string key = path_to_utf8(p);
            whole_reads.push_back(key);
            if (std::find(unreadable.begin(), unreadable.end(), key) != unreadable.end()) return std::nullopt;
            auto it = files.find(key);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
        a.now_ms = [this] { return now; };
        a.work_ms = [this] {
            now += tick_ms + busy_ms;
            return work += tick_ms;
        };
        a.glyph_waits = {60'000, false};  // a limit that holds on a busy machine
        if (clocks != nullptr) {
            a.glyph_clock = clocks->factory();
            a.glyph_wall_ms = clocks->wall();
        }
        return a;
    }
};

std::string sys(std::string_view name) { return path_to_utf8(kSys) + "\\" + std::string(name); }

const SfntSpec kLatin{{{0x20, 0x7E}, {0xA0, 0x17F}, {0x400, 0x4FF}}};
const SfntSpec kCjk{{{0x3000, 0x30FF}, {0x4E00, 0x9FFF}}, true};
const SfntSpec kEmoji{{{0x2600, 0x27BF}, {0x1F300, 0x1F64F}}, true};

FontSet latin_set() {
    FontSet set;
    add_font(set, "text", make_font(kLatin), kFamilyProportional, true);
    set.sources["text"] = "segoeui.ttf";
    add_font(set, "mono", make_font({{{0x20, 0x7E}}}), kFamilyMonospace, true);
    set.families[std::string(kFamilySemibold)] = {"text"};
    set.families[std::string(kFamilyIcons)] = {"text"};
    return set;
}

// A font slow to read on a clock that moves a millisecond a reading: every other Han character from
// U+4E00, 32,768 ranges, read 64 characters a clock reading, over a file's time; Latin too if asked.
std::string slow_font(bool latin = false) {
    std::vector<std::pair<char32_t, char32_t>> chars;
    if (latin) chars.push_back({0x20, 0x7E});
    for (char32_t c = 0x4E00; c < 0x4E00 + 0x10000; c += 2) chars.push_back({c, c});
    return make_font({chars, true});
}

// Icons whose one glyph FreeType loads in some half a second (sfnt_builder.hpp's subroutine tree),
// ten times what a glyph may cost.
SfntSpec costly_icons() { return testing::cff_subroutine_tree({{0xE700, 0xEDFF}}, 10, 5); }

// How the atlas's builder draws one character from the font; none while its check is late.
std::optional<GlyphDraw> glyph_draw(FontCatalogue& fonts, const std::string& name, char32_t c, int pixel_height) {
    return fonts.glyph_draws(name, std::span<const char32_t>(&c, 1), pixel_height)[0];
}

std::string family_text(const FontCatalogue& f, std::string_view family) {
    std::string out;
    for (const auto& n : f.set().family(family)) out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST(FontFallback, CharactersTheSetHasReadNoFile) {
    FakeFolder folder;
    folder.put(kSys, "msyh.ttc", make_collection({kCjk}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "pl-PL", folder.access());
    for (char32_t c : {U'A', U'ę', U'Ł', U'Ж'}) EXPECT_TRUE(fonts.cover(kFamilyProportional, c));
    EXPECT_TRUE(folder.slice_reads.empty());
    EXPECT_TRUE(folder.whole_reads.empty());
    EXPECT_TRUE(fonts.fallbacks().empty());
}

TEST(FontFallback, TheScriptsOwnFontIsTriedFirstAndJoinsTheFamily) {
    FakeFolder folder;
    // By name, "arialuni.ttf" would come first in the folder; the script's own font wins.
    folder.put(kSys, "arialuni.ttf", make_font({{{0x20, 0x7E}, {0x3000, 0x9FFF}}, true}));
    folder.put(kSys, "msyh.ttc", make_collection({kCjk, kCjk}));
    folder.put(kSys, "seguiemj.ttf", make_font(kEmoji));
    FontCatalogue fonts(latin_set(), kSys, kUser, "en-GB", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'日'));
    EXPECT_EQ(family_text(fonts, kFamilyProportional), "text msyh.ttc");
    EXPECT_EQ(folder.slice_reads, std::vector<std::string>{sys("msyh.ttc")});
    EXPECT_EQ(folder.whole_reads, std::vector<std::string>{sys("msyh.ttc")});
    // Kana from the same font, already in memory: no more reading.
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'あ'));
    EXPECT_EQ(folder.whole_reads.size(), 1u);
    // Another family takes the loaded fall-back without reading it again.
    EXPECT_TRUE(fonts.cover(kFamilySemibold, U'日'));
    EXPECT_EQ(family_text(fonts, kFamilySemibold), "text msyh.ttc");
    EXPECT_EQ(folder.whole_reads.size(), 1u);
    // Emoji: its own font.
    EXPECT_TRUE(fonts.cover(kFamilyProportional, char32_t(0x1F600)));
    EXPECT_EQ(fonts.fallbacks(), (std::vector<std::string>{"msyh.ttc", "seguiemj.ttf"}));
}

TEST(FontFallback, TheLanguageOrdersTheHanFonts) {
    struct Case {
        const char* language;
        const char* chosen;
    };
    for (const Case& c : {Case{"ja-JP", "YuGothM.ttc"}, Case{"zh-CN", "msyh.ttc"}, Case{"zh-TW", "msjh.ttc"},
                          Case{"ko-KR", "malgun.ttf"}, Case{"en-US", "msyh.ttc"}}) {
        FakeFolder folder;
        for (const char* name : {"YuGothM.ttc", "msyh.ttc", "msjh.ttc", "malgun.ttf"})
            folder.put(kSys, name, make_font(kCjk));
        FontCatalogue fonts(latin_set(), kSys, kUser, c.language, folder.access());
        EXPECT_TRUE(fonts.cover(kFamilyProportional, U'漢')) << c.language;
        EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{c.chosen}) << c.language;
    }
}

TEST(FontFallback, AnyFontOfTheFoldersWhenTheScriptsFontsAreMissing) {
    // Wine's prefix: Debian's fonts under their own names, some in the user's folder.
    FakeFolder folder;
    folder.put(kSys, "DejaVuSans.ttf", make_font(kLatin));
    folder.put(kSys, "NotoColorEmoji.ttf", make_font({{{0x1F300, 0x1F64F}}, true, false}));
    folder.put(kUser, "Symbola.ttf", make_font(kEmoji));
    folder.put(kSys, "wqy-microhei.ttc", make_collection({kCjk}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'語'));
    EXPECT_TRUE(fonts.cover(kFamilyMonospace, char32_t(0x1F642)));
    EXPECT_EQ(family_text(fonts, kFamilyMonospace), "mono Symbola.ttf");
    // The colour-bitmap font can't be drawn: passed over, never read whole.
    EXPECT_EQ(folder.whole_reads,
              (std::vector<std::string>{sys("wqy-microhei.ttc"), path_to_utf8(kUser) + "\\Symbola.ttf"}));
}

TEST(FontFallback, ACharacterNoFontHasIsSearchedForOnce) {
    FakeFolder folder;
    folder.put(kSys, "msyh.ttc", make_font(kCjk));
    folder.put(kSys, "seguiemj.ttf", make_font(kEmoji));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    const char32_t nowhere = 0x10D00;  // Hanifi Rohingya: in none of them
    EXPECT_FALSE(fonts.cover(kFamilyProportional, nowhere));
    const auto reads = folder.slice_reads.size();
    EXPECT_GT(reads, 0u);
    EXPECT_FALSE(fonts.cover(kFamilyProportional, nowhere));
    EXPECT_FALSE(fonts.cover(kFamilySemibold, nowhere));
    EXPECT_EQ(folder.slice_reads.size(), reads);
    EXPECT_TRUE(folder.whole_reads.empty());
}

TEST(FontFallback, AFileThatCantBeReadWholeIsPassedOver) {
    FakeFolder folder;
    folder.put(kSys, "msyh.ttc", make_font(kCjk));
    folder.put(kSys, "YuGothM.ttc", make_font(kCjk));
    folder.unreadable.push_back(sys("msyh.ttc"));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'日'));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"YuGothM.ttc"});
}

TEST(FontFallback, AFontAlreadyInTheSetIsNotReadAgain) {
    FakeFolder folder;
    // The set's text font is segoeui.ttf; with Segoe UI Variable as text, segoeui.ttf is the
    // fall-back for Arabic, but here it is the text font itself and lacks the character.
    folder.put(kSys, "segoeui.ttf", make_font({{{0x20, 0x7E}, {0x600, 0x6FF}}}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'ع'));
    EXPECT_TRUE(folder.whole_reads.empty());
}

TEST(FontFallback, ScriptTableAndIgnorables) {
    EXPECT_EQ(script_font_files(U'अ', "")[0], "Nirmala.ttf");
    EXPECT_EQ(script_font_files(U'한', "")[0], "malgun.ttf");
    EXPECT_EQ(script_font_files(U'ก', "")[0], "LeelawUI.ttf");
    EXPECT_EQ(script_font_files(char32_t(0x1F600), "")[0], "seguiemj.ttf");
    EXPECT_EQ(script_font_files(U'カ', "ja")[0], "YuGothM.ttc");
    EXPECT_TRUE(script_font_files(U'A', "").empty());
    for (char32_t c : {0xFE0Fu, 0x200Du, 0x200Bu, 0x00ADu, 0xE0067u}) EXPECT_TRUE(is_default_ignorable(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {U'A', U' ', U'日', char32_t(0x1F600)}) EXPECT_FALSE(is_default_ignorable(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(FontFallback, ASearchEndsInTimeAndEachCharacterIsSearchedForOnce) {
    FakeFolder folder;
    folder.open_ms = 100;  // ten files a search
    for (int i = 0; i < 25; ++i) folder.put(kSys, "latin" + std::to_string(100 + i) + ".ttf", make_font(kLatin));
    folder.put(kSys, "zcjk.ttf", make_font(kCjk));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'日'));
    EXPECT_EQ(folder.slice_reads.size(), 10u);
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'日'));
    EXPECT_FALSE(fonts.cover(kFamilySemibold, U'日'));
    EXPECT_EQ(folder.slice_reads.size(), 10u) << "searched for again";
    // The next character's search goes on where the last one stopped.
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'月'));
    EXPECT_EQ(folder.slice_reads.size(), 20u);
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'本'));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"zcjk.ttf"});
    std::vector<std::string> opened = folder.slice_reads;
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(std::unique(opened.begin(), opened.end()), opened.end()) << "a file opened twice";
    // What the search gave up on comes from a fall-back once one is loaded, without a search.
    EXPECT_TRUE(fonts.cover(kFamilySemibold, U'日'));
    EXPECT_EQ(folder.slice_reads.size(), 26u);
}

TEST(FontFallback, AFaceTooSlowToReadIsPassedOverForNow) {
    FakeFolder folder;
    folder.tick_ms = 1;
    folder.put(kSys, "a-slow.ttf", slow_font());
    folder.put(kSys, "b-cjk.ttf", make_font({{{0x4E00, 0x4E10}}, true}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'丁'));  // U+4E01: not in the slow one
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'一'));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"b-cjk.ttf"});
    EXPECT_EQ(std::count(folder.slice_reads.begin(), folder.slice_reads.end(), sys("a-slow.ttf")), 1);
    EXPECT_EQ(std::count(folder.whole_reads.begin(), folder.whole_reads.end(), sys("a-slow.ttf")), 0);
}

TEST(FontFallback, AFaceThatRanOutOfTimeIsReadAgainLater) {
    // The text font: its characters once cost the GUI thread more than their time. Until it is read
    // again the text is drawn in fall-backs; then in the text font again.
    FontSet set = latin_set();
    add_font(set, "text", slow_font(true), kFamilyProportional, true);
    set.families[std::string(kFamilyProportional)] = {"text"};
    FakeFolder folder;
    folder.tick_ms = 1;
    FontCatalogue fonts(set, kSys, kUser, "", folder.access());
    EXPECT_FALSE(fonts.font_has("text", U'A'));
    folder.tick_ms = 0;  // cheap again
    EXPECT_FALSE(fonts.font_has("text", U'A')) << "read again at once";
    EXPECT_FALSE(fonts.retry_due().faces);
    const auto retry_at = fonts.next_retry_ms();
    ASSERT_TRUE(retry_at);
    EXPECT_EQ(*retry_at - folder.now, kFontRetryMs);
    folder.now = *retry_at;
    EXPECT_TRUE(fonts.retry_due().faces);
    EXPECT_TRUE(fonts.font_has("text", U'A'));
    EXPECT_TRUE(fonts.font_has("text", U'一'));
    EXPECT_FALSE(fonts.next_retry_ms());
    EXPECT_FALSE(fonts.retry_due().faces);
}

TEST(FontFallback, EachMissWaitsLongerUpToALimit) {
    FontSet set = latin_set();
    add_font(set, "text", slow_font(true), kFamilyProportional, true);
    FakeFolder folder;
    folder.tick_ms = 1;  // always too slow
    FontCatalogue fonts(set, kSys, kUser, "", folder.access());
    EXPECT_FALSE(fonts.font_has("text", U'A'));
    std::vector<std::int64_t> waits;
    for (int miss = 0; miss < 10; ++miss) {
        const std::int64_t now = folder.now;
        const auto at = fonts.next_retry_ms();
        ASSERT_TRUE(at);
        waits.push_back(*at - now);
        folder.now = *at;
        EXPECT_FALSE(fonts.retry_due().faces);
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000,
                                                300000}));
}

TEST(FontFallback, AFaceIsPassedOverForWhatItsReadCostsNeverForTheMachine) {
    // The text font's characters, read 64 a clock reading over some 510 readings: what that costs is
    // the GUI thread's own time, and the wall clock only caps a read that stalls. Late is no verdict:
    // read again after kFontRetryMs each time, never later; too slow waits longer each time.
    struct Case {
        const char* what;
        std::int64_t tick_ms;
        std::int64_t busy_ms;
        std::vector<std::int64_t> waits;  // for the next two reads; none when read in time
    };
    const std::int64_t cap = kFontWallCapTimes * kFontFileBudgetMs;
    for (const Case& c : {Case{"some 510 ms on the wall clock, none of its own", 0, 1, {}},
                          Case{"stalled past the wall clock's cap", 0, 4, {kFontRetryMs, kFontRetryMs}},
                          Case{"more of its own time than its budget", 1, 0, {kFontRetryMs, 2 * kFontRetryMs}}}) {
        FontSet set = latin_set();
        add_font(set, "text", slow_font(true), kFamilyProportional, true);
        FakeFolder folder;
        folder.tick_ms = c.tick_ms;
        folder.busy_ms = c.busy_ms;
        FontCatalogue fonts(set, kSys, kUser, "", folder.access());
        EXPECT_EQ(fonts.font_has("text", U'A'), c.waits.empty()) << c.what;
        EXPECT_LE(folder.now, cap + c.busy_ms) << c.what;
        std::vector<std::int64_t> waits;
        for (std::size_t read = 0; read < c.waits.size(); ++read) {
            const auto at = fonts.next_retry_ms();
            ASSERT_TRUE(at) << c.what;
            waits.push_back(*at - folder.now);
            folder.now = *at;
            EXPECT_FALSE(fonts.retry_due().faces) << c.what;
        }
        EXPECT_EQ(waits, c.waits) << c.what;
        // Once the machine gives the thread time again, the late one is read at its next try.
        if (c.busy_ms == 0) continue;
        folder.busy_ms = 0;
        if (const auto at = fonts.next_retry_ms()) folder.now = *at;
        fonts.retry_due();
        EXPECT_TRUE(fonts.font_has("text", U'A')) << c.what;
        EXPECT_FALSE(fonts.next_retry_ms()) << c.what;
    }
}

TEST(FontFallback, FilesSlowToAnswerAreLateNotPassedOver) {
    {
        // The script's font answers each read in 300 ms: its read ends at the wall clock's cap, and
        // the search is made again after kFontRetryMs each time, never later, until it answers in time.
        FakeFolder folder;
        folder.slow_read_ms = 300;
        folder.put(kSys, "msyh.ttc", make_font(kCjk));
        FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
        for (int search = 0; search < 3; ++search) {
            const std::int64_t started = folder.now;
            EXPECT_FALSE(fonts.cover(kFamilyProportional, U'日')) << search;
            EXPECT_LE(folder.now - started, kFontWallCapTimes * kFontFileBudgetMs + folder.slow_read_ms) << search;
            const auto at = fonts.next_retry_ms();
            ASSERT_TRUE(at);
            EXPECT_EQ(*at - folder.now, kFontRetryMs) << search;
            folder.now = *at;
            EXPECT_TRUE(fonts.retry_due().searches) << search;
        }
        EXPECT_TRUE(folder.whole_reads.empty());
        folder.slow_read_ms = 0;
        EXPECT_TRUE(fonts.cover(kFamilyProportional, U'日'));
        EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"msyh.ttc"});
    }
    // Many files, each in time but slow: the search ends at its cap, and is made again after
    // kFontRetryMs, going on where it stopped.
    FakeFolder folder;
    folder.slow_read_ms = 20;
    for (int i = 0; i < 25; ++i) folder.put(kSys, "latin" + std::to_string(100 + i) + ".ttf", make_font(kLatin));
    folder.put(kSys, "zcjk.ttf", make_font(kCjk));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    int searches = 0;
    for (bool found = false; !found && searches < 26;) {
        const std::int64_t started = folder.now;
        found = fonts.cover(kFamilyProportional, U'日');
        ++searches;
        // Its last file may take its own cap.
        EXPECT_LE(folder.now - started, kFontWallCapTimes * (kFontSearchBudgetMs + kFontFileBudgetMs)) << searches;
        if (found) break;
        const auto at = fonts.next_retry_ms();
        ASSERT_TRUE(at);
        EXPECT_EQ(*at - folder.now, kFontRetryMs) << searches;
        folder.now = *at;
        EXPECT_TRUE(fonts.retry_due().searches);
    }
    EXPECT_GT(searches, 1);
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"zcjk.ttf"});
    std::vector<std::string> opened = folder.slice_reads;
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(std::unique(opened.begin(), opened.end()), opened.end()) << "a file opened twice";
}

TEST(FontFallback, ASearchCutShortIsMadeAgainLater) {
    // The only font with the character took over its time to read: the search is made again later.
    FakeFolder folder;
    folder.tick_ms = 1;
    folder.put(kSys, "a-slow.ttf", slow_font());
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'一'));
    folder.tick_ms = 0;
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'一'));
    EXPECT_EQ(folder.slice_reads.size(), 1u) << "searched again at once";
    EXPECT_FALSE(fonts.retry_due().searches);
    const auto retry_at = fonts.next_retry_ms();
    ASSERT_TRUE(retry_at);
    folder.now = *retry_at;
    EXPECT_TRUE(fonts.retry_due().searches);
    EXPECT_FALSE(fonts.retry_due().searches) << "said twice";
    EXPECT_FALSE(fonts.next_retry_ms()) << "a due search waits for its character";
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'一'));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"a-slow.ttf"});
    // A search that looked at every file is not made again.
    EXPECT_FALSE(fonts.cover(kFamilyProportional, char32_t(0x6709)));
    const auto reads = folder.slice_reads.size();
    folder.now += kFontRetryMaxMs;
    EXPECT_FALSE(fonts.retry_due().searches);
    EXPECT_FALSE(fonts.cover(kFamilyProportional, char32_t(0x6709)));
    EXPECT_EQ(folder.slice_reads.size(), reads);
}

TEST(FontFallback, OnlyAFallBackFoundForAnEmojiDrawsInColour) {
    SfntSpec colour{{{0x2764, 0x2764}, {0xE700, 0xEDFF}, {0x1F600, 0x1F64F}}, true};
    colour.colour = true;
    colour.layers = 3;
    FakeFolder folder;
    folder.put(kSys, "seguiemj.ttf", make_font(colour));
    FontSet set = latin_set();
    // A user's icon font with colour layers, taken as the set's icon font.
    add_font(set, "icons", make_font(colour), kFamilyIcons, true);
    FontCatalogue fonts(set, kSys, kUser, "", folder.access());
    EXPECT_EQ(glyph_draw(fonts, "icons", 0xE711, 14), GlyphDraw::Outline);
    EXPECT_EQ(glyph_draw(fonts, "icons", 0x1F600, 14), GlyphDraw::Outline);
    // Found for a private-use character, the colour font draws plain; once it draws an emoji, in colour.
    EXPECT_TRUE(fonts.cover(kFamilyMonospace, 0xE712));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"seguiemj.ttf"});
    EXPECT_EQ(glyph_draw(fonts, "seguiemj.ttf", 0xE712, 14), GlyphDraw::Outline);
    EXPECT_TRUE(fonts.cover(kFamilyProportional, 0x1F600));
    EXPECT_EQ(glyph_draw(fonts, "seguiemj.ttf", 0x1F600, 14), GlyphDraw::Colour);
    EXPECT_EQ(glyph_draw(fonts, "seguiemj.ttf", 0x1F601, 20), GlyphDraw::Colour);
    EXPECT_EQ(glyph_draw(fonts, "seguiemj.ttf", U'A', 14), GlyphDraw::None);
    EXPECT_EQ(glyph_draw(fonts, "text", U'A', 14), GlyphDraw::Outline);
}

TEST(FontFallback, TheAtlasNeverRendersGlyphsOutOfAllProportion) {
    // The costly test font: each of its characters is 20 colour layers of a glyph 32 times the font's
    // height. Found for an icon and for an emoji, both are drawn as their small plain outlines.
    const std::filesystem::path costly = std::filesystem::path(TAVRIN_TEST_FONTS_DIR) / "costly" / "colr-layers.ttf";
    std::ifstream in(costly, std::ios::binary);
    ASSERT_TRUE(in) << costly << " is missing: build the test fonts";
    FakeFolder folder;
    folder.put(kUser, "colr-layers.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    ASSERT_TRUE(fonts.cover(kFamilyIcons, 0xE711));
    ASSERT_TRUE(fonts.cover(kFamilyProportional, 0x1F389));
    FaceGlyphs glyphs;
    glyphs[static_cast<std::size_t>(Face::Icons28)].add(0xE711);
    glyphs[static_cast<std::size_t>(Face::Text14)].add(0x1F389);
    ImFontAtlas atlas;
    AtlasRanges ranges;
    const Fonts faces = build_font_atlas(atlas, fonts, glyphs, 2.0, ranges);
    for (auto [face, c] : {std::pair{Face::Icons28, char32_t(0xE711)}, std::pair{Face::Text14, char32_t(0x1F389)}}) {
        ASSERT_NE(faces[face], nullptr);
        const ImFontGlyph* glyph = faces[face]->FindGlyphNoFallback(static_cast<ImWchar>(c));
        ASSERT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(c);
        EXPECT_FALSE(glyph->Colored) << std::hex << static_cast<unsigned>(c);
        const float size = face_spec(face).size_pt * 2;
        EXPECT_LE(glyph->X1 - glyph->X0, size) << std::hex << static_cast<unsigned>(c);
        EXPECT_LE(glyph->Y1 - glyph->Y0, size) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_LE(atlas.TexWidth, 1024);
}

TEST(FontFallback, AFontWhoseGlyphsCostTooMuchIsPassedOverForNow) {
    // The user's icon font, valid, but each glyph costs FreeType half a second: it draws none of them
    // for now, and is told again later, each time later still; the other fonts draw on.
    FontSet set = latin_set();
    add_font(set, "icons", make_font(costly_icons()), kFamilyIcons, true);
    FakeFolder folder;
    FontCatalogue fonts(set, kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.font_has("icons", 0xE711));
    const char32_t chars[] = {0xE711, 0xE712};
    EXPECT_EQ(fonts.glyph_draws("icons", chars, 14),
              (std::vector<std::optional<GlyphDraw>>{GlyphDraw::None, GlyphDraw::None}));
    EXPECT_FALSE(fonts.font_has("icons", 0xE711));
    EXPECT_EQ(glyph_draw(fonts, "text", U'A', 14), GlyphDraw::Outline);
    // The clock jumps: the last check, still in its glyph, is waited for (late, no verdict).
    const auto told_draw = [&] {
        std::optional<GlyphDraw> draw = glyph_draw(fonts, "icons", 0xE711, 14);
        while (!draw && testing::eventually([&] { return fonts.retry_due().faces; }))
            draw = glyph_draw(fonts, "icons", 0xE711, 14);
        return draw;
    };
    std::vector<std::int64_t> waits;
    for (int miss = 0; miss < 3; ++miss) {
        const auto at = fonts.next_retry_ms();
        ASSERT_TRUE(at);
        waits.push_back(*at - folder.now);
        folder.now = *at;
        EXPECT_TRUE(fonts.retry_due().faces) << "its characters are read again";
        EXPECT_EQ(told_draw(), GlyphDraw::None);
        EXPECT_FALSE(fonts.font_has("icons", 0xE711));
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{kFontRetryMs, 2 * kFontRetryMs, 4 * kFontRetryMs}));
}

TEST(FontFallback, AFallBackWhoseGlyphCostsTooMuchIsPassedOverForNow) {
    {
        // Alone: the search is cut short and made again later, reading the font again.
        FakeFolder folder;
        folder.put(kSys, "a-costly.otf", make_font(costly_icons()));
        FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
        EXPECT_FALSE(fonts.cover(kFamilyIcons, 0xE711));
        EXPECT_TRUE(fonts.fallbacks().empty());
        EXPECT_EQ(folder.whole_reads, std::vector<std::string>{sys("a-costly.otf")});
        const auto retry_at = fonts.next_retry_ms();
        ASSERT_TRUE(retry_at);
        folder.now = *retry_at;
        EXPECT_TRUE(fonts.retry_due().searches);
        // Read again once its check given up on has ended: until then the search waits for it.
        EXPECT_TRUE(testing::eventually([&] {
            EXPECT_FALSE(fonts.cover(kFamilyIcons, 0xE711));
            if (const auto at = fonts.next_retry_ms()) folder.now = std::max(folder.now, *at);
            fonts.retry_due();
            return folder.whole_reads.size() == 2;
        }));
        EXPECT_TRUE(fonts.fallbacks().empty());
    }
    // Before another that draws the character: that one is taken.
    FakeFolder folder;
    folder.put(kSys, "a-costly.otf", make_font(costly_icons()));
    folder.put(kSys, "b-icons.ttf", make_font({{{0xE700, 0xEDFF}}}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyIcons, 0xE711));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"b-icons.ttf"});
    EXPECT_EQ(glyph_draw(fonts, "b-icons.ttf", 0xE711, 14), GlyphDraw::Outline);
}

// Whether the face draws each character, and visibly: "V" drawn, "b" a blank, "-" no glyph (the mark).
std::string drawn(const ImFont* face, std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) {
        const ImFontGlyph* glyph = face->FindGlyphNoFallback(static_cast<ImWchar>(c));
        out += glyph == nullptr ? '-' : glyph->Visible ? 'V' : 'b';
    }
    return out;
}

TEST(FontFallback, ALateCheckNeverCostsTheTextFont) {
    // The text font's check of new characters isn't told in time (a machine too busy to run it):
    // what was told of it is drawn, the rest as blanks, never as the mark of a missing character nor
    // from another font; once the check has ended, the atlas is built again with them.
    testing::GlyphClocks clocks;
    FakeFolder folder;
    folder.clocks = &clocks;
    folder.put(kSys, "DejaVuSans.ttf", make_font(kLatin));  // would draw them, were the text font passed over
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    FaceGlyphs glyphs;
    GlyphSet& text14 = glyphs[static_cast<std::size_t>(Face::Text14)];
    text14.add_text("Ab");
    ImFontAtlas atlas;
    AtlasRanges ranges;
    Fonts faces = build_font_atlas(atlas, fonts, glyphs, 1.0, ranges);
    ASSERT_NE(faces.text14, nullptr);
    EXPECT_EQ(drawn(faces.text14, U"Ab"), "VV");
    clocks.passing = 0;
    clocks.hold_all();
    text14.add_text("Cd");
    faces = build_font_atlas(atlas, fonts, glyphs, 1.0, ranges);
    ASSERT_NE(faces.text14, nullptr);
    EXPECT_EQ(drawn(faces.text14, U"AbCd"), "VVbb");
    EXPECT_EQ(faces.text14->FindGlyphNoFallback(U'C')->AdvanceX, faces.text14->FontSize / 2);
    EXPECT_TRUE(fonts.font_has("text", U'C'));
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'C'));
    EXPECT_TRUE(folder.slice_reads.empty()) << "searched for a fall-back";
    // Looked at again soon; built again once the check has ended.
    const auto at = fonts.next_retry_ms();
    ASSERT_TRUE(at);
    EXPECT_EQ(*at - folder.now, kLateGlyphsLookMs);
    EXPECT_FALSE(fonts.retry_due().faces);
    clocks.release();
    ASSERT_TRUE(testing::eventually([&] { return fonts.retry_due().faces; }));
    EXPECT_FALSE(fonts.next_retry_ms());
    faces = build_font_atlas(atlas, fonts, glyphs, 1.0, ranges);
    EXPECT_EQ(drawn(faces.text14, U"AbCd"), "VVVV");
    EXPECT_TRUE(fonts.fallbacks().empty());
}

// While nothing is told of the text font: "Ab" and the mark's place are blanks at the text face's
// own size, never ImGui's font nor marks; the mono face draws on.
::testing::AssertionResult text_blank_mono_drawn(const Fonts& faces) {
    if (faces.text13 == nullptr) return ::testing::AssertionFailure() << "no text face: ImGui's own font stands in";
    if (faces.text13->FontSize != baked_font_size(13, 2.0))
        return ::testing::AssertionFailure() << "the text face is " << faces.text13->FontSize << " px";
    if (const std::string text = drawn(faces.text13, U"Ab?"); text != "bbb")
        return ::testing::AssertionFailure() << "the text face drew \"" << text << "\"";
    if (faces.mono13 == nullptr) return ::testing::AssertionFailure() << "no mono face";
    if (const std::string mono = drawn(faces.mono13, U"?"); mono != "V")
        return ::testing::AssertionFailure() << "the mono face drew \"" << mono << "\"";
    return ::testing::AssertionSuccess();
}

TEST(FontFallback, AFaceWithNothingToldYetDrawsBlanksNotTheToolkitsFont) {
    // The first check of all is late: the faces hold blanks at their own size until it has ended.
    testing::GlyphClocks clocks;
    clocks.held = 1;
    clocks.passing = 0;
    FakeFolder folder;
    folder.clocks = &clocks;
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    FaceGlyphs glyphs;
    glyphs[static_cast<std::size_t>(Face::Text13)].add_text("Ab");
    ImFontAtlas atlas;
    AtlasRanges ranges;
    Fonts faces = build_font_atlas(atlas, fonts, glyphs, 2.0, ranges);
    // Another font's check doesn't wait for it.
    ASSERT_TRUE(text_blank_mono_drawn(faces));
    clocks.release();
    ASSERT_TRUE(testing::eventually([&] { return fonts.retry_due().faces; }));
    faces = build_font_atlas(atlas, fonts, glyphs, 2.0, ranges);
    EXPECT_EQ(drawn(faces.text13, U"Ab?"), "VVV");
}

TEST(FontFallback, ALateReadNeverCostsTheTextFont) {
    // The text font's read stalls past the wall clock's cap (a machine that gives the GUI thread no
    // time): nothing is known of it yet, so its characters are drawn as blanks at its size, never in
    // ImGui's own font nor from a font of the folders, the other fonts draw on, and it is read
    // again after kFontRetryMs.
    FontSet set = latin_set();
    add_font(set, "text", slow_font(true), kFamilyProportional, true);
    FakeFolder folder;
    folder.busy_ms = 4;
    folder.put(kSys, "DejaVuSans.ttf", make_font(kLatin));  // would draw them, were the text font passed over
    FontCatalogue fonts(set, kSys, kUser, "", folder.access());
    FaceGlyphs glyphs;
    glyphs[static_cast<std::size_t>(Face::Text13)].add_text("Ab");
    ImFontAtlas atlas;
    AtlasRanges ranges;
    Fonts faces = build_font_atlas(atlas, fonts, glyphs, 2.0, ranges);
    ASSERT_TRUE(text_blank_mono_drawn(faces));
    // What the text font may have is not looked for elsewhere meanwhile.
    EXPECT_FALSE(fonts.cover(kFamilyProportional, U'C'));
    EXPECT_FALSE(fonts.cover(kFamilySemibold, U'C'));
    EXPECT_TRUE(folder.slice_reads.empty()) << "searched for a fall-back";
    const auto at = fonts.next_retry_ms();
    ASSERT_TRUE(at);
    EXPECT_LE(*at - folder.now, kFontRetryMs);
    folder.busy_ms = 0;
    folder.now = *at;
    EXPECT_TRUE(fonts.retry_due().faces);
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'C'));
    glyphs[static_cast<std::size_t>(Face::Text13)].add(U'C');
    faces = build_font_atlas(atlas, fonts, glyphs, 2.0, ranges);
    ASSERT_NE(faces.text13, nullptr);
    EXPECT_EQ(drawn(faces.text13, U"AbC?"), "VVVV");
    EXPECT_TRUE(fonts.fallbacks().empty());
    EXPECT_TRUE(folder.slice_reads.empty());
}

TEST(FontFallback, AFallBackWhoseCheckIsLateIsTakenOnceItEnds) {
    // Its check stays with it: not passed over, the next search takes it once it has ended, and
    // a search that waited only for it is made again after kFontRetryMs, never later.
    testing::GlyphClocks clocks;
    clocks.held = 1;
    clocks.passing = 0;
    FakeFolder folder;
    folder.clocks = &clocks;
    folder.put(kSys, "a-icons.ttf", make_font({{{0xE700, 0xEDFF}}}));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    for (int search = 0; search < 3; ++search) {
        EXPECT_FALSE(fonts.cover(kFamilyIcons, 0xE711));
        const auto at = fonts.next_retry_ms();
        ASSERT_TRUE(at);
        EXPECT_EQ(*at - folder.now, kFontRetryMs) << search;
        folder.now = *at;
        EXPECT_TRUE(fonts.retry_due().searches);
    }
    EXPECT_TRUE(fonts.fallbacks().empty());
    EXPECT_EQ(folder.whole_reads.size(), 1u) << "read again while its check runs";
    clocks.release();
    char32_t c = 0xE712;
    EXPECT_TRUE(testing::eventually([&] { return fonts.cover(kFamilyIcons, c++); }));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"a-icons.ttf"});
    EXPECT_TRUE(fonts.cover(kFamilyIcons, 0xE711));
    EXPECT_EQ(glyph_draw(fonts, "a-icons.ttf", 0xE711, 14), GlyphDraw::Outline);
}

TEST(FontFallback, TheLimitsMeasureWorkNotTime) {
    // The budgets are this thread's work; the retries and the caps are the wall clock's, but in
    // snapshot mode, whose every clock is this thread's.
    const FontFileAccess steady = steady_font_file_access();
    EXPECT_EQ(steady.glyph_waits.wall_ms, kWaitForVerdicts.wall_ms);
    EXPECT_TRUE(steady.glyph_waits.for_threads);
    const FontFileAccess real = real_font_file_access();
    EXPECT_EQ(real.glyph_waits.wall_ms, kGlyphCheckWaitMs);
    EXPECT_FALSE(real.glyph_waits.for_threads);
    struct Clock {
        const char* what;
        const std::function<std::int64_t()>& clock;
        bool wall;
    };
    for (const Clock& c : {Clock{"the budgets", real.work_ms, false}, Clock{"the retries", real.now_ms, true},
                           Clock{"snapshot mode's budgets", steady.work_ms, false},
                           Clock{"snapshot mode's retries", steady.now_ms, false}}) {
        ASSERT_TRUE(c.clock) << c.what;
        const std::int64_t before = c.clock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (c.wall) {
            EXPECT_GE(c.clock() - before, 300) << c.what;
            continue;
        }
        EXPECT_LT(c.clock() - before, 100) << c.what << ": the wall clock";
        // This thread's work moves it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (c.clock() - before < 50 && std::chrono::steady_clock::now() < until) {
        }
        EXPECT_GE(c.clock() - before, 50) << c.what;
    }
}

TEST(FontFallback, FacesFreeTypeRefusesArePassedOver) {
    FakeFolder folder;
    folder.put(kSys, "a-cff.otf", make_font({kCjk.chars, true, true, true}));
    folder.put(kSys, "b-symbol.ttf", make_font({{{0x3000, 0x9FFF}}, false, true, false, true}));
    folder.put(kSys, "c-bitmaps.ttf", make_font({kCjk.chars, true, false}));
    folder.put(kSys, "d-words.ttf", "not a font");
    folder.put(kSys, "e-cjk.ttf", make_font(kCjk));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'日'));
    EXPECT_EQ(fonts.fallbacks(), std::vector<std::string>{"e-cjk.ttf"});
    EXPECT_EQ(folder.whole_reads, std::vector<std::string>{sys("e-cjk.ttf")});
}

TEST(FontFallback, ARefusedFontDrawsNothing) {
    FakeFolder folder;
    folder.put(kSys, "DejaVuSans.ttf", make_font(kLatin));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    EXPECT_TRUE(fonts.font_has("text", U'A'));
    fonts.refuse("text");
    EXPECT_FALSE(fonts.font_has("text", U'A'));
    // Another font of the folders draws it instead.
    EXPECT_TRUE(fonts.cover(kFamilyProportional, U'A'));
    EXPECT_EQ(family_text(fonts, kFamilyProportional), "text DejaVuSans.ttf");
}

TEST(FontFallback, FilesOverTheSizeLimitAreNotRead) {
    testing::ScratchDir dir("fonts");
    const auto big = dir / "big.ttf";
    const auto small = dir / "small.ttf";
    {
        std::ofstream out(small, std::ios::binary);
        out << make_font(kCjk);
        std::ofstream grown(big, std::ios::binary);
        grown << make_font(kCjk);
    }
    std::filesystem::resize_file(big, kMaxFontFileBytes + 1);
    const FontFileAccess real = real_font_file_access();
    EXPECT_FALSE(real.read_whole(big));
    EXPECT_FALSE(real.open(big));
    auto whole = real.read_whole(small);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, make_font(kCjk));
    auto stream = real.open(small);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size, whole->size());
    EXPECT_TRUE(FontLibrary().read_face(*stream, Deadline{}).face);
    EXPECT_FALSE(real.read_whole(dir.path())) << "a folder";
    EXPECT_FALSE(real.read_whole(dir / "missing.ttf"));
}

TEST(FontFallback, GrantingGlyphsStopsInTimeAndKeepsTheRestWanted) {
    FakeFolder folder;
    folder.open_ms = 600;
    for (const char* name : {"a.ttf", "b.ttf", "c.ttf"}) folder.put(kSys, name, make_font(kLatin));
    FontCatalogue fonts(latin_set(), kSys, kUser, "", folder.access());
    ImFont font;  // a face with no glyphs: every character is wanted
    Fonts faces;
    faces.text14 = &font;
    GlyphSink sink;
    sink.set_fonts(faces);
    FaceGlyphs glyphs;
    sink.note(&font, "日月本");
    // 日's search opens two files and ends; the time is up, 月 and 本 wait.
    EXPECT_FALSE(grant_wanted_glyphs(sink, fonts, glyphs));
    EXPECT_EQ(folder.slice_reads.size(), 2u);
    auto wanted = sink.take_wanted();
    ASSERT_EQ(wanted.size(), 2u);
    EXPECT_EQ(wanted[0].c, U'月');
    EXPECT_EQ(wanted[1].c, U'本');
    for (const WantedGlyph& w : wanted) sink.keep_wanted(w);
    // The next round takes them; given up on, nothing is wanted again.
    EXPECT_FALSE(grant_wanted_glyphs(sink, fonts, glyphs));
    EXPECT_FALSE(sink.has_wanted());
    EXPECT_EQ(folder.slice_reads.size(), 3u);
    sink.note(&font, "日月本");
    EXPECT_FALSE(sink.has_wanted());
}

}  // namespace
}  // namespace tavrin::gui
