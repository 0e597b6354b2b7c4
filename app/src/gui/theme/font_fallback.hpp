// A font for every character: the font set's own families first, then fall-back fonts looked for
// in the fonts folders only when a drawn text needs a character the set lacks (a Japanese title, an
// emoji), so that a Latin-only history never reads or holds a 20 MB CJK font. The fonts made for
// the character's script are tried first (Yu Gothic UI, Microsoft YaHei UI, Malgun Gothic, Nirmala
// UI, Segoe UI Emoji...), then every other font file of the folders, by name, reading only their
// character maps. Pure apart from the file access, which tests replace. GUI thread only (one
// catalogue per host).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gui/theme/font_cmap.hpp"
#include "gui/theme/font_set.hpp"

namespace tavrin::ui {

struct FontFileAccess {
    // The font files (.ttf, .ttc, .otf, .otc) of a folder by name; empty when it can't be listed.
    std::function<std::vector<std::string>(const std::filesystem::path& dir)> list;
    std::function<std::optional<std::string>(const std::filesystem::path& file, std::uint64_t offset,
                                             std::uint32_t length)>
        read_slice;
    FileReader read_whole;
};
FontFileAccess real_font_file_access();

// The Windows fonts made for the script of `c`, best first; `language` (a locale name such as
// "ja-JP") orders the CJK fonts for Han characters. Empty for scripts the UI fonts cover.
std::vector<std::string_view> script_font_files(char32_t c, std::string_view language);

// Characters that are never seen when no font has them (variation selectors, zero-width joiners,
// direction marks...): drawn as nothing rather than as the fallback mark.
bool is_default_ignorable(char32_t c);

class FontCatalogue {
public:
    FontCatalogue() = default;
    FontCatalogue(FontSet set, std::filesystem::path system_dir, std::filesystem::path user_dir, std::string language,
                  FontFileAccess access);

    const FontSet& set() const { return set_; }

    // Whether `family` can draw c. When none of its fonts has it, the proportional fonts, the
    // fall-backs already loaded and then the fonts folders are searched, and the first font that
    // has it joins the end of the family. A character no font has is remembered as such.
    bool cover(std::string_view family, char32_t c);

    // Whether the loaded font of that name has a glyph for c.
    bool font_has(const std::string& name, char32_t c) { return loaded_coverage(name).has(c); }

    // Fall-back fonts read so far, by file name, in the order found.
    const std::vector<std::string>& fallbacks() const { return fallbacks_; }

private:
    const CharCoverage& loaded_coverage(const std::string& name);
    const std::optional<CharCoverage>& file_coverage(const std::filesystem::path& file);
    bool is_loaded_file(std::string_view file_name) const;
    std::optional<std::pair<std::string, std::filesystem::path>> find_file(char32_t c);

    FontSet set_;
    std::filesystem::path system_dir_;
    std::filesystem::path user_dir_;
    std::string language_;
    FontFileAccess access_;
    std::vector<std::string> fallbacks_;
    std::map<std::string, CharCoverage, std::less<>> loaded_;
    std::map<std::string, std::optional<CharCoverage>, std::less<>> files_;  // by path text
    std::optional<std::vector<std::filesystem::path>> listing_;
    std::set<char32_t> unavailable_;
};

}  // namespace tavrin::ui
