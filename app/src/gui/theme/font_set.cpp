/*
 * Finds the GUI's font files, reads them whole and orders them into families, and turns the
 * characters collected for a face into ranges to bake. build_font_set does the first part: its
 * searches go through the FileReader it is given, and add_font stores what they find. The order of
 * its steps matters, as the semibold and icon families copy the proportional list as it stands at
 * that point. GlyphSet shares no state with the fonts; it hands its characters to glyph_ranges.
 */
#include "gui/theme/font_set.hpp"

#include <algorithm>
#include <fstream>

#include "base/text.hpp"

namespace tavrin::gui {

FileReader real_file_reader() {
    return [](const std::filesystem::path& path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return std::nullopt;
        const std::streamoff size = in.tellg();
        // A size of exactly the cap passes. The size serves only to refuse early and to reserve;
        // the loop below counts what it really reads.
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFontFileBytes) return std::nullopt;
        in.seekg(0);
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(size));
        // Read in pieces up to the cap, not by the size seen first: the file may grow meanwhile.
        char piece[64 * 1024];
        // The last piece is usually short: read then fails, but gcount still tells its bytes. A
        // file of 100,000 bytes gives 65,536, then 34,464 with the stream failed, then nothing,
        // which ends the loop.
        while (in.read(piece, sizeof piece) || in.gcount() > 0) {
            bytes.append(piece, static_cast<std::size_t>(in.gcount()));
            if (bytes.size() > kMaxFontFileBytes) return std::nullopt;
        }
        // An empty file is no font (and a folder reads as one).
        if (in.bad() || bytes.empty()) return std::nullopt;
        return bytes;
    };
}

std::optional<FoundFont> find_font_path(const std::filesystem::path& system_dir, const std::filesystem::path& user_dir,
                                        const std::vector<std::string_view>& names, const FileReader& read) {
    // Every name in the system folder first: a font installed for the user alone (which needs no
    // administrator) never takes the place of one Windows has.
    for (const std::filesystem::path* dir : {&system_dir, &user_dir}) {
        if (dir->empty()) continue;
        for (std::string_view name : names) {
            // A backslash, not the native separator: the folders are Windows paths on every build.
            const std::filesystem::path candidate = path_from_utf8(path_to_utf8(*dir) + "\\" + std::string(name));
            if (auto bytes = read(candidate)) return FoundFont{std::string(name), std::move(*bytes)};
        }
    }
    return std::nullopt;
}

std::optional<FoundFont> first_readable_font(const std::vector<std::string_view>& paths, const FileReader& read) {
    for (std::string_view p : paths) {
        if (auto bytes = read(path_from_utf8(p))) return FoundFont{std::string(p), std::move(*bytes)};
    }
    return std::nullopt;
}

// The reference points into the set, so a later change to the family shows through it;
// build_font_set takes copies instead. An unknown name gives a shared empty list and adds no
// entry.
const std::vector<std::string>& FontSet::family(std::string_view name) const {
    static const std::vector<std::string> empty;
    auto it = families.find(name);
    return it == families.end() ? empty : it->second;
}

void add_font(FontSet& set, std::string_view name, std::string bytes, std::string_view family, bool first) {
    add_font(set, name, std::make_shared<const std::string>(std::move(bytes)), family, first);
}

void add_font(FontSet& set, std::string_view name, FontBytes bytes, std::string_view family, bool first) {
    // Only the bytes are replaced; the family list isn't searched, so a name added twice is listed
    // twice.
    set.data.insert_or_assign(std::string(name), std::move(bytes));
    auto& list = set.families[std::string(family)];
    if (first) {
        list.insert(list.begin(), std::string(name));
    } else {
        list.emplace_back(name);
    }
}

std::filesystem::path system_fonts_dir(const std::optional<std::string>& windir) {
    if (!windir || windir->empty() || !is_valid_utf8(*windir)) return path_from_utf8("C:\\Windows\\Fonts");
    return path_from_utf8(*windir + "\\Fonts");
}

std::filesystem::path user_fonts_dir(const std::optional<std::string>& local_app_data) {
    // The empty path makes find_font_path skip this folder.
    if (!local_app_data || local_app_data->empty() || !is_valid_utf8(*local_app_data)) return {};
    return path_from_utf8(*local_app_data + "\\Microsoft\\Windows\\Fonts");
}

