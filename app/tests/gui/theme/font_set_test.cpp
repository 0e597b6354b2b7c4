// The font files chosen, the family order, and the characters the atlas bakes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <set>

#include "base/text.hpp"
#include "gui/theme/font_set.hpp"

namespace tavrin::gui {
namespace {

// Reads from a map of path text to bytes; `reads` records every attempt.
struct FakeFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;
    FileReader reader() {
        return [this](const std::filesystem::path& p) -> std::optional<std::string> {
            const std::string key = path_to_utf8(p);
            reads.push_back(key);
            auto it = files.find(key);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
};

std::string families(const FontSet& set) {
    std::string out;
    for (const auto& [name, list] : set.families) {
        out += name + ":";
        for (const auto& f : list) out += " " + f + "=" + *set.data.at(f);
        out += "\n";
    }
    return out;
}

const std::filesystem::path kWindowsFontsFolder = "C:\\Windows\\Fonts";
const std::filesystem::path kUserFontsFolder = "C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts";

std::string in_windows_fonts(std::string_view f) { return fmt::format("C:\\Windows\\Fonts\\{}", f); }
std::string user(std::string_view f) { return fmt::format("C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Fonts\\{}", f); }

TEST(FontSet, EveryWindowsFont) {
    FakeFiles fs;
    for (auto f : {"SegUIVar.ttf", "segoeui.ttf", "seguisym.ttf", "seguisb.ttf", "CascadiaMono.ttf", "SegoeIcons.ttf"})
        fs.files[in_windows_fonts(f)] = f;
    EXPECT_EQ(families(build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader())),
              "icons: icons=SegoeIcons.ttf text=SegUIVar.ttf symbols=seguisym.ttf\n"
              "monospace: mono=CascadiaMono.ttf\n"
              "proportional: text=SegUIVar.ttf symbols=seguisym.ttf\n"
              "semibold: semibold=seguisb.ttf text=SegUIVar.ttf symbols=seguisym.ttf\n");
}

TEST(FontSet, OnlyDejaVu) {
    FakeFiles fs;
    fs.files["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"] = "sans";
    fs.files["/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"] = "mono";
    EXPECT_EQ(families(build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader())),
              "icons: text=sans\nmonospace: mono=mono\nproportional: text=sans\nsemibold: text=sans\n");
}

TEST(FontSet, NoFontsAtAll) {
    FakeFiles fs;
    EXPECT_EQ(families(build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader())), "icons:\nmonospace:\nproportional:\nsemibold:\n");
}

TEST(FontSet, MonoStandsInForMissingText) {
    FakeFiles fs;
    fs.files[in_windows_fonts("consola.ttf")] = "consola";
    const FontSet set = build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader());
    EXPECT_EQ(set.family(kFamilyProportional), std::vector<std::string>{"mono"});
    EXPECT_EQ(set.family(kFamilyIcons), std::vector<std::string>{"mono"});
}

TEST(FindFontPath, EverySystemNameOutranksAUserFile) {
    // A font installed for the user alone (no administrator needed) never takes the place of one
    // Windows has, for any face; with none of the names in the system folder, the user's is used.
    struct Case {
        const char* face;
        std::vector<std::string_view> names;
        const char* user_file;
        const char* system_file;  // null: the system folder has none of the names
        const char* chosen;
    };
    const Case cases[] = {
        {"text on Windows 10", {"SegUIVar.ttf", "segoeui.ttf"}, "SegUIVar.ttf", "segoeui.ttf", "segoeui.ttf"},
        {"semibold", {"seguisb.ttf", "segoeuib.ttf"}, "seguisb.ttf", "segoeuib.ttf", "segoeuib.ttf"},
        {"icons on Windows 10", {"SegoeIcons.ttf", "segmdl2.ttf"}, "SegoeIcons.ttf", "segmdl2.ttf", "segmdl2.ttf"},
        {"text, the user's only", {"SegUIVar.ttf", "segoeui.ttf"}, "segoeui.ttf", nullptr, "segoeui.ttf"},
    };
    for (const Case& c : cases) {
        FakeFiles fs;
        fs.files[user(c.user_file)] = "user";
        if (c.system_file != nullptr) fs.files[in_windows_fonts(c.system_file)] = "system";
        auto found = find_font_path(kWindowsFontsFolder, kUserFontsFolder, c.names, fs.reader());
        ASSERT_TRUE(found) << c.face;
        EXPECT_EQ(found->name, c.chosen) << c.face;
        EXPECT_EQ(found->bytes, c.system_file != nullptr ? "system" : "user") << c.face;
    }
    // The whole set: a user's Segoe UI Variable, semibold and icon font beside Windows 10's own.
    FakeFiles fs;
    for (auto f : {"SegUIVar.ttf", "seguisb.ttf", "SegoeIcons.ttf"}) fs.files[user(f)] = std::string("user ") + f;
    for (auto f : {"segoeui.ttf", "segoeuib.ttf", "segmdl2.ttf", "consola.ttf"}) fs.files[in_windows_fonts(f)] = f;
    EXPECT_EQ(families(build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader())),
              "icons: icons=segmdl2.ttf text=segoeui.ttf\n"
              "monospace: mono=consola.ttf\n"
              "proportional: text=segoeui.ttf\n"
              "semibold: semibold=segoeuib.ttf text=segoeui.ttf\n");
}

