/*
 * Finds a font for a character that a family can't draw, and keeps what was learnt on the way.
 * cover() asks the fonts in memory first, through loaded_face(); then find_file() walks the
 * folders, where font_file() keeps what it read of a file by path, and a file that passes a glyph
 * check joins the set and the fall-backs. An entry of loaded_ or files_ that holds a Late is read
 * again once its time has come; one that holds none stands as it is. retry_due() reads due faces
 * itself but only reports due searches: cover() makes them when the character is asked for again.
 */
#include "gui/theme/font_fallback.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <span>
#include <system_error>
#include <utility>

#include "base/text.hpp"

namespace tavrin::gui {

namespace {

// Both ends belong to the range, so a single character is written {c, c}.
struct Span {
    char32_t first;
    char32_t last;
};

// A plain scan: the ranges need no order and may touch or overlap.
bool in(char32_t c, std::span<const Span> spans) {
    return std::any_of(spans.begin(), spans.end(), [c](const Span& s) { return c >= s.first && c <= s.last; });
}
// Lets callers write the ranges in the call itself; the list lives until that call returns, and
// the span over it is not kept.
bool in(char32_t c, std::initializer_list<Span> spans) { return in(c, std::span<const Span>(spans.begin(), spans.size())); }

// Whole blocks, not single emoji: U+2318 counts as one too, though it is a plain technical sign.
constexpr Span kEmoji[] = {{0x1F000, 0x1FAFF}, {0x2600, 0x27BF}, {0x2B00, 0x2BFF}, {0x2300, 0x23FF}};

// The prefix must end the name or be followed by a separator: "ja", "ja-JP" and "JA_jp" match
// "ja", "jav" does not. Only `language` is lowered, so `prefix` must be given in lower case.
bool starts_with_language(std::string_view language, std::string_view prefix) {
    const std::string l = lower_ascii(language);
    return l == prefix || (l.size() > prefix.size() && l.compare(0, prefix.size(), prefix) == 0 &&
                           (l[prefix.size()] == '-' || l[prefix.size()] == '_'));
}

// The views point at string literals, so they stay valid after the return; the same holds for
// script_font_files().
std::vector<std::string_view> han_fonts(std::string_view language) {
    if (starts_with_language(language, "ja")) return {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc", "msyh.ttc"};
    if (starts_with_language(language, "ko")) return {"malgun.ttf", "msyh.ttc", "gulim.ttc"};
    const std::string l = lower_ascii(language);
    if (starts_with_language(l, "zh")) {
        // A region or the script is enough: "zh-TW" and "zh-Hant" both count. A bare "zh" or
        // "zh-CN" has none of these and takes the list below.
        const bool traditional = l.find("-tw") != std::string::npos || l.find("-hk") != std::string::npos ||
                                 l.find("-mo") != std::string::npos || l.find("hant") != std::string::npos;
        if (traditional) return {"msjh.ttc", "mingliub.ttc", "msyh.ttc", "YuGothM.ttc"};
        return {"msyh.ttc", "simsun.ttc", "msjh.ttc", "YuGothM.ttc"};
    }
    // YaHei also has the kana: a Japanese text then comes out of one font.
    return {"msyh.ttc", "YuGothM.ttc", "msjh.ttc", "malgun.ttf", "simsun.ttc"};
}

bool is_font_file_name(std::string_view name) {
    const std::string l = lower_ascii(name);
    for (std::string_view ext : {".ttf", ".ttc", ".otf", ".otc"}) {
        // Strictly longer than the extension: a file named just ".ttf" is no font file.
        if (l.size() > ext.size() && l.compare(l.size() - ext.size(), ext.size(), ext) == 0) return true;
    }
    return false;
}

std::filesystem::path in_folder(const std::filesystem::path& dir, std::string_view name) {
    // A backslash, not the native separator: the folders are Windows paths on every build.
    return path_from_utf8(path_to_utf8(dir) + "\\" + std::string(name));
}

// Cuts at the last separator of either kind; a text without one is returned whole.
std::string file_name_of(const std::string& path_text) {
    const auto cut = path_text.find_last_of("\\/");
    return cut == std::string::npos ? path_text : path_text.substr(cut + 1);
}

}  // namespace

FontFileAccess real_font_file_access() {
    FontFileAccess access;
    access.list = [](const std::filesystem::path& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        // The error_code forms don't throw: a folder that can't be opened gives an empty list, and
        // an error half-way ends the loop with the names found so far.
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // An error code of its own, so that an entry whose type can't be read is skipped
            // without ending the whole listing.
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec)) continue;
            std::string name = path_to_utf8(it->path().filename());
            if (is_font_file_name(name)) names.push_back(std::move(name));
            // The cap comes before the sort: in a larger folder, the directory's own order decides
            // which names are kept.
            if (names.size() == kMaxFolderFonts) break;
        }
        // Directory order is not defined; sorting makes the order in which find_file() tries the
        // files follow their names, whatever their case.
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return lower_ascii(a) < lower_ascii(b); });
        return names;
    };
    access.open = [](const std::filesystem::path& file) -> std::optional<FontStream> {
        // Shared because std::function needs a callable it can copy and a stream can't be copied;
        // the file stays open as long as a copy of `read` does. Opened at its end, so that tellg()
        // gives the size.
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary | std::ios::ate);
        if (!*in) return std::nullopt;
        const std::streamoff size = in->tellg();
        // Also catches tellg() failing, which gives -1, and an empty file.
        if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxFontFileBytes) return std::nullopt;
        FontStream stream;
        stream.size = static_cast<std::uint64_t>(size);
        stream.read = [in](std::uint64_t offset, std::span<unsigned char> out) {
            // A read that ran past the end leaves the stream failed, and seekg() would then do
            // nothing; cleared, one failed slice doesn't spoil the next.
            in->clear();
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
            // A short read is a failure, even though part of `out` was filled.
            return static_cast<std::size_t>(in->gcount()) == out.size();
        };
        return stream;
    };
    access.read_whole = real_file_reader();
    access.now_ms = steady_ms;
    // this_thread_time() runs here, as the lambda is made, not at its first call: this function
    // must be called on the thread whose reads are to be measured.
    access.work_ms = [own = this_thread_time()] { return own() / 1000; };
    return access;
}