FontSet build_font_set(const std::filesystem::path& sys, const std::filesystem::path& user, const FileReader& read) {
    FontSet set;
    set.families[std::string(kFamilyProportional)];
    set.families[std::string(kFamilyMonospace)];
    auto text = find_font_path(sys, user, {"SegUIVar.ttf", "segoeui.ttf"}, read);
    const bool text_found = text.has_value();
    const auto add = [&set](std::string_view name, FoundFont found, std::string_view family, bool first) {
        set.sources.insert_or_assign(std::string(name), std::move(found.name));
        add_font(set, name, std::move(found.bytes), family, first);
    };
    if (text) add("text", std::move(*text), kFamilyProportional, true);
    if (auto symbols = find_font_path(sys, user, {"seguisym.ttf"}, read))
        add("symbols", std::move(*symbols), kFamilyProportional, false);
    set.families[std::string(kFamilySemibold)].clear();
    if (auto semibold = find_font_path(sys, user, {"seguisb.ttf", "segoeuib.ttf"}, read))
        add("semibold", std::move(*semibold), kFamilySemibold, true);
    {
        // With all the files found, semibold becomes "semibold", "text", "symbols"; without a
        // semibold file, just the last two.
        const auto proportional = set.family(kFamilyProportional);
        auto& semibold = set.families[std::string(kFamilySemibold)];
        semibold.insert(semibold.end(), proportional.begin(), proportional.end());
    }
    auto mono = find_font_path(sys, user, {"CascadiaMono.ttf", "consola.ttf"}, read);
    const bool mono_found = mono.has_value();
    if (mono) add("mono", std::move(*mono), kFamilyMonospace, true);
    if (!text_found) {
        auto fallback = first_readable_font({"/System/Library/Fonts/Supplemental/Arial.ttf", "/Library/Fonts/Arial.ttf",
                                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                             "/usr/share/fonts/TTF/DejaVuSans.ttf"},
                                            read);
        if (fallback) {
            add("text", std::move(*fallback), kFamilyProportional, true);
            // The semibold list was filled before this fall-back was found, so the name has to be
            // added to it here as well.
            set.families[std::string(kFamilySemibold)].emplace_back("text");
        }
    }
    if (!mono_found) {
        auto fallback = first_readable_font({"/System/Library/Fonts/Supplemental/Courier New.ttf",
                                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                             "/usr/share/fonts/TTF/DejaVuSansMono.ttf"},
                                            read);
        if (fallback) add("mono", std::move(*fallback), kFamilyMonospace, true);
    }
    // If one of these two families is empty it borrows the other's list: with only "mono" found,
    // proportional becomes "mono" too.
    const auto p = set.family(kFamilyProportional);
    const auto m = set.family(kFamilyMonospace);
    if (m.empty()) set.families[std::string(kFamilyMonospace)] = p;
    if (p.empty()) set.families[std::string(kFamilyProportional)] = m;
    // Read again after the borrowing above, so that the icons family falls back to "mono" when
    // nothing else was found.
    const auto p2 = set.family(kFamilyProportional);
    set.families[std::string(kFamilyIcons)].clear();
    if (auto icons = find_font_path(sys, user, {"SegoeIcons.ttf", "segmdl2.ttf"}, read))
        add("icons", std::move(*icons), kFamilyIcons, true);
    auto& icons = set.families[std::string(kFamilyIcons)];
    icons.insert(icons.end(), p2.begin(), p2.end());
    return set;
}

GlyphSet::GlyphSet() : chars_{U' ', U'?', 0xFFFD} {}

// False for a refused character as well as for one already held, so true means the set grew.
bool GlyphSet::add(char32_t c) {
    // Controls never draw; a line break is laid out, not drawn.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return false;
    return chars_.insert(c).second;
}

bool GlyphSet::add_text(std::string_view text) {
    bool added = false;
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        // The call stands first because || would skip it once a character was new, and the rest of
        // the text would be lost.
        added = add(step.scalar) || added;
        // The loop relies on every step having a length of at least one; a zero would never end
        // it.
        text.remove_prefix(step.length);
    }
    return added;
}

// std::set iterates in ascending order without duplicates, which is what glyph_ranges needs to
// merge neighbours.
std::vector<std::uint32_t> GlyphSet::ranges() const { return glyph_ranges({chars_.begin(), chars_.end()}); }

// Each run goes from index i to index j. For 0x20, 0x41, 0x42, 0x43 the result is 0x20, 0x20,
// 0x41, 0x43, 0: a lone character is both ends of its pair. An empty input gives just the 0.
std::vector<std::uint32_t> glyph_ranges(const std::vector<char32_t>& sorted) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        out.push_back(sorted[i]);
        out.push_back(sorted[j]);
        i = j + 1;
    }
    out.push_back(0);
    return out;
}

}  // namespace tavrin::gui
