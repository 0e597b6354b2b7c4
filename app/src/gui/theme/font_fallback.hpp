// A font for every character: the font set's own families first, then fall-back fonts looked for
// in the fonts folders only when a drawn text needs a character the set lacks (a Japanese title, an
// emoji), so that a Latin-only history never reads or holds a 20 MB CJK font. The fonts made for
// the character's script are tried first (Yu Gothic UI, Microsoft YaHei UI, Malgun Gothic, Nirmala
// UI, Segoe UI Emoji...), then every other font file of the folders, by name, FreeType reading only
// the tables it needs to tell a face's characters (gui/theme/font_face.hpp). Any program of the user
// may put a file in the user's fonts folder: a face FreeType or the atlas refuses is passed over,
// files are read up to kMaxFontFileBytes, and a search is bounded in time and made once a character
// (again later when it ran out of time). What reading and searching may cost is measured in the GUI
// thread's own time, so a busy machine passes no face over; the wall clock only ends one that
// stalls, which is late, no verdict. How the atlas would draw a font's glyphs is told on threads of
// their own (gui/theme/glyph_checks.hpp): a font whose glyphs cost too much is passed over for now,
// as a face too slow to read; one whose check is late is not: what was told of it is drawn, and the
// rest once its check ends. Colour is drawn only for the faces found for emoji. Pure apart from the
// file access, the checking threads and the clocks, which tests replace. GUI thread only (one
// catalogue per host).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/theme/font_face.hpp"
#include "gui/theme/font_set.hpp"
#include "gui/theme/glyph_checks.hpp"

namespace tavrin::gui {

// The search of the fonts folders for one character ends after this much of the GUI thread's own
// time (the files read so far keep what was learnt of them); the character is then drawn as the
// fallback mark.
inline constexpr std::int64_t kFontSearchBudgetMs = 1000;
// A face that takes more than this of the GUI thread's own time to open and tell its characters (a
// damaged character map; a real font takes milliseconds) is passed over for now and read again
// after kFontRetryMs, twice as long after each further miss, at most kFontRetryMaxMs. So is a search
// of the folders that ran out of its time, and a face whose glyphs cost too much.
inline constexpr std::int64_t kFontFileBudgetMs = 250;
inline constexpr std::int64_t kFontRetryMs = 2000;
inline constexpr std::int64_t kFontRetryMaxMs = 300'000;
// A read or a search also ends once it has taken this many times its budget on the wall clock (a
// file slow to answer, a machine too busy to give the GUI thread time): late, no verdict. The face
// is read again, or the search made again, after kFontRetryMs, never later; so is a search that
// waited only for glyph checks still running (of fonts it tried). Until a face of the set is read,
// nothing is known of it: its characters are drawn as blanks, not from another font.
inline constexpr std::int64_t kFontWallCapTimes = 4;
// While a glyph check of a font in use runs late, whether it ended is looked at this often.
inline constexpr std::int64_t kLateGlyphsLookMs = 100;
// Font files listed in one folder, at most.
inline constexpr std::size_t kMaxFolderFonts = 4096;

struct FontFileAccess {
    // The font files (.ttf, .ttc, .otf, .otc) of a folder by name, at most kMaxFolderFonts; empty
    // when it can't be listed.
    std::function<std::vector<std::string>(const std::filesystem::path& dir)> list;
    // A font file open for FreeType to read slices of; none when it can't be opened or is larger
    // than kMaxFontFileBytes.
    std::function<std::optional<FontStream>(const std::filesystem::path& file)> open;
    FileReader read_whole;  // up to kMaxFontFileBytes
    // The wall clock, of the retries and of the caps on reading and searching; and the clock of their
    // budgets, what they cost (now_ms when empty).
    std::function<std::int64_t()> now_ms;
    std::function<std::int64_t()> work_ms;
    // The clock of a checking thread's own time, made on that thread, the waits for a check, and the
    // wall clock they are measured on (the steady clock when empty).
    std::function<ThreadTime()> glyph_clock = this_thread_time;
    GlyphWaits glyph_waits;
    std::function<std::int64_t()> glyph_wall_ms;
};
// The budgets in the calling thread's own time (what reading and searching cost the GUI thread, not
// how long the machine took), the retries and the caps on the wall clock, and glyph checks waited
// for at most kGlyphCheckWaitMs.
FontFileAccess real_font_file_access();
// Snapshot mode's, which must draw the same pictures on a busy machine: the retries and the caps too
// in the calling thread's own time, so that when something is tried again follows the GUI's work
// alone and nothing is ever late (a read that stalls holds snapshot mode up), and every glyph check
// waited for until its verdict (kWaitForVerdicts).
FontFileAccess steady_font_file_access();

// The Windows fonts made for the script of `c`, best first; `language` (a locale name such as
// "ja-JP") orders the CJK fonts for Han characters. Empty for scripts the UI fonts cover.
std::vector<std::string_view> script_font_files(char32_t c, std::string_view language);

// Characters that are never seen when no font has them (variation selectors, zero-width joiners,
// direction marks...): drawn as nothing rather than as the fallback mark.
bool is_default_ignorable(char32_t c);

// Emoji and pictographs: the characters a colour font is worth drawing.
bool is_emoji(char32_t c);

// What retry_due found: faces read in time now, or whose late glyph checks ended (the atlases must be
// built again, and characters given up on asked for again), and searches of the folders that may be
// made again (characters given up on must be asked for again).
struct RetriesDue {
    bool faces = false;
    bool searches = false;
};

class FontCatalogue {
public:
    FontCatalogue() = default;
    FontCatalogue(FontSet set, std::filesystem::path system_dir, std::filesystem::path user_dir, std::string language,
                  FontFileAccess access);