FontFileAccess steady_font_file_access() {
    FontFileAccess access = real_font_file_access();
    // Budget and cap now run on one clock, and the cap is four times the budget: a read given 250
    // ms is spent at 250, long before it could count as stalled at 1000.
    access.now_ms = access.work_ms;
    access.glyph_waits = kWaitForVerdicts;
    return access;
}

// The first test that matches wins, and later ranges overlap earlier ones: U+1B000 is kana here
// although the last test's 0x10000 to 0x1BFFF holds it too. Keep the narrow ranges above the wide
// ones.
std::vector<std::string_view> script_font_files(char32_t c, std::string_view language) {
    if (in(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF65, 0xFF9F}, {0x1B000, 0x1B16F}})) {
        // The same list as han_fonts() gives for Japanese, so that kana and Han characters of one
        // text come from the same font.
        if (starts_with_language(language, "ja")) return {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc", "msyh.ttc"};
        return {"msyh.ttc", "YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"};
    }
    if (in(c, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFFA0, 0xFFDC}}))
        return {"malgun.ttf", "gulim.ttc"};
    if (in(c, {{0x2E80, 0x2FFF},
               {0x3000, 0x303F},
               {0x3100, 0x312F},
               {0x31A0, 0x31EF},
               {0x3200, 0x4DBF},
               {0x4E00, 0x9FFF},
               {0xF900, 0xFAFF},
               {0xFE30, 0xFE4F},
               {0xFF00, 0xFF64},
               {0xFFE0, 0xFFEF},
               {0x20000, 0x323AF}}))
        return han_fonts(language);
    if (in(c, {{0x0900, 0x0DFF}, {0x1CD0, 0x1CFF}, {0xA830, 0xA83F}, {0xA8E0, 0xA8FF}}))
        return {"Nirmala.ttf", "Nirmala.ttc"};
    if (in(c, {{0x0E00, 0x0EFF}, {0x1780, 0x17FF}, {0x19E0, 0x1A1F}})) return {"LeelawUI.ttf", "leelawad.ttf", "tahoma.ttf"};
    if (in(c, {{0x1000, 0x109F}, {0xA9E0, 0xA9FF}, {0xAA60, 0xAA7F}})) return {"mmrtext.ttf"};
    if (in(c, {{0x0F00, 0x0FFF}})) return {"himalaya.ttf"};
    if (in(c, {{0x1800, 0x18AF}})) return {"monbaiti.ttf"};
    if (in(c, {{0xA000, 0xA4CF}})) return {"msyi.ttf"};
    if (in(c, {{0x07C0, 0x07FF}, {0x1200, 0x139F}, {0x2D30, 0x2DDF}, {0xA500, 0xA63F}, {0xAB00, 0xAB2F}, {0x10480, 0x104AF}}))
        return {"ebrima.ttf"};
    if (in(c, {{0x13A0, 0x167F}, {0x18B0, 0x18FF}, {0xAB70, 0xABBF}})) return {"gadugi.ttf"};
    if (in(c, {{0x0370, 0x058F}, {0x0590, 0x08FF}, {0x10A0, 0x10FF}, {0x2D00, 0x2D2F}, {0xFB00, 0xFDFF}, {0xFE70, 0xFEFF}}))
        return {"segoeui.ttf", "sylfaen.ttf", "tahoma.ttf"};
    // Must stay above the symbols: U+2600 lies in both and goes to the emoji font first, while
    // U+2190 is no emoji and falls through to seguisym.ttf.
    if (is_emoji(c)) return {"seguiemj.ttf", "seguisym.ttf"};
    if (in(c, {{0x1D400, 0x1D7FF}})) return {"cambria.ttc", "seguisym.ttf"};
    if (in(c, {{0x2000, 0x2BFF}, {0x1D100, 0x1D1FF}})) return {"seguisym.ttf", "segoeui.ttf"};
    if (in(c, {{0x1680, 0x16FF}, {0x10000, 0x1BFFF}})) return {"seguihis.ttf"};
    // Not a refusal: find_file() goes straight on to the listing of the folders.
    return {};
}