TEST(FindFontPath, SystemFolderWinsAndEmptyFolderIsSkipped) {
    FakeFiles fs;
    fs.files[user("segoeui.ttf")] = "user";
    fs.files[in_windows_fonts("segoeui.ttf")] = "sys";
    EXPECT_EQ(find_font_path(kWindowsFontsFolder, kUserFontsFolder, {"segoeui.ttf"}, fs.reader())->bytes, "sys");
    fs.reads.clear();
    EXPECT_FALSE(find_font_path(kWindowsFontsFolder, {}, {"a.ttf"}, fs.reader()));
    EXPECT_EQ(fs.reads, std::vector<std::string>{in_windows_fonts("a.ttf")});
}

TEST(FontFolders, FromTheEnvironment) {
    EXPECT_EQ(path_to_utf8(system_fonts_dir(std::string("D:\\Win"))), "D:\\Win\\Fonts");
    EXPECT_EQ(path_to_utf8(system_fonts_dir(std::nullopt)), "C:\\Windows\\Fonts");
    EXPECT_EQ(path_to_utf8(system_fonts_dir(std::string("\xff"))), "C:\\Windows\\Fonts");
    EXPECT_TRUE(user_fonts_dir(std::nullopt).empty());
    EXPECT_EQ(path_to_utf8(user_fonts_dir(std::string("C:\\L"))), "C:\\L\\Microsoft\\Windows\\Fonts");
}

TEST(AddFont, ReplacesDataAndPlacesName) {
    FontSet set;
    add_font(set, "a", "1", "fam", false);
    add_font(set, "b", "2", "fam", true);
    add_font(set, "a", "3", "fam", false);
    EXPECT_EQ(set.family("fam"), (std::vector<std::string>{"b", "a", "a"}));
    EXPECT_EQ(*set.data.at("a"), "3");
}

TEST(GlyphSet, StartsWithTheFallbackMarksAndGrowsOnlyWithNewCharacters) {
    GlyphSet g;
    // The space and ImGui's fallback marks: a face never bakes less.
    EXPECT_EQ(g.size(), 3u);
    EXPECT_TRUE(g.has(U' ') && g.has(U'?') && g.has(0xFFFD));
    EXPECT_TRUE(g.add_text("plain text\n\t"));
    const std::size_t plain = g.size();
    EXPECT_FALSE(g.add_text("text plain\r\n\x7f"));  // nothing new; controls never count
    EXPECT_EQ(g.size(), plain);
    EXPECT_TRUE(g.add_text("Привет 😀"));
    EXPECT_FALSE(g.add_text("тевирП"));
    const auto ranges = g.ranges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), 0u);
    EXPECT_EQ(ranges[0], 0x20u);
    EXPECT_EQ(ranges[1], 0x20u);
    std::set<std::uint32_t> covered;
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) {
        EXPECT_LE(ranges[i], ranges[i + 1]);
        if (i >= 2) {
            EXPECT_GT(ranges[i], ranges[i - 1] + 1);  // merged: never adjacent
        }
        for (std::uint32_t c = ranges[i]; c <= ranges[i + 1]; ++c) covered.insert(c);
    }
    EXPECT_TRUE(covered.count(0x1F600));  // above U+FFFF
    EXPECT_TRUE(covered.count(U'П'));
    EXPECT_FALSE(covered.count(U'A'));  // never drawn, never baked
    EXPECT_FALSE(covered.count(0x0A));
}

TEST(FontSet, RemembersWhereEachFontCameFrom) {
    FakeFiles fs;
    fs.files[in_windows_fonts("segoeui.ttf")] = "ui";
    fs.files[user("seguisym.ttf")] = "sym";
    fs.files["/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"] = "mono";
    const FontSet set = build_font_set(kWindowsFontsFolder, kUserFontsFolder, fs.reader());
    EXPECT_EQ(set.sources, (std::map<std::string, std::string, std::less<>>{
                               {"mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                               {"symbols", "seguisym.ttf"},
                               {"text", "segoeui.ttf"}}));
}

}  // namespace
}  // namespace tavrin::gui