    const FontSet& set() const { return set_; }

    // Whether `family` can draw c. When none of its fonts has it, the proportional fonts, the
    // fall-backs already loaded and then the fonts folders are searched, and the first font that
    // has it joins the end of the family. The folders are searched once a character: one that no
    // font had is never searched for again; one whose search ran out of time or was late, or passed
    // over a file for time, is searched for again once retry_due() says so. Not while a font tried
    // before them is late to be read: that one may have it. A fall-back found for an emoji draws in
    // colour.
    bool cover(std::string_view family, char32_t c);

    // Whether the loaded font of that name has a glyph for c (none when FreeType refuses the face,
    // or for now when reading it ran out of time or was late, or its glyphs cost too much).
    bool font_has(const std::string& name, char32_t c) { return loaded_face(name).chars.has(c); }
    // How the atlas's builder draws each character from that font at `pixel_height`
    // (gui/theme/font_face.hpp): in colour only from a fall-back found for an emoji. None for every
    // one when the check costs too much: the font is then passed over for now. When the check is late,
    // those not told yet are unknown, as is every one while reading the face is late: the font is not
    // passed over, and retry_due() says when the atlas may be built again with them.
    std::vector<std::optional<GlyphDraw>> glyph_draws(const std::string& name, std::span<const char32_t> chars,
                                                      int pixel_height);

    // The atlas could not be built with that font: it draws nothing from now on.
    void refuse(const std::string& name);

    // Reads again the faces that ran out of time whose time has come, looks whether late glyph checks
    // ended, and tells what that changed.
    RetriesDue retry_due();
    // When retry_due() has something to do next (the clock's time), if anything.
    std::optional<std::int64_t> next_retry_ms() const;

    // Fall-back fonts read so far, by file name, in the order found.
    const std::vector<std::string>& fallbacks() const { return fallbacks_; }

    // The clock of the retries.
    std::int64_t now_ms() const { return access_.now_ms ? access_.now_ms() : 0; }

private:
    // A read or a search that ran out of time, or was late: when to try again.
    struct Late {
        int misses = 0;
        std::int64_t retry_at = 0;
        bool no_verdict = false;  // only late: nothing was learnt of it
    };
    struct LoadedFont {
        FaceInfo face;
        std::optional<Late> late;
        int costly_misses = 0;  // glyph checks given up on: each waits longer
    };
    struct FontFile {
        std::optional<CharCoverage> chars;  // none: refused, or late
        std::optional<Late> late;
    };
    struct Search {
        bool settled = false;  // every file was looked at: never again
        Late late;
        bool told = false;     // retry_due() said it is due; it waits for the character to be asked for
    };
    // What a search found a file that has the character to draw, as the whole file.
    enum class WholeFile { Draws, Lacks, TooCostly, Late };

    const FaceInfo& loaded_face(const std::string& name);
    const FontFile& font_file(const std::filesystem::path& file);
    bool is_loaded_file(std::string_view file_name) const;
    // The first file of the folders that has c, but for those `skipped`; `cut_short` when it ran out
    // of time or passed a file over for time, `late` when it, or a file's read, was only late.
    std::optional<std::pair<std::string, std::filesystem::path>> find_file(char32_t c, const Deadline& deadline,
                                                                           const std::set<std::string>& skipped,
                                                                           bool& cut_short, bool& late);
    Deadline deadline_in(std::int64_t budget_ms) const;
    bool is_due(const std::optional<Late>& late) const { return late && now_ms() >= late->retry_at; }
    Late next_try(const std::optional<Late>& late) const { return after_misses(late ? late->misses : 0); }
    Late after_misses(int misses) const;
    // After a read or a search that was only late: kFontRetryMs, the misses as they were.
    Late again_soon(const std::optional<Late>& late) const;
    // When to read a face again after this read of it (none: it was read in time).
    std::optional<Late> after_reading(const FaceReading& read, const std::optional<Late>& late) const;
    // A font of the set whose read was late: nothing is known of it yet.
    bool unread(std::string_view name) const;
    // Whether the whole file of a font found for c draws it, told by a glyph check.
    WholeFile whole_file_draws(const std::string& name, const FontBytes& bytes, char32_t c);
    // c is drawn from that font: a fall-back found for an emoji draws in colour.
    void drawn_from(const std::string& name, char32_t c);

    FontSet set_;
    std::filesystem::path system_dir_;
    std::filesystem::path user_dir_;
    std::string language_;
    FontFileAccess access_;
    FontLibrary library_;
    std::unique_ptr<GlyphChecker> checker_;
    std::vector<std::string> fallbacks_;
    std::set<std::string, std::less<>> colour_;  // fall-backs found for an emoji
    std::map<std::string, LoadedFont, std::less<>> loaded_;
    std::map<std::string, FontFile, std::less<>> files_;  // by path text
    std::optional<std::vector<std::filesystem::path>> listing_;
    std::map<char32_t, Search> searched_;
    std::set<std::string, std::less<>> late_glyphs_;  // fonts in use whose glyph check runs late
};

}  // namespace tavrin::gui