bool is_default_ignorable(char32_t c) {
    return in(c, {{0x00AD, 0x00AD},
                  {0x034F, 0x034F},
                  {0x061C, 0x061C},
                  {0x115F, 0x1160},
                  {0x17B4, 0x17B5},
                  {0x180B, 0x180F},
                  {0x200B, 0x200F},
                  {0x202A, 0x202E},
                  {0x2060, 0x206F},
                  {0x3164, 0x3164},
                  {0xFE00, 0xFE0F},
                  {0xFEFF, 0xFEFF},
                  {0xFFA0, 0xFFA0},
                  {0xFFF0, 0xFFF8},
                  {0x1BCA0, 0x1BCA3},
                  {0x1D173, 0x1D17A},
                  {0xE0000, 0xE0FFF}});
}

bool is_emoji(char32_t c) { return in(c, kEmoji); }

// The checker is made from access_, the member, since the parameter has been moved from by then;
// access_ must therefore stay declared before checker_. A default-made catalogue has no checker,
// hence the null tests below.
FontCatalogue::FontCatalogue(FontSet set, std::filesystem::path system_dir, std::filesystem::path user_dir,
                             std::string language, FontFileAccess access)
    : set_(std::move(set)),
      system_dir_(std::move(system_dir)),
      user_dir_(std::move(user_dir)),
      language_(std::move(language)),
      access_(std::move(access)),
      checker_(std::make_unique<GlyphChecker>(access_.glyph_clock, access_.glyph_waits, access_.glyph_wall_ms)) {}

// With a budget of 250 ms the work limit is 250 from now and the wall limit 1000 from now. Without
// work_ms both run on now_ms; without either clock the deadline never passes.
Deadline FontCatalogue::deadline_in(std::int64_t budget_ms) const {
    const std::function<std::int64_t()>& work = access_.work_ms ? access_.work_ms : access_.now_ms;
    return Deadline{work, (work ? work() : 0) + budget_ms, access_.now_ms, now_ms() + kFontWallCapTimes * budget_ms};
}

