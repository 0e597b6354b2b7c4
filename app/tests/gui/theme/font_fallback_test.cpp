// Fall-back fonts: found only for characters the set lacks, the script's own fonts first, then the
// rest of the fonts folders by name, read only as far as their character maps until one is chosen;
// a character no font has is searched for once.
#include <gtest/gtest.h>

#include <map>

#include "base/text.hpp"
#include "gui/theme/font_fallback.hpp"
#include "sfnt_builder.hpp"

namespace tavrin::ui {
namespace {

using testing::make_collection;
using testing::make_font;
using testing::SfntSpec;

const std::filesystem::path kSys = "C:\\Windows\\Fonts";
const std::filesystem::path kUser = "C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts";

// Font files by full path text, with a record of what was read how.
struct FakeFolder {
    std::map<std::string, std::string> files;
    std::vector<std::string> slice_reads;  // files whose character map was looked at
    std::vector<std::string> whole_reads;
    std::vector<std::string> unreadable;   // slices work, the whole file doesn't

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
        a.read_slice = [this](const std::filesystem::path& p, std::uint64_t offset,
                              std::uint32_t length) -> std::optional<std::string> {
            const std::string key = path_to_utf8(p);
            if (slice_reads.empty() || slice_reads.back() != key) slice_reads.push_back(key);
            auto it = files.find(key);
            if (it == files.end() || offset > it->second.size() || length > it->second.size() - offset)
                return std::nullopt;
            return it->second.substr(offset, length);
        };
        a.read_whole = [this](const std::filesystem::path& p) -> std::optional<std::string> {
            const std::string key = path_to_utf8(p);
            whole_reads.push_back(key);
            if (std::find(unreadable.begin(), unreadable.end(), key) != unreadable.end()) return std::nullopt;
            auto it = files.find(key);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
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

}  // namespace
}  // namespace tavrin::ui
