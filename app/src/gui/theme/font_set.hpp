// Which font files the GUI uses and in which family order, and which characters the atlas bakes.
// Pure apart from reading the font files through a reader the caller may replace. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::gui {

// The bytes of a whole file, or none when it can't be read for any reason.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Font files larger than this are never read. The largest fonts Windows ships, its CJK collections,
// take some tens of MB; a font the GUI uses stays in memory as long as the GUI runs, so a file in a
// fonts folder can't make it hold more than this.
inline constexpr std::uint64_t kMaxFontFileBytes = 64ull << 20;

// Reads font files whole, up to kMaxFontFileBytes (a larger file can't be read).
FileReader real_file_reader();

struct FoundFont {
    std::string name;   // the file name searched for, or the full fall-back path
    std::string bytes;
};

// Each file name in order in the system folder, then each in the user folder (an empty folder is
// skipped). The first candidate read whole wins.
std::optional<FoundFont> find_font_path(const std::filesystem::path& system_dir, const std::filesystem::path& user_dir,
                                        const std::vector<std::string_view>& names, const FileReader& read);

// The first absolute path read whole.
std::optional<FoundFont> first_readable_font(const std::vector<std::string_view>& paths, const FileReader& read);

inline constexpr std::string_view kFamilyProportional = "proportional";
inline constexpr std::string_view kFamilyMonospace = "monospace";
inline constexpr std::string_view kFamilySemibold = "semibold";
inline constexpr std::string_view kFamilyIcons = "icons";

// A font file's bytes, shared with the threads that check its glyphs (gui/theme/glyph_checks.hpp),
// which may outlive the set.
using FontBytes = std::shared_ptr<const std::string>;

// Font data under its name ("text", "symbols", "semibold", "mono", "icons") and the families as
// ordered lists of those names: the first font of a list that has a glyph draws it.
struct FontSet {
    std::map<std::string, FontBytes, std::less<>> data;
    std::map<std::string, std::vector<std::string>, std::less<>> families;
    // The file each font was read from (its name in a fonts folder, or a full path), so that a
    // search for fall-backs doesn't read it again.
    std::map<std::string, std::string, std::less<>> sources;
    const std::vector<std::string>& family(std::string_view name) const;
};

// Stores the bytes under `name` (replacing an older entry) and puts the name at the front or the
// end of the family, creating it.
void add_font(FontSet& set, std::string_view name, FontBytes bytes, std::string_view family, bool first);
void add_font(FontSet& set, std::string_view name, std::string bytes, std::string_view family, bool first);

// The fonts folders: WINDIR\Fonts (default C:\Windows\Fonts) and LOCALAPPDATA\Microsoft\Windows\Fonts
// (none without LOCALAPPDATA).
std::filesystem::path system_fonts_dir(const std::optional<std::string>& windir);
std::filesystem::path user_fonts_dir(const std::optional<std::string>& local_app_data);

// The whole set: Windows fonts first, fixed fall-back paths for text and mono.
FontSet build_font_set(const std::filesystem::path& system_dir, const std::filesystem::path& user_dir,
                       const FileReader& read);

// Characters to bake into one face. 1.86 bakes every glyph ahead of time, so each face holds only
// the characters drawn with it so far (the glyph sink reports them) and grows when new ones
// arrive. It starts with the space, U+FFFD and "?", which every face needs (ImGui's fallback
// mark is the first of the last two that a font has).
class GlyphSet {
public:
    GlyphSet();
    // Adds every character of the UTF-8 text; true when one was new.
    bool add_text(std::string_view text);
    bool add(char32_t c);
    // Sorted, merged [first, last] pairs, ending with a 0 (ImGui's glyph range format).
    std::vector<std::uint32_t> ranges() const;
    bool has(char32_t c) const { return chars_.count(c) != 0; }
    std::size_t size() const { return chars_.size(); }
    const std::set<char32_t>& chars() const { return chars_; }

private:
    std::set<char32_t> chars_;
};

// Sorted characters as sorted, merged [first, last] pairs ending with a 0.
std::vector<std::uint32_t> glyph_ranges(const std::vector<char32_t>& sorted);

}  // namespace tavrin::gui