// The wait doubles from 2000 ms: 4000 after the second miss, 256,000 after the eighth, and 300,000
// from the ninth on, where the cap holds. Misses stop counting at 20, which keeps the shift well
// inside 64 bits.
FontCatalogue::Late FontCatalogue::after_misses(int misses_so_far) const {
    const int misses = std::min(misses_so_far + 1, 20);
    return Late{misses, now_ms() + std::min(kFontRetryMs << (misses - 1), kFontRetryMaxMs)};
}

// A stall neither adds a miss nor clears any: after three misses it waits 2000 ms, and the next
// real miss still counts as the fourth, 16,000 ms.
FontCatalogue::Late FontCatalogue::again_soon(const std::optional<Late>& late) const {
    return Late{late ? late->misses : 0, now_ms() + kFontRetryMs, true};
}

std::optional<FontCatalogue::Late> FontCatalogue::after_reading(const FaceReading& read,
                                                                const std::optional<Late>& late) const {
    // Also the way out for a face refused for what it holds: without a Late it is never due, so
    // the refusal stands.
    if (!read.out_of_time) return std::nullopt;
    // Too slow is a verdict, each time again waiting longer; stalled on the wall clock is none.
    return read.stalled ? again_soon(late) : next_try(late);
}

// False for a font not read yet as well, so ask only after loaded_face() or font_has(). A face
// that was too slow is not unread: other fonts may draw its characters meanwhile.
bool FontCatalogue::unread(std::string_view name) const {
    auto it = loaded_.find(name);
    return it != loaded_.end() && it->second.late && it->second.late->no_verdict;
}

// Reads the face on first use and again when its Late is due, else answers from loaded_. The
// reference stays valid, as map nodes don't move, but a later read changes the face behind it.
const FaceInfo& FontCatalogue::loaded_face(const std::string& name) {
    auto it = loaded_.find(name);
    if (it != loaded_.end() && !is_due(it->second.late)) return it->second.face;
    LoadedFont& font = it != loaded_.end() ? it->second : loaded_[name];
    font.face = {};
    // Read again: its glyphs are told again too.
    if (it != loaded_.end() && checker_) checker_->forget(name);
    // Taken out before the read: the old misses are needed to work out the next wait, while the
    // entry must end without a Late if this read is in time.
    const std::optional<Late> late = std::exchange(font.late, std::nullopt);
    // A name without bytes in the set keeps an empty face and no Late: it has no characters.
    if (auto data = set_.data.find(name); data != set_.data.end() && data->second) {
        FaceReading read = library_.read_face(*data->second, deadline_in(kFontFileBudgetMs));
        if (read.face) font.face = std::move(*read.face);
        font.late = after_reading(read, late);
    }
    return font.face;
}

// The fresh entry has no characters and no Late, so it is never due for another read. The name
// stays in its families, where font_has() now answers no.
void FontCatalogue::refuse(const std::string& name) { loaded_.insert_or_assign(name, LoadedFont{}); }

// The result runs parallel to `chars` and has three kinds of answer: how a character is drawn,
// None for not at all, and an empty optional for not known yet.
std::vector<std::optional<GlyphDraw>> FontCatalogue::glyph_draws(const std::string& name,
                                                                 std::span<const char32_t> chars, int pixel_height) {
    // Starts as None, which is what characters missing from the face keep, as they are never asked
    // of the checker.
    std::vector<std::optional<GlyphDraw>> out(chars.size(), GlyphDraw::None);
    const auto data = set_.data.find(name);
    if (pixel_height <= 0 || !checker_ || data == set_.data.end() || !data->second) return out;
    const FaceInfo& face = loaded_face(name);
    // Its read was late: none is told until it is read again, and none drawn from another font.
    if (unread(name)) return std::vector<std::optional<GlyphDraw>>(chars.size());
    const bool colour = face.colour_layers && colour_.count(name) != 0;
    std::vector<GlyphQuery> queries;
    // With three characters of which the second is missing, `asked` is {0, 2} and the second
    // answer goes to out[2].
    std::vector<std::size_t> asked;  // where each query's character is in `chars`
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (!face.chars.has(chars[i])) continue;
        queries.push_back(GlyphQuery{chars[i], pixel_height, colour});
        asked.push_back(i);
    }
    if (queries.empty()) return out;
    const GlyphCheck check = checker_->check(name, data->second, queries);
    // With no thread to check on, it is tried again as a costly font is, each time later, rather
    // than in the next frame.
    if (check.end == GlyphCheckEnd::TooCostly || check.no_thread) {
        // Passed over for now, as a face too slow to read: each time again waits longer.
        LoadedFont& font = loaded_[name];
        // Without characters font_has() says no, so cover() turns to other fonts until the retry.
        font.face = {};
        // Counted apart from the Late's own misses, because reading the face again in time clears
        // the Late: the second costly check would otherwise wait 2000 ms again rather than 4000.
        font.late = after_misses(font.costly_misses);
        font.costly_misses = font.late->misses;
        return out;
    }
    // Late is no verdict: what is not told yet is drawn once its check has ended.
    if (check.end == GlyphCheckEnd::Late) late_glyphs_.insert(name);
    for (std::size_t k = 0; k < asked.size(); ++k) out[asked[k]] = check.draws[k];
    return out;
}

// Asks a single outline at height 0, as a trial of a file not in the set yet. `bytes` must not be
// null. Without a checker the answer is Late, so no file is condemned unchecked.
FontCatalogue::WholeFile FontCatalogue::whole_file_draws(const std::string& name, const FontBytes& bytes, char32_t c) {
    if (!checker_) return WholeFile::Late;
    const GlyphQuery outline{c, 0, false};
    const GlyphCheck check =
        checker_->check(name, bytes, std::span<const GlyphQuery>(&outline, 1), GlyphCheckOf::Trial);
    if (check.end == GlyphCheckEnd::TooCostly) return WholeFile::TooCostly;
    if (check.end == GlyphCheckEnd::Late) return WholeFile::Late;
    return check.draws[0] != GlyphDraw::None ? WholeFile::Draws : WholeFile::Lacks;
}

RetriesDue FontCatalogue::retry_due() {
    RetriesDue due;
    for (auto& [name, font] : loaded_) {
        if (!is_due(font.late)) continue;
        // The name is already in loaded_, so this adds no entry and the loop over the map stays
        // valid.
        loaded_face(name);
        // Set when the read reached a verdict, a refusal included; a face that is late again
        // changes nothing for the atlas.
        due.faces = due.faces || !font.late;
    }
    for (auto it = late_glyphs_.begin(); it != late_glyphs_.end();) {
        if (checker_ && checker_->running(*it)) {
            ++it;
            continue;
        }
        it = late_glyphs_.erase(it);
        due.faces = true;
    }
    for (auto& [c, search] : searched_) {
        // `told` makes a due search reported once, not at each call; cover() clears it when it has
        // searched again without finding a font.
        if (search.settled || search.told || now_ms() < search.late.retry_at) continue;
        search.told = true;
        due.searches = true;
    }
    return due;
}

std::optional<std::int64_t> FontCatalogue::next_retry_ms() const {
    std::optional<std::int64_t> next;
    const auto consider = [&next](std::int64_t at) { next = next ? std::min(*next, at) : at; };
    for (const auto& [name, font] : loaded_) {
        if (font.late) consider(font.late->retry_at);
    }
    for (const auto& [c, search] : searched_) {
        // A search already told is left out: its time is past, and it would make the next retry
        // look due at once until the character is asked for again.
        if (!search.settled && !search.told) consider(search.late.retry_at);
    }
    // The end of a glyph check has no known time, so it is polled.
    if (!late_glyphs_.empty()) consider(now_ms() + kLateGlyphsLookMs);
    return next;
}

// loaded_face()'s counterpart for files not in the set: it reads slices from disk and keeps the
// characters, not the bytes. A file that can't be opened ends with neither characters nor a Late,
// and is not tried again.
const FontCatalogue::FontFile& FontCatalogue::font_file(const std::filesystem::path& file) {
    const std::string key = path_to_utf8(file);
    auto it = files_.find(key);
    if (it != files_.end() && !is_due(it->second.late)) return it->second;
    FontFile& entry = it != files_.end() ? it->second : files_[key];
    entry.chars.reset();
    const std::optional<Late> late = std::exchange(entry.late, std::nullopt);
    if (auto stream = access_.open ? access_.open(file) : std::nullopt) {
        FaceReading read = library_.read_face(*stream, deadline_in(kFontFileBudgetMs));
        if (read.face) entry.chars = std::move(read.face->chars);
        entry.late = after_reading(read, late);
    }
    return entry;
}

// Compares bare names whatever their case, since the set knows a fall-back by file name: a file of
// the same name in the other folder is passed over too.
bool FontCatalogue::is_loaded_file(std::string_view file_name) const {
    const std::string wanted = lower_ascii(file_name);
    for (const auto& [name, source] : set_.sources) {
        if (lower_ascii(file_name_of(source)) == wanted) return true;
    }
    return false;
}

// Tries the script's own fonts, then the whole listing. `cut_short` and `late` are only ever set,
// never cleared, so they add up over the calls of one search.
std::optional<std::pair<std::string, std::filesystem::path>> FontCatalogue::find_file(
    char32_t c, const Deadline& deadline, const std::set<std::string>& skipped, bool& cut_short, bool& late) {
    std::vector<std::filesystem::path> dirs;
    for (const auto* dir : {&system_dir_, &user_dir_}) {
        if (!dir->empty()) dirs.push_back(*dir);
    }
    const auto covers = [&](const std::filesystem::path& file, std::string_view name) {
        // Comes before font_file(), so that a file already ruled out costs no read.
        if (is_loaded_file(name) || skipped.count(path_to_utf8(file)) != 0) return false;
        const FontFile& font = font_file(file);
        // Passed over for now, or late: the search is made again once the file may be read again.
        if (font.late) (font.late->no_verdict ? late : cut_short) = true;
        return font.chars && font.chars->has(c);
    };
    // The budget is tested first: a search past both limits counts as cut short, whose waits grow.
    // It is looked at between files only, so a file begun just before the limit may still use its
    // own budget beyond it.
    const auto out_of_time = [&] {
        if (deadline.spent()) {
            cut_short = true;
        } else if (deadline.stalled()) {
            late = true;
        } else {
            return false;
        }
        return true;
    };
    for (std::string_view name : script_font_files(c, language_)) {
        // Both folders are tried for a name before the next name: the better font in the user's
        // folder beats a lesser one in the system's.
        for (const auto& dir : dirs) {
            if (out_of_time()) return std::nullopt;
            const std::filesystem::path file = in_folder(dir, name);
            if (covers(file, name)) return std::make_pair(std::string(name), file);
        }
    }
    // Listed once for the catalogue's life, and only when the script's own fonts didn't do: a font
    // installed later is not found through the listing.
    if (!listing_) {
        listing_.emplace();
        for (const auto& dir : dirs) {
            if (!access_.list) break;
            for (const std::string& name : access_.list(dir)) listing_->push_back(in_folder(dir, name));
        }
    }
    // The script's fonts come round again here, but font_file() answers for them from files_.
    for (const auto& file : *listing_) {
        if (out_of_time()) return std::nullopt;
        const std::string name = file_name_of(path_to_utf8(file));
        if (covers(file, name)) return std::make_pair(name, file);
    }
    return std::nullopt;
}

// Fonts the set came with are never marked. Once marked, a font is asked for colour for all its
// characters, not just the emoji.
void FontCatalogue::drawn_from(const std::string& name, char32_t c) {
    if (is_emoji(c) && std::find(fallbacks_.begin(), fallbacks_.end(), name) != fallbacks_.end()) colour_.insert(name);
}

bool FontCatalogue::cover(std::string_view family_name, char32_t c) {
    auto& family = set_.families[std::string(family_name)];
    bool waits = false;  // for a font whose read was late, which may have c
    for (const std::string& name : family) {
        if (font_has(name, c)) {
            drawn_from(name, c);
            return true;
        }
        waits = waits || unread(name);
    }
    // Fonts already in memory: the ordinary text faces, then the fall-backs found so far.
    std::vector<std::string> candidates = set_.family(kFamilyProportional);
    candidates.insert(candidates.end(), fallbacks_.begin(), fallbacks_.end());
    for (const std::string& name : candidates) {
        // Already asked in the loop above.
        if (std::find(family.begin(), family.end(), name) != family.end()) continue;
        if (font_has(name, c)) {
            family.push_back(name);
            drawn_from(name, c);
            return true;
        }
        waits = waits || unread(name);
    }
    // Asked again once that font is read (retry_due() says so).
    if (waits) return false;
    // The fonts folders: once a character, and again later when the search was cut short or late.
    Search& search = searched_[c];
    // A new entry has a retry time of 0, so the first search is made at once.
    if (search.settled || now_ms() < search.late.retry_at) return false;
    // One deadline for all the rounds of the loop below, however many files it tries.
    const Deadline deadline = deadline_in(kFontSearchBudgetMs);
    bool cut_short = false;
    bool late = false;
    std::set<std::string> waited_for;  // files whose glyph check runs late: this search passes them by
    // Each file that fails must be put in waited_for or lose its characters in files_, else
    // find_file() would offer it again in the next round.
    while (auto found = find_file(c, deadline, waited_for, cut_short, late)) {
        const std::string key = path_to_utf8(found->second);
        const std::string name = found->first;
        // The whole file must draw what its slices promised: one that doesn't is passed over for good,
        // one whose glyph costs too much for now; one whose check is late is looked at again next time
        // (not read again while its last check runs, unless the checks are waited for).
        if (!access_.glyph_waits.for_threads && checker_ && checker_->running(name)) {
            waited_for.insert(key);
            continue;
        }
        // A file that opened for slices but can't be read whole counts as Lacks.
        auto whole = access_.read_whole ? access_.read_whole(found->second) : std::nullopt;
        const FontBytes bytes = whole ? std::make_shared<const std::string>(std::move(*whole)) : nullptr;
        const WholeFile draws = bytes ? whole_file_draws(name, bytes, c) : WholeFile::Lacks;
        if (draws == WholeFile::Late) {
            waited_for.insert(key);
            continue;
        }
        if (draws == WholeFile::TooCostly) {
            FontFile& file = files_[key];
            file.chars.reset();
            file.late = next_try(file.late);
            cut_short = true;
        } else if (draws == WholeFile::Lacks) {
            // An entry with neither characters nor a Late is never read again.
            files_.insert_or_assign(key, FontFile{});
        }
        if (draws != WholeFile::Draws) {
            // The checker is asked by bare file name, and the next file found may be the other
            // folder's file of that name.
            if (bytes && checker_) checker_->forget(name);
            continue;
        }
        // is_loaded_file() looks in the sources: without this line later searches would offer the
        // file again.
        set_.sources.insert_or_assign(name, key);
        add_font(set_, name, bytes, family_name, false);
        // Must come before drawn_from(), which marks colour only for names in the fall-backs.
        fallbacks_.push_back(name);
        if (font_has(name, c)) {
            // Settled for the character, not the family: another family that needs it finds this
            // font among the fall-backs in memory.
            search.settled = true;
            drawn_from(name, c);
            return true;
        }
        // The face as read from memory doesn't give the character after all, so the search goes on
        // without this file.
        files_.insert_or_assign(key, FontFile{});
    }
    // Lets retry_due() report this search again when its new time comes.
    search.told = false;
    // Running out of time outweighs lateness: if both happened, the miss counts and the wait
    // grows.
    if (cut_short) {
        search.late = next_try(search.late);
    } else if (late || !waited_for.empty()) {
        search.late = again_soon(search.late);
    } else {
        // Every file was looked at with a verdict, so another search could find nothing new.
        search.settled = true;
    }
    return false;
}

}  // namespace tavrin::gui
